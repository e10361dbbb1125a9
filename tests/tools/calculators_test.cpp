// The head-speed calculator and the rotor speed rules, with values worked
// out by hand from the governor table's definition and the gearing formulas.

#include "tools/headspeed.h"
#include "tools/rotorspeed.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <climits>

namespace {

// True when the system locale writes decimals with a point; tests whose expected texts contain
// points skip under any other format.
bool PointLocale() { return QLocale::system().decimalPoint() == QLatin1String("."); }

TEST(GovernorTable, KeysStrictlyAscendingAndTellingRows)
{
    const auto& t = GovernorTable();
    // Keys must rise strictly; each row is compared with the one before it, from row 1 on.
    for (size_t i = 1; i < t.size(); ++i) EXPECT_LT(t[i - 1].key, t[i].key) << "row " << i;
    struct Row {
        int row;
        int key;
        double throttle;
    };
    // 56: 208000/256 = 812.5 tenths, a half taken upwards. 152: the high
    // half's row 47, 1.2e9 / 13616 = 88131.6.
    const Row rows[] = {{0, 10000, 60.0},  {1, 10161, 60.0},  {2, 10327, 60.2},   {12, 12000, 64.1},
                        {56, 22124, 81.3}, {104, 44910, 100.0}, {105, 45113, 60.0}, {152, 88132, 77.7},
                        {209, 200267, 100.0}};
    // Rows 0 to 104 form the low half and rows 105 to 209 the high half, each starting again at a
    // throttle of 60.0.
    for (const Row& r : rows) {
        EXPECT_EQ(t[static_cast<size_t>(r.row)].key, r.key) << "row " << r.row;
        EXPECT_DOUBLE_EQ(t[static_cast<size_t>(r.row)].throttle, r.throttle) << "row " << r.row;
    }
    // Both halves share the throttle column.
    for (size_t j = 0; j < 105; ++j) EXPECT_EQ(t[j].throttle, t[j + 105].throttle);
    // The range threshold lies just below the midpoint of the two halves.
    EXPECT_LT(GovernorHighAbove, (t[104].key + t[105].key) / 2.0);
    EXPECT_GT(GovernorHighAbove + 1, (t[104].key + t[105].key) / 2.0);
}

TEST(GovernorTable, NearestRow)
{
    // A tie goes to the higher row: 10244 lies 83 from both 10161 and 10327 and picks row 2.
    // Inputs past either end, from -5 up to INT_MAX, are held at rows 0 and 209.
    const std::pair<int, int> cases[] = {
        {5000, 0},      {10000, 0},   {10243, 1},     {10244, 2},   // 10244 is midway between 10161 and 10327
        {45011, 104},   {45012, 105}, {87975, 152},   {200267, 209},
        {300000, 209},  {INT_MAX, 209}, {-5, 0},
    };
    for (const auto& [x, row] : cases) EXPECT_EQ(FindNearestGovernorRow(x), row) << x;
}

TEST(GovernorTable, FloorToHalfStep)
{
    // The cases fix the results rather than a formula: 64.8 gives 64.5 and 77.7 gives 77.5, but
    // 64.5 itself drops to 64.0 while 100.0 stays 100.0.
    const std::pair<double, double> cases[] = {{64.5, 64.0}, {64.8, 64.5}, {60.2, 60.0}, {77.7, 77.5}, {100.0, 100.0}};
    for (const auto& [x, y] : cases) EXPECT_DOUBLE_EQ(FloorToHalfStep(x), y) << x;
}

// The base inputs: head speed 2300, main gear 153, pinion 16, poles 4, kv 740, 12 cells and three
// per-cell battery texts; each test changes only the fields it probes.
HeadSpeedInputs StartValues()
{
    return {QStringLiteral("2300"), QStringLiteral("153"), QStringLiteral("16"), QStringLiteral("4"),
            QStringLiteral("740"),  QStringLiteral("12"),
            {QStringLiteral("3.3V"), QStringLiteral("3.6V"), QStringLiteral("2.7V")}};
}

TEST(HeadSpeed, StartValues)
{
    if (!PointLocale()) GTEST_SKIP();
    // Traced: motor speed 2300 × 153 / 16 = 21993.75, eRPM that times the poles value 4 = 87975,
    // above the threshold so the high half applies; the nearest row is 152 (key 88132), whose 77.7
    // floors to 77.5%.
    const HeadSpeedResult r = CalculateHeadSpeedTexts(StartValues());
    ASSERT_TRUE(r.computed);
    EXPECT_EQ(r.motor, QStringLiteral("21993.8"));   // 351900 / 16 = 21993.75, the half to even
    EXPECT_EQ(r.erpm, QStringLiteral("87975.0"));
    EXPECT_EQ(r.range, QStringLiteral("Governor_High"));
    EXPECT_EQ(r.row, 152);
    EXPECT_EQ(r.throttle, QStringLiteral("77.5%"));
    // Each pack is 12 cells times its per-cell text (12 × 3.3 = 39.6); the heads are whole
    // numbers, 3064.47 showing as 3064.
    const char* packs[] = {"39.6V", "43.2V", "32.4V"};
    const char* heads[] = {"3064", "3343", "2507"};   // 740 x pack x 16 / 153
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(r.columns[k].pack, QString::fromLatin1(packs[k]));
        EXPECT_EQ(r.columns[k].head, QString::fromLatin1(heads[k]));
        // The requested head speed of 2300 lies below every column's head, so none is red, and the
        // preset cell texts leave the battery field empty.
        EXPECT_FALSE(r.columns[k].red);
        EXPECT_FALSE(r.columns[k].battery.has_value());
    }
}

