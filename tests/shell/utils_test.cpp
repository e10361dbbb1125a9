/*
 * Checks the low-level helpers: hex text to bytes and back, splitting with quotes and
 * multi-character delimiters, expanding value-list specs into option texts, reading and writing
 * decimals by locale with a chosen rounding of halves, cutting and checking UTF-8, bit tests,
 * bounded printf-style formatting and clamped conversion to int. Several results depend on the
 * system decimal point: Local rewrites expected texts to match it, and the fixed-notation tests
 * are skipped when it is not ".". ctest runs some of them again under a German locale.
 */
#include "shell/utils.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace {

TEST(HtoD, ResultsAndBytes)
{
    struct Case {
        const char* text;
        int capacity;
        int result;
        std::vector<uint8_t> bytes;
    };
    // Result codes in these cases: a null, empty or one-digit text gives -1, as does a non-hex
    // digit; an odd length of three gives -2; more pairs than capacity gives -3, even for a
    // capacity of 0 or below. Otherwise the count of bytes written is returned.
    const Case cases[] = {
        {"A", 8, -1, {}},
        {"", 8, -1, {}},
        {nullptr, 8, -1, {}},
        {"ABC", 8, -2, {}},
        {"0G12", 8, -1, {}},
        {"0aFf", 8, 2, {0x0A, 0xFF}},
        {"00017F80", 4, 4, {0x00, 0x01, 0x7F, 0x80}},   // exactly fits
        {"0011", 1, -3, {}},
        {"0011", 0, -3, {}},
        {"0011", -5, -3, {}},
    };
    for (const Case& c : cases) {
        // The buffer is one byte longer than the largest capacity used and is filled with 0xEE, so
        // any write past capacity shows up as a changed guard byte.
        std::array<uint8_t, 9> out;
        out.fill(0xEE);
        EXPECT_EQ(HtoD(c.text, out.data(), c.capacity), c.result) << (c.text ? c.text : "null");
        if (c.result > 0) {
            EXPECT_TRUE(std::equal(c.bytes.begin(), c.bytes.end(), out.begin())) << c.text;
        }
        // Nothing is written past the capacity, not even for a text that does not fit.
        for (size_t i = static_cast<size_t>(std::max(c.capacity, 0)); i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xEE) << (c.text ? c.text : "null") << " at " << i;
    }
}

TEST(HtoD, BadPairAfterGoodOnes)
{
    uint8_t out[4] = {0, 0, 0, 0};
    // Pairs are converted one by one, so a bad pair returns -1 only after earlier pairs are
    // already stored.
    EXPECT_EQ(HtoD("0102zz04", out, 4), -1);
    EXPECT_EQ(out[0], 0x01);   // bytes before the bad pair are written
    EXPECT_EQ(out[1], 0x02);
}

