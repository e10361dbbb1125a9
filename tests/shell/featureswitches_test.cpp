/*
 * Tests ReadFeatureSwitches, which takes the bytes of a Base64 file holding JSON shaped as
 * {"Data":[{"on-off":...},...]} and sets the eleven flags of a FeatureSwitches value from it, and
 * ReadFeatureSwitchesFile, which does the same from a path. Small helpers build the JSON, repeat
 * elements and Base64-encode it. A successful read sets flag i from element i and leaves flags
 * past the end of the array as they were. Any failure returns false and resets every flag to
 * DefaultFeatureSwitches. Only the first 4096 bytes of the file count, and a line break after the
 * text is ignored.
 */
#include "shell/featureswitches.h"

#include "support/testsupport.h"

#include <gtest/gtest.h>

namespace {

constexpr bool T = true;
constexpr bool F = false;

// QByteArray::toBase64 uses the standard alphabet with '=' padding; the unpadded and URL-safe
// cases further down show that other forms are refused.
QByteArray Encoded(const QByteArray& json) { return json.toBase64(); }

QByteArray DataOf(const QByteArrayList& values)
{
    QByteArrayList elements;
    // Each value is pasted into the JSON as raw text, so callers pass quoted strings such as
    // "\"on\"" or bare tokens such as true.
    for (const QByteArray& v : values) elements << "{\"on-off\":" + v + "}";
    return "{\"Data\":[" + elements.join(',') + "]}";
}

QByteArrayList Repeat(const QByteArray& v, int n)
{
    QByteArrayList list;
    for (int i = 0; i < n; ++i) list << v;
    return list;
}

// The eleven values are in switch-index order, 0 to 10, which is the order the expected rows below
// use.
constexpr FeatureSwitches AllOn{T, T, T, T, T, T, T, T, T, T, T};
constexpr FeatureSwitches AllOff{F, F, F, F, F, F, F, F, F, F, F};

TEST(FeatureSwitches, ReadsTheSwitchesOfTheFile)
{
    struct Case {
        const char* what;
        QByteArray json;
        FeatureSwitches before;
        FeatureSwitches after;
    };
    const Case cases[] = {
        {"eleven on", DataOf(Repeat("\"on\"", 11)), DefaultFeatureSwitches, AllOn},
        {"short array keeps the rest", DataOf({"\"off\"", "\"off\"", "\"on\""}), DefaultFeatureSwitches,
         {F, F, T, T, F, F, F, F, F, F, F}},
        {"short array keeps non-default values", DataOf({"\"off\""}), AllOn, {F, T, T, T, T, T, T, T, T, T, T}},
        {"elements past the eleventh are not looked at",
         "{\"Data\":[" + Repeat("{\"on-off\":\"on\"}", 11).join(',') + ",7,\"x\",{}]}", AllOff, AllOn},
        {"JSON text with quotes: none is on, ON and true are off, an object holding on is on",
         DataOf({"\"none\"", "\"ON\"", "true", "1", "null", "{\"v\":\"on\"}", "[\"on\"]", "\"o\\u006e\""}),
         AllOff, {T, F, F, F, F, T, T, T, F, F, F}},
        {"other members and non-ASCII text do not matter",
         "{\"note\":\"gr\xC3\xB6\xC3\x9F" "e\",\"Data\":[{\"on-off\":\"on\",\"x\":1}]}", AllOff,
         {T, F, F, F, F, F, F, F, F, F, F}},
        {"empty array changes nothing", "{\"Data\":[]}", AllOn, AllOn},
    };
    // Each case starts from its own before value, so the expected row shows which flags a short
    // array leaves alone.
    for (const Case& c : cases) {
        FeatureSwitches s = c.before;
        EXPECT_TRUE(ReadFeatureSwitches(Encoded(c.json), s)) << c.what;
        EXPECT_EQ(s, c.after) << c.what;
    }
}

TEST(FeatureSwitches, AnyFailureGivesTheDefaults)
{
    struct Case {
        const char* what;
        QByteArray fileBytes;
    };
    // good is a valid file; several of the broken cases below are cut from it.
    const QByteArray good = Encoded(DataOf({"\"on\""}));
    // Every case must fail as a whole. In the last case, three valid elements come before an empty
    // object, and those three must not survive into s.
    const Case cases[] = {
        {"empty file", ""},
        {"not Base64", "{\"Data\":[]}"},
        {"blank inside", good.left(4) + " " + good.mid(4)},
        {"padding missing", Encoded("{\"Data\":[{\"on-off\":\"on\"}]}  ").replace("=", "")},
        {"padding in the middle", "b24=" + good},
        {"URL-safe alphabet", "-_" + good.mid(2)},
        {"not JSON", Encoded("Data: on")},
        {"JSON with trailing text", Encoded(DataOf({"\"on\""}) + " x")},
        {"top-level array", Encoded("[{\"on-off\":\"on\"}]")},
        {"no Data", Encoded("{\"data\":[{\"on-off\":\"on\"}]}")},
        {"Data not an array", Encoded("{\"Data\":{\"on-off\":\"on\"}}")},
        {"element without on-off", Encoded("{\"Data\":[{\"on-off\":\"on\"},{\"onoff\":\"on\"}]}")},
        {"element not an object", Encoded("{\"Data\":[{\"on-off\":\"on\"},\"on\"]}")},
        {"bad element after good ones", Encoded(DataOf({"\"on\"", "\"on\"", "\"on\""}).replace("]}", ",{}]}"))},
    };
    for (const Case& c : cases) {
        // Starting from AllOn makes the reset visible: a reader that only returned false would
        // leave every flag on.
        FeatureSwitches s = AllOn;
        EXPECT_FALSE(ReadFeatureSwitches(c.fileBytes, s)) << c.what;
        EXPECT_EQ(s, DefaultFeatureSwitches) << c.what;
    }
}

TEST(FeatureSwitches, ALineBreakAroundTheTextIsNotPartOfIt)
{
    FeatureSwitches s = DefaultFeatureSwitches;
    // A blank inside the text fails, but "\r\n" after it is stripped before decoding, so this read
    // succeeds and sets switch 0 off.
    EXPECT_TRUE(ReadFeatureSwitches(Encoded(DataOf({"\"off\""})) + "\r\n", s));
    EXPECT_FALSE(s[0]);
}

TEST(FeatureSwitches, OnlyTheFirst4096BytesCount)
{
    // JSON of 3072 bytes is exactly 4096 Base64 characters; the padding sits
    // in front of Data so that a longer text loses its end to the cut.
    const auto json = [](int size) {
        // The tail closes the pad string and holds Data with eleven "on" elements; the head opens
        // the pad string, whose run of 'p' fills out whatever total size is asked for.
        const QByteArray tail = "\",\"Data\":[" + Repeat("{\"on-off\":\"on\"}", 11).join(',') + "]}";
        const QByteArray head = "{\"pad\":\"";
        // A size of 3072 is a multiple of 3, so Base64 gives exactly 3072 / 3 * 4 = 4096
        // characters with no '=' padding.
        return head + QByteArray(size - head.size() - tail.size(), 'p') + tail;
    };
    QByteArray file = Encoded(json(3072));
    ASSERT_EQ(file.size(), 4096);
    // '#' is not Base64, so success here shows the reader stopped at byte 4096.
    file += QByteArray(904, '#');   // 5000 bytes; the tail is not read
    FeatureSwitches s = DefaultFeatureSwitches;
    EXPECT_TRUE(ReadFeatureSwitches(file, s));
    EXPECT_EQ(s, AllOn);

    // 3075 bytes encode to 4100 characters; cutting at 4096 drops the last 3 bytes of the JSON,
    // "}]}", so parsing fails and the flags go back to the defaults.
    const QByteArray tooLong = Encoded(json(3075));
    ASSERT_GT(tooLong.size(), 4096);
    s = AllOn;
    EXPECT_FALSE(ReadFeatureSwitches(tooLong, s));
    EXPECT_EQ(s, DefaultFeatureSwitches);
}

TEST(FeatureSwitches, FileResults)
{
    TempFolder dir;
    FeatureSwitches s = AllOff;
    // Missing is a separate result from Failed: a missing file leaves s as it was, while Failed
    // resets it.
    EXPECT_EQ(ReadFeatureSwitchesFile(dir.file("config.dat"), s), FeatureFileResult::Missing);
    EXPECT_EQ(s, AllOff);   // a missing file changes nothing

    const QString good = dir.write("good/config.dat", Encoded(DataOf(Repeat("\"on\"", 11))));
    EXPECT_EQ(ReadFeatureSwitchesFile(good, s), FeatureFileResult::Read);
    EXPECT_EQ(s, AllOn);

    // '!' and the blank are outside the Base64 alphabet, so the file is read but decoding fails.
    const QString bad = dir.write("bad/config.dat", "not base64!");
    EXPECT_EQ(ReadFeatureSwitchesFile(bad, s), FeatureFileResult::Failed);
    EXPECT_EQ(s, DefaultFeatureSwitches);
}

} // namespace