struct GovernorCase {
    const char* what;
    const char* head;
    const char* gear;
    const char* pinion;
    const char* poles;
    std::optional<QString> motor, erpm, range, throttle;
};

TEST(HeadSpeed, GovernorBlock)
{
    if (!PointLocale()) GTEST_SKIP();
    // With gear, pinion and poles of 1, motor speed and eRPM equal the head speed, so the first
    // three cases probe the row and range choice directly; 89999998976 is 9e10 at its nearest
    // single-precision value.
    const GovernorCase cases[] = {
        {"top of the low half", "45011", "1", "1", "1", "45011.0", "45011.0", "Governor_Low", "100.0%"},
        {"bottom of the high half", "45012", "1", "1", "1", "45012.0", "45012.0", "Governor_High", "60.0%"},
        {"below the table", "5000", "1", "1", "1", "5000.0", "5000.0", "Governor_Low", "60.0%"},
        {"pinion 0: no motor speed", "2300", "153", "0", "4", std::nullopt, "0.0", std::nullopt, std::nullopt},
        {"unreadable pinion ends the block", "2300", "153", "x", "4", std::nullopt, std::nullopt, std::nullopt,
         std::nullopt},
        // 300000 x 300000 passes 32 bits; the speed still lands on the last row.
        {"products beyond 32 bits", "300000", "300000", "1", "1", "89999998976.0", "89999998976.0",
         "Governor_High", "100.0%"},
    };
    for (const GovernorCase& c : cases) {
        HeadSpeedInputs in = StartValues();
        in.head = QString::fromLatin1(c.head);
        in.mainGear = QString::fromLatin1(c.gear);
        in.pinion = QString::fromLatin1(c.pinion);
        in.poles = QString::fromLatin1(c.poles);
        const HeadSpeedResult r = CalculateHeadSpeedTexts(in);
        EXPECT_EQ(r.motor, c.motor) << c.what;
        EXPECT_EQ(r.erpm, c.erpm) << c.what;
        EXPECT_EQ(r.range, c.range) << c.what;
        EXPECT_EQ(r.throttle, c.throttle) << c.what;
    }
}