TEST(BytesToHex, UpperCaseTwoDigitsPerByte)
{
    const uint8_t data[] = {0x0A, 0xFF, 0x00, 0x9c};
    // BytesToHex writes two digits per byte plus a terminating null, so 4 bytes need 9 chars; it
    // returns the digit count and still writes an empty string for 0 bytes.
    char out[9];
    EXPECT_EQ(BytesToHex(data, 4, out), 8);
    EXPECT_STREQ(out, "0AFF009C");
    EXPECT_EQ(BytesToHex(data, 0, out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(BytesToHexString(data, 4), QByteArray("0AFF009C"));
    EXPECT_EQ(BytesToHexString(data, 0), QByteArray());
    EXPECT_EQ(BytesToHexString(data, -3), QByteArray());
}

TEST(SplitText, OneCharacterDelimiterIsStrict)
{
    struct Case {
        const char* delimiter;
        const char* text;
        QStringList parts;
    };
    // With a one-character delimiter, every delimiter splits, so leading, trailing and doubled
    // ones make empty parts, and empty text makes none. A part that opens with a quote runs to its
    // closing quote: delimiters inside are kept and a doubled quote becomes one. The limit of 5 is
    // never reached here.
    const Case cases[] = {
        {"|", "a||b", {"a", "", "b"}},
        {"|", "|a", {"", "a"}},
        {"|", "a|", {"a", ""}},
        {"|", "", {}},
        {"|", "a", {"a"}},
        {",", "1,2,-,3", {"1", "2", "-", "3"}},
        {"|", " a | b ", {" a ", " b "}},   // blanks are kept
        {"|", "\"x|y\"|z", {"x|y", "z"}},   // quoted part
        {"|", "\"say \"\"hi\"\"\"|z", {"say \"hi\"", "z"}},
        {"|", "\"open|z", {"open|z"}},      // an unclosed quote runs to the end
        {"|", "\"a\"|", {"a", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitText(c.delimiter, c.text, 5), c.parts) << c.text;
}

TEST(SplitText, LongDelimiterWithLimit)
{
    struct Case {
        const char* text;
        int limit;
        QStringList parts;
    };
    // With limit 0, trailing empty parts are dropped and inner ones kept, so ";;;;" gives nothing.
    // A positive limit caps the count, with the last part taking the rest, and pads with empty
    // parts. Matching runs from the left, so "a;;;b" leaves ";b".
    const Case cases[] = {
        {"a.htm;;b.png;;", 0, {"a.htm", "b.png"}},
        {"a;;;;b", 0, {"a", "", "b"}},
        {"", 0, {}},
        {";;;;", 0, {}},
        {"a;;b;;c;;d", 2, {"a", "b;;c;;d"}},   // the last part takes the rest
        {"a;;b", 4, {"a", "b", "", ""}},         // padded up to the limit
        {"a;;b;;", -1, {"a", "b", ""}},          // below 0: nothing removed
        {"a;;;b", 0, {"a", ";b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitText(";;", c.text, c.limit), c.parts) << c.text << " " << c.limit;
}

// Option texts are written with the system's decimal separator.
QStringList Local(QStringList options)
{
    // Each "." becomes the system decimal point, which may be "," as in German.
    for (QString& o : options) o.replace(u'.', QLocale::system().decimalPoint());
    return options;
}

TEST(ExpandValueList, Expansions)
{
    struct Case {
        const char* spec;
        QStringList options;
    };
    // A spec is split on "|"; a part with both "-" and "/" is a start-end/step range, and these
    // cases expect one decimal per value. 0-1/0.3 stops at 0.9 because 1.2 passes the end. A lone
    // "a/b" keeps only "a", but inside a "|" list it stays whole. A backward range yields nothing
    // and drops out of its list.
    const Case cases[] = {
        {"", {}},
        {"Off|Auto", {"Off", "Auto"}},
        {"0-1/0.5", Local({"0.0", "0.5", "1.0"})},
        {"0-1/0.1", Local({"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"})},
        {"0-0.7/0.1", Local({"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7"})},
        {"Off|1-3/1|Max", Local({"Off", "1.0", "2.0", "3.0", "Max"})},
        {"0-1/0.3", Local({"0.0", "0.3", "0.6", "0.9"})},
        {"Soft", {"Soft"}},
        {"5", {"5"}},
        {"a/b", {"a"}},
        {"x|a/b", {"x", "a/b"}},
        {"x|1-3", {"x", "1-3"}},          // no "/": an option, not a range
        {"3-1/1", {}},
        {"Off|3-1/1|On", {"Off", "On"}},
        {"2-2/0.5", Local({"2.0"})},
        {"1-2-9/1", Local({"1.0", "2.0"})},   // a third "-" part is ignored
    };
    for (const Case& c : cases) EXPECT_EQ(ExpandValueList(c.spec), c.options) << c.spec;
}

TEST(ExpandValueList, RefusesWhatCannotBeExpanded)
{
    // ValueListError covers a missing, zero, negative or infinite step, bounds that are not
    // numbers, and more than 10000 options. The cap counts the whole spec, so "Off" plus 0-9999 is
    // one too many, while 0-9999/1 alone fits.
    const char* specs[] = {
        "1-3",                      // no step
        "0-1/0",                    // a step of 0 would never end
        "0-1/-0.5",
        "0-1000000/0.01",           // absurdly long
        "Off|0-20000/1",
        "Off|0-9999/1",            // one option more than allowed
        "x-1/1",                    // not numbers
        "0-1/",
        "0-1/inf",
        "nan-1/1",
        "100000000-100000001/1",    // the step is lost in single precision
    };
    for (const char* spec : specs) EXPECT_THROW(ExpandValueList(spec), ValueListError) << spec;
    EXPECT_EQ(ExpandValueList("0-9999/1").size(), 10000);   // the largest list allowed
}

// Value lists and limits are written with a decimal point whatever the
// user's locale; ctest runs these again with a German locale, whose group
// separator is the point.
TEST(ExpandValueList, ThreeDecimalStepsReadWithAPointInEveryLocale)
{
    // The step has three decimals; where "." groups digits, it must still read as 0.125, not 125,
    // giving nine values from 0 to 1.
    const QStringList eighths = ExpandValueList("0-1/0.125");
    ASSERT_EQ(eighths.size(), 9);
    EXPECT_EQ(eighths.front(), Local({"0.0"}).front());
    EXPECT_EQ(eighths.at(4), Local({"0.5"}).front());
    EXPECT_EQ(eighths.back(), Local({"1.0"}).front());
    // Trailing zeros in bounds and step change nothing: 1.000-2.000/0.500 gives the same three
    // values as 1-2/0.5 would.
    EXPECT_EQ(ExpandValueList("1.000-2.000/0.500"), Local({"1.0", "1.5", "2.0"}));
}

TEST(DefinitionDecimals, PointFirstThenTheUsersFormat)
{
    const struct {
        QString text;
        double value;
    } cases[] = {
        {"0.125", 0.125},
        {"1000.5", 1000.5},
        {"-2.5", -2.5},
        {FormatFixed(0.5, 1), 0.5},   // an option text in the user's format
        {FormatFixed(37.6, 1), 37.6},
    };
    for (const auto& c : cases) {
        double v = 0;
        EXPECT_TRUE(ParseDefinitionDecimal(c.text, &v)) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(v, c.value) << c.text.toStdString();
    }
    // A word is refused; the null output pointer is passed only for this text, which fails.
    EXPECT_FALSE(ParseDefinitionDecimal("Off", nullptr));
}

// A group separator is no part of a number, in the user's format or the C
// one: "1,500" is refused, never 1500. Runs again under a German format,
// where a point groups and "1.500" may only be the C form of 1.5.
TEST(DefinitionDecimals, GroupSeparatorsAreNoPartOfANumber)
{
    const QLocale regional = QLocale::system();
    const QString grouped = QStringLiteral("1") + regional.groupSeparator() + QStringLiteral("500");
    const QString groupedWithDecimals = grouped + regional.decimalPoint() + QStringLiteral("5");
    // Each parser is tried on each text; refusal is not required, since under some formats a
    // grouped text can be a valid decimal, but any value read must stay below 100, which excludes
    // reading the groups as thousands.
    for (const QString& text : {grouped, groupedWithDecimals, QStringLiteral("1,500.5"), QStringLiteral("12,345,678")}) {
        for (auto* parse : {&ParseDecimal, &ParseDefinitionDecimal}) {
            double v = 0;
            if (parse(text, &v)) {
                EXPECT_LT(v, 100) << text.toStdString();
            }
        }
    }
    double v = 0;
    // Only where the decimal point is "." must "1,500" be refused outright, since elsewhere ","
    // may be the decimal point.
    if (regional.decimalPoint() == QLatin1String(".")) {
        EXPECT_FALSE(ParseDecimal(QStringLiteral("1,500"), &v));
        EXPECT_FALSE(ParseDefinitionDecimal(QStringLiteral("1,500"), &v));
    }
    // Numbers without groups read as before in both formats.
    ASSERT_TRUE(ParseDecimal(QStringLiteral("1500"), &v));
    EXPECT_EQ(v, 1500);
    ASSERT_TRUE(ParseDecimal(QStringLiteral("-2") + regional.decimalPoint() + QStringLiteral("5"), &v));
    EXPECT_EQ(v, -2.5);
    // A point decimal reads the same even under a format where the point groups digits.
    ASSERT_TRUE(ParseDecimal(QStringLiteral("37.6"), &v));
    EXPECT_DOUBLE_EQ(v, 37.6);
}

TEST(Utf8Text, PrefixCutsAtACharacterBoundaryAndValidityIsStrict)
{
    // Utf8Prefix returns at most the given number of bytes and drops a character that would be
    // split: five three-byte characters fill 15 exactly, and a four-byte one after 12 ASCII bytes
    // would need 16, so it is left out.
    EXPECT_EQ(Utf8Prefix(QStringLiteral("ABCDEFGHIJKLMNOPQ"), 15), QByteArray("ABCDEFGHIJKLMNO"));
    EXPECT_EQ(Utf8Prefix(QString::fromUtf8("一二三四五六"), 15), QString::fromUtf8("一二三四五").toUtf8());
    EXPECT_EQ(Utf8Prefix(QString::fromUtf8("ABCDEFGHIJKL\U0001F600"), 15), QByteArray("ABCDEFGHIJKL"));
    EXPECT_EQ(Utf8Prefix(QString::fromUtf8("\U0001F600"), 4), QByteArray("\xF0\x9F\x98\x80"));
    EXPECT_TRUE(IsUtf8(""));
    EXPECT_TRUE(IsUtf8("name=\xE8\xB5\x9B\xE9\x81\x93"));
    // Each of these byte strings breaks strict UTF-8 and is refused, while an empty text counts as
    // valid.
    for (const char* bad : {"caf\xE9", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF"})
        EXPECT_FALSE(IsUtf8(bad)) << bad;
}

TEST(Bits, TestBitAnyBitNumber)
{
    struct Case {
        int value;
        int bit;
        bool set;
    };
    // The bit number wraps modulo 32, negatives included: 36 and -28 both test bit 4, -1 and 63
    // test bit 31, INT_MIN tests bit 0 and INT_MAX bit 31.
    const Case cases[] = {
        {0x10, 4, true},  {0x10, 36, true},  {0x10, 3, false}, {0x10, -28, true},
        {-1, 31, true},   {-1, -1, true},    {0x7FFFFFFF, 31, false},
        {1, INT_MIN, true}, {1, INT_MAX, false}, {static_cast<int>(0x80000000u), 63, true},
    };
    for (const Case& c : cases) EXPECT_EQ(TestBit(c.value, c.bit), c.set) << c.value << " bit " << c.bit;
}

TEST(Bits, ByteToBinaryTextLeastSignificantFirst)
{
    // The least significant bit comes first, so 5, binary 101, reads "10100000"; only the low byte
    // counts, so 0x1FE and -1 give 0xFE and 0xFF.
    EXPECT_EQ(ByteToBinaryText(5), "10100000");
    EXPECT_EQ(ByteToBinaryText(0x80), "00000001");
    EXPECT_EQ(ByteToBinaryText(0x1FE), "01111111");   // the low byte only
    EXPECT_EQ(ByteToBinaryText(-1), "11111111");
    EXPECT_EQ(ByteToBinaryText(0), "00000000");
}

TEST(FormatText, CutAt255Characters)
{
    const std::string long300(300, 'x');
    // A result longer than 255 characters is cut to its first 255.
    const std::string out = FormatText("%s", long300.c_str());
    EXPECT_EQ(out, std::string(255, 'x'));
    EXPECT_EQ(FormatText("%d-%s", 42, "ab"), "42-ab");
}

TEST(FormatFixed, FixedNotationHalvesToEven)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // In these cases, ties are judged on the double's shortest decimal text and go to the even
    // digit: 0.35 and 0.15 count as halves and give 0.4 and 0.2, and 0.05 gives 0.0. A result that
    // rounds to zero carries no minus sign, so -0.04 shows "0.0".
    const Case cases[] = {
        {50, 1, "50.0"},       {-2.5, 1, "-2.5"},   {0.25, 1, "0.2"},   {0.35, 1, "0.4"},
        {0.15, 1, "0.2"},      {0.05, 1, "0.0"},    {2.5, 0, "2"},      {3.5, 0, "4"},
        {9.96, 1, "10.0"},     {-0.04, 1, "0.0"},   {1234567.0, 1, "1234567.0"},
        {0.26, 1, "0.3"},      {77, 2, "77.00"},    {0.001, 2, "0.00"}, {12.345, 2, "12.34"},
    };
    // Expected texts use ".", so the test is skipped rather than rewritten under a comma format.
    if (QLocale::system().decimalPoint() != QLatin1String(".")) GTEST_SKIP() << "regional format without a point";
    for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals).toStdString(), c.text) << c.value;
}

TEST(FormatFixed, HalvesUpWhenAskedAndSingleValuesOnTheirOwnDigits)
{
    if (QLocale::system().decimalPoint() != QLatin1String(".")) GTEST_SKIP() << "regional format without a point";
    // HalfRounding::Up sends ties away from zero, so -0.25 becomes -0.3; without it, 81.25 goes to
    // the even 81.2.
    EXPECT_EQ(FormatFixed(81.25, 1, HalfRounding::Up), QStringLiteral("81.3"));
    EXPECT_EQ(FormatFixed(81.25, 1), QStringLiteral("81.2"));
    EXPECT_EQ(FormatFixed(-0.25, 1, HalfRounding::Up), QStringLiteral("-0.3"));
    // A float is judged on its own value: 2.675f lies below the half, 12.345f above it.
    EXPECT_EQ(FormatFixed(2.675f, 2), QStringLiteral("2.67"));
    EXPECT_EQ(FormatFixed(12.345f, 2), QStringLiteral("12.35"));
    EXPECT_EQ(FormatFixed(0.125f, 2), QStringLiteral("0.12"));   // exact half, to even
}

TEST(RoundDecimal, SameRuleAsTheDisplay)
{
    struct Case {
        double value;
        int decimals;
        HalfRounding halves;
        double rounded;
    };
    // RoundDecimal follows FormatFixed's tie rule: -1.005 counts as a half and goes to even -1.00,
    // and 1e12 + 0.5 is an exact tie that stays at 1e12.
    const Case cases[] = {
        {21993.75, 2, HalfRounding::ToEven, 21993.75}, {2.5, 0, HalfRounding::ToEven, 2},
        {3.5, 0, HalfRounding::ToEven, 4},             {0.125, 2, HalfRounding::ToEven, 0.12},
        {0.125, 2, HalfRounding::Up, 0.13},            {-1.005, 2, HalfRounding::ToEven, -1.0},
        {99.996, 2, HalfRounding::ToEven, 100.0},      {1e12 + 0.5, 0, HalfRounding::ToEven, 1e12},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(RoundDecimal(c.value, c.decimals, c.halves), c.rounded) << c.value;
}

TEST(FormatShortest, FloatDigitsNotTheDoubleTail)
{
    if (QLocale::system().decimalPoint() != QLatin1String(".")) GTEST_SKIP() << "regional format without a point";
    // The product is computed in double and then narrowed; FormatShortestSingle prints the
    // shortest digits that read back as that float, not the longer digits of its double value.
    EXPECT_EQ(FormatShortestSingle(static_cast<float>(11636 * 0.4)), QStringLiteral("4654.4"));
    EXPECT_EQ(FormatShortestSingle(5120.0f), QStringLiteral("5120"));
    EXPECT_EQ(FormatShortest(3.85), QStringLiteral("3.85"));
    EXPECT_EQ(FormatShortest(3.0), QStringLiteral("3"));
}

TEST(TruncToInt, HeldWithinTheIntRange)
{
    constexpr int Max = std::numeric_limits<int>::max();
    constexpr int Min = std::numeric_limits<int>::min();
    const struct {
        double value;
        int expected;
    } cases[] = {
        {2.9, 2}, {-2.9, -2}, {2147483647.9, Max}, {-2147483648.9, Min}, {3e9, Max}, {-1e10, Min},
        {std::numeric_limits<double>::infinity(), Max}, {-std::numeric_limits<double>::infinity(), Min},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(TruncToInt(c.value), c.expected) << c.value;
}

} // namespace