TEST(HeadSpeed, BatteryColumns)
{
    if (!PointLocale()) GTEST_SKIP();
    HeadSpeedInputs in = StartValues();
    in.head = QStringLiteral("3343");   // column 2 reaches exactly this: black
    in.battery = {QStringLiteral("Other"), QStringLiteral("3.6V"), QStringLiteral("3.3V")};
    // columns[1] at 3.6 V gives 740 × 43.2 × 16 / 153 = 3343.06, shown as 3343, equal to the
    // request and so black; columns[2] at 3.3 V gives 3064, below it and red.
    HeadSpeedResult r = CalculateHeadSpeedTexts(in);
    // The Other entry with nothing typed counts as 0 V per cell, giving a pack of 0.0V and a head
    // of 0.
    EXPECT_EQ(r.columns[0].battery, QStringLiteral("0V"));
    EXPECT_EQ(r.columns[0].pack, QStringLiteral("0.0V"));
    EXPECT_EQ(r.columns[0].head, QStringLiteral("0"));
    EXPECT_FALSE(r.columns[0].red);   // a head speed of 0 stays black
    EXPECT_FALSE(r.columns[1].red);
    EXPECT_TRUE(r.columns[2].red);    // 3064 < 3343

    in.mainGear = QStringLiteral("0");   // no columns, and no division by zero
    r = CalculateHeadSpeedTexts(in);
    for (const HeadSpeedColumn& c : r.columns) EXPECT_FALSE(c.pack.has_value());

    in = StartValues();
    in.kv = QStringLiteral("fast");   // ends the columns, not the governor block
    r = CalculateHeadSpeedTexts(in);
    EXPECT_EQ(r.throttle, QStringLiteral("77.5%"));
    for (const HeadSpeedColumn& c : r.columns) EXPECT_FALSE(c.pack.has_value());

    in = StartValues();
    in.battery[1] = QStringLiteral("?V");   // one column only
    r = CalculateHeadSpeedTexts(in);
    EXPECT_TRUE(r.columns[0].pack.has_value());
    EXPECT_FALSE(r.columns[1].pack.has_value());
    EXPECT_TRUE(r.columns[2].pack.has_value());

    in = StartValues();
    // With the cell count empty the result reports computed false, whereas the unreadable kv above
    // still left the throttle in place.
    in.cells.clear();
    EXPECT_FALSE(CalculateHeadSpeedTexts(in).computed);
}

// Runs again under a German regional format (see CMakeLists.txt).
TEST(HeadSpeedCommaLocale, CellTextsReadInBothForms)
{
    HeadSpeedInputs in = StartValues();
    in.battery = {QStringLiteral("3.3V"), QStringLiteral("3,3V"), QStringLiteral("3.3V")};
    const HeadSpeedResult r = CalculateHeadSpeedTexts(in);
    // The expected pack uses the system's decimal separator; the comma-written column 1 is checked
    // only under a comma locale, where both forms must read as 3.3 V.
    const QString pack = QStringLiteral("39") + QLocale::system().decimalPoint() + QStringLiteral("6V");
    EXPECT_EQ(r.columns[0].pack, pack);
    if (!PointLocale()) {
        EXPECT_EQ(r.columns[1].pack, pack);
    }
    EXPECT_EQ(r.columns[0].head, QStringLiteral("3064"));
}

// Arguments come caret first, but the state takes the selection start and length before the caret.
CalcBoxState Box(const char* text, int caret, int selStart = 0, int selLength = 0)
{
    return {QString::fromLatin1(text), selStart, selLength, caret};
}
// Digit fills the first and last key fields with the same character, Backspace sets only the flag
// with a backspace character, and Typed fills only the last field, so a typed '.' or 'a' arrives
// without the first field set.
CalcKey Digit(char d) { return {QChar::fromLatin1(d), false, QChar::fromLatin1(d)}; }
CalcKey Backspace() { return {QChar(), true, QChar(u'\b')}; }
CalcKey Typed(char c) { return {QChar(), false, QChar::fromLatin1(c)}; }

TEST(CalcKeys, IntegerBoxes)
{
    struct Case {
        const char* what;
        CalcBoxState before;
        CalcKey key;
        const char* text;
        int caret;
    };
    const Case cases[] = {
        {"above the cap", Box("300000", 6), Digit('7'), "300000", 6},
        {"backspace to empty", Box("5", 1), Backspace(), "0", 1},
        {"digit at the caret", Box("2300", 2), Digit('5'), "23500", 3},
        {"leading zero goes", Box("0", 1), Digit('7'), "7", 1},
        {"digit over a selection", Box("2300", 2, 0, 2), Digit('9'), "900", 3},
        {"backspace removes the last character wherever the caret is", Box("2300", 1), Backspace(), "230", 1},
        {"backspace removes a selection", Box("2300", 3, 1, 2), Backspace(), "20", 1},
        {"other keys change nothing", Box("2300", 4), Typed('a'), "2300", 4},
        {"digits beyond any integer", Box("99999999999999999999", 20), Digit('9'), "300000", 6},
    };
    // The table fixes these rules: a digit goes in at the caret and moves it one on, but over a
    // selection it replaces the selection and the caret ends at the text's end ("2300" with "23"
    // selected and 9 typed gives "900", caret 3); backspace without a selection takes the last
    // character and keeps the caret; an emptied box shows 0; no value passes 300000.
    for (const Case& c : cases) {
        const CalcBoxState after = IntegerBoxKey(c.before, c.key);
        EXPECT_EQ(after.text, QString::fromLatin1(c.text)) << c.what;
        EXPECT_EQ(after.caret, c.caret) << c.what;
    }
}

TEST(CalcKeys, OtherBatteryTyping)
{
    if (!PointLocale()) GTEST_SKIP();
    CalcBoxState box = Box("Other", 5);
    // The first digit replaces the Other text; each key then edits the number ahead of the V
    // suffix, a second point is ignored, and the caret stays at the very end, after the V.
    for (const auto& [key, text] : {std::pair{Digit('3'), "3V"}, std::pair{Typed('.'), "3.V"},
                                    std::pair{Digit('8'), "3.8V"}, std::pair{Digit('5'), "3.85V"},
                                    std::pair{Backspace(), "3.8V"}, std::pair{Typed('.'), "3.8V"}}) {
        box = BatteryBoxKey(box, key);
        EXPECT_EQ(box.text, QString::fromLatin1(text));
        EXPECT_EQ(box.caret, box.text.size());
    }
    EXPECT_EQ(BatteryBoxKey(Box("0V", 2), Backspace()).text, QStringLiteral("0V"));
}

TEST(CalcKeys, LeavingABox)
{
    if (!PointLocale()) GTEST_SKIP();
    // Leaving a box also holds integers at 300000 and leaves unreadable text as typed; battery
    // texts get one decimal.
    EXPECT_EQ(IntegerBoxLeave(QStringLiteral("400000")), QStringLiteral("300000"));
    EXPECT_EQ(IntegerBoxLeave(QStringLiteral("2300")), QStringLiteral("2300"));
    EXPECT_EQ(IntegerBoxLeave(QStringLiteral("abc")), QStringLiteral("abc"));
    EXPECT_EQ(BatteryBoxLeave(QStringLiteral("4V")), QStringLiteral("4.0V"));
    EXPECT_EQ(BatteryBoxLeave(QStringLiteral("3.85V")), QStringLiteral("3.8V"));   // 3.85 is a half: to even
    EXPECT_EQ(BatteryBoxLeave(QStringLiteral("xV")), QStringLiteral("xV"));
    // Entry indices map to preset per-cell texts, 0 to 3.7V and 3 to 1.2V; the Other entry has no
    // text.
    EXPECT_EQ(BatteryEntryText(0), QStringLiteral("3.7V"));
    EXPECT_EQ(BatteryEntryText(3), QStringLiteral("1.2V"));
    EXPECT_TRUE(BatteryEntryText(BatteryOtherEntry).isEmpty());
}

TEST(RotorSpeed, HighestRotorSpeed)
{
    struct Case {
        int32_t kilo;
        int32_t poles;
        float ratio;
        int32_t rpm;
    };
    // The maximum is (kilo div pole pairs) × 1000 / ratio, truncated: 512 with 8 poles gives 128 ×
    // 1000 / 10 = 12800, while 6 poles would give 17066 without the early integer division.
    const Case cases[] = {
        {512, 8, 10.0f, 12800},
        {512, 8, 110.0f / 10.0f, 11636},   // 128000 / 11, truncated
        {512, 6, 10.0f, 17000},            // 512 div 3 = 170 first
        {512, 1, 10.0f, 0},                // no pole pair to divide by
        {512, 8, 0.0f, 0},
        {65535, 2, 1.0f / 1000.0f, INT_MAX},   // 65 535 000 000 is held at the int32 limit
    };
    for (const Case& c : cases) EXPECT_EQ(MaxHeadRpm(c.kilo, c.poles, c.ratio), c.rpm) << c.kilo << " " << c.poles;
    const uint8_t identity[16] = {0x43, 0x56, 0x35, 0x02, 0x00};
    // The same identity bytes passed with a length of 4 give 0.
    EXPECT_EQ(MaxKiloErpmFromIdentity(identity, 16), 512);
    EXPECT_EQ(MaxKiloErpmFromIdentity(identity, 4), 0);
}

TEST(RotorSpeed, LabelTexts)
{
    if (!PointLocale()) GTEST_SKIP();
    // Shortest drops a zero fraction (5120.0 shows as 5120) and keeps one otherwise; Whole shows
    // 4654.4 as 4654.
    EXPECT_EQ(RotorRpmText(12800 * 0.4, RpmForm::Shortest), QStringLiteral("5120"));
    EXPECT_EQ(RotorRpmText(11636 * 0.4, RpmForm::Shortest), QStringLiteral("4654.4"));
    EXPECT_EQ(RotorRpmText(11636 * 0.4, RpmForm::Whole), QStringLiteral("4654"));
    EXPECT_EQ(RotorRpmText(12800 * (40 / 100.0), RpmForm::Shortest), QStringLiteral("5120"));
}

TEST(RotorSpeed, LabelPositions)
{
    const std::pair<double, int> cases[] = {{40, 424}, {42, 424}, {43, 418}, {44, 412}, {45, 404},
                                            {46, 398}, {70, 238}, {97, 58},  {98, 52},  {100, 52}};
    // The position is held at 424 for 42 and below and at 52 for 98 and above; between them it
    // falls as the value rises, 70 giving 238.
    for (const auto& [v, y] : cases) EXPECT_EQ(RotorLabelY(v), y) << v;
}

TEST(RotorSpeed, RequiredThrottle)
{
    if (!PointLocale()) GTEST_SKIP();
    struct Case {
        double rpm;
        int32_t max;
        const char* text;
        ThrottleTip tip;
    };
    // Percentages are rpm / max × 100 with at most one decimal and no trailing zero: 8000 of 12800
    // is 62.5%, 4266 is 33.33 shown as 33.3%, 11520 is exactly 90%, and 12794 is 99.95, shown as
    // 100%.
    const Case cases[] = {
        {12800, 12800, "-->100%", ThrottleTip::High}, {8000, 12800, "-->62.5%", ThrottleTip::None},
        {4266, 12800, "-->33.3%", ThrottleTip::Low},  {11520, 12800, "-->90%", ThrottleTip::None},
        {7680, 12800, "-->60%", ThrottleTip::None},   {12794, 12800, "-->100%", ThrottleTip::High},
        {0, 12800, "-->0%", ThrottleTip::Low},
    };
    for (const Case& c : cases) {
        const RequiredThrottle t = RequiredThrottleFor(c.rpm, c.max);
        EXPECT_EQ(RequiredThrottleText(t), QString::fromLatin1(c.text)) << c.rpm;
        // Tips: 60 and 90 themselves give None, while 91 gives High and 59 Low, as checked below.
        EXPECT_EQ(TipFor(t.percent), c.tip) << c.rpm;
    }
    // A device whose identity holds no maximum: no percentage at all.
    EXPECT_FALSE(RequiredThrottleFor(5000, 0).known);
    EXPECT_EQ(RequiredThrottleText(RequiredThrottleFor(5000, 0)), QStringLiteral("-->"));
    EXPECT_EQ(TipFor(91), ThrottleTip::High);
    EXPECT_EQ(TipFor(59), ThrottleTip::Low);
}

} // namespace
