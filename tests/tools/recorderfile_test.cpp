// Recorder files: the samples in single precision shown with two decimals,
// the statistic texts as they stand, and files no recording could produce.

#include "tools/recorderfile.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Expected sample texts here are written with a point; tests that depend on it skip under a comma
// locale.
bool PointLocale() { return QLocale::system().decimalPoint() == QLatin1String("."); }

// Puts the [setup] header, with a CRLF line end, in front of the given keys.
QByteArray SetupSection(const char* body) { return QByteArray("[setup]\r\n") + body; }

TEST(RecorderFile, SamplesAndMissingKeys)
{
    if (!PointLocale()) GTEST_SKIP();
    const RecorderFile r = ReadRecorderFile(SetupSection("count=3\r\nrpm1=1500\r\nvoltage1=12.346\r\ncurrent1=2.5\r\n"
                                                  "rpmavg=1234.5\r\nvoltagemin= 11.9 V\r\n"));
    ASSERT_EQ(r.status, RecorderFile::Status::Ok);
    // count=3 gives two samples: rows are numbered 1 to count - 1, and a row whose keys are absent
    // reads as zeros.
    ASSERT_EQ(r.samples.size(), 2u);
    EXPECT_EQ(RecorderRowTexts(1, r.samples[0]), (QStringList{"1", "1500", "12.35", "2.50"}));
    EXPECT_EQ(RecorderRowTexts(2, r.samples[1]), (QStringList{"2", "0", "0.00", "0.00"}));
    EXPECT_EQ(r.statistics[2], QStringLiteral("1234.5"));   // rpmavg, verbatim
    EXPECT_EQ(r.statistics[3], QStringLiteral("11.9 V"));   // voltagemin, not reformatted
    // statistics[0] holds rpmmin, absent here, so it stays empty.
    EXPECT_TRUE(r.statistics[0].isEmpty());
}

TEST(RecorderFile, SinglePrecisionRounding)
{
    if (!PointLocale()) GTEST_SKIP();
    struct Case {
        const char* text;
        const char* shown;
    };
    // 2.675f is 2.67499995..., 12.345f is 12.34500026..., 0.125f is an exact half.
    const Case cases[] = {{"2.675", "2.67"}, {"12.345", "12.35"}, {"0.125", "0.12"},
                          {"0.375", "0.38"}, {"-1.5", "-1.50"},   {"volts", "0.00"}};
    // count=2 gives one sample, and element 2 of its row texts is the voltage; the exact halves
    // 0.125 and 0.375 go to the even digit, 0.12 and 0.38, while 2.675 and 12.345 round by their
    // stored values.
    for (const Case& c : cases) {
        const RecorderFile r = ReadRecorderFile(SetupSection("count=2\r\nvoltage1=") + c.text + "\r\n");
        ASSERT_EQ(r.samples.size(), 1u);
        EXPECT_EQ(RecorderRowTexts(1, r.samples[0])[2], QString::fromLatin1(c.shown)) << c.text;
    }
}

// Beyond single precision, or written with group separators, a number is
// no number: it shows as 0.00, never as "inf" or a thousandfold value.
TEST(RecorderFile, NumbersBeyondSinglePrecisionOrGroupedReadAsNonNumbers)
{
    if (!PointLocale()) GTEST_SKIP();
    const RecorderFile r = ReadRecorderFile(SetupSection("count=6\r\nvoltage1=1e39\r\ncurrent1=-3.5e38\r\n"
                                                         "voltage2=3.4e38\r\nvoltage3=1,500\r\ncurrent3=1,234.5\r\n"
                                                         "rpm3=1,500\r\nrpm4=4294967296\r\nvoltage5=1e-50\r\n"));
    // count=6 gives five samples; 1e39 and -3.5e38 lie outside single precision and read as 0, as
    // does everything in row 3.
    ASSERT_EQ(r.samples.size(), 5u);
    EXPECT_EQ(RecorderRowTexts(1, r.samples[0]), (QStringList{"1", "0", "0.00", "0.00"}));
    // 3.4e38 lies just inside the single-precision maximum of about 3.4028e38, so it is kept and
    // printed in full.
    EXPECT_TRUE(RecorderRowTexts(2, r.samples[1])[2].startsWith(QStringLiteral("339999995214")));
    EXPECT_EQ(RecorderRowTexts(3, r.samples[2]), (QStringList{"3", "0", "0.00", "0.00"}));
    // 4294967296 is 2^32, beyond a 32-bit integer, so the rpm reads as 0.
    EXPECT_EQ(RecorderRowTexts(4, r.samples[3])[1], QStringLiteral("0"));
    EXPECT_EQ(RecorderRowTexts(5, r.samples[4])[2], QStringLiteral("0.00"));
}

TEST(RecorderFile, CountsWithoutSamples)
{
    for (const char* body : {"", "count=1\r\n", "count=0\r\n", "count=-7\r\n", "count=many\r\n",
                             "count=-2147483648\r\n", "count=$80000000\r\n"}) {
        // Counts of 1 or less, unreadable counts and a $-prefixed value all give an Ok file with
        // no samples, and the statistics are still read.
        const RecorderFile r = ReadRecorderFile(SetupSection(body) + "rpmmin=900\r\n");
        EXPECT_EQ(r.status, RecorderFile::Status::Ok) << body;
        EXPECT_TRUE(r.samples.empty()) << body;
        EXPECT_EQ(r.statistics[0], QStringLiteral("900")) << body;
    }
    // Integers follow the INI rules: hexadecimal after 0x.
    EXPECT_EQ(ReadRecorderFile(SetupSection("count=0x10\r\n")).samples.size(), 15u);
    // A byte-order mark is allowed.
    EXPECT_EQ(ReadRecorderFile("\xEF\xBB\xBF" + SetupSection("count=2\r\nrpm1=7\r\n")).samples.at(0).rpm, 7);
}

TEST(RecorderFile, AbsurdFilesRefused)
{
    // The limit applies to samples, count - 1: MaxRecorderSamples + 1 yields exactly
    // MaxRecorderSamples and is accepted, while one more is refused and keeps no samples.
    const QByteArray limit = SetupSection("count=") + QByteArray::number(MaxRecorderSamples + 1) + "\r\n";
    EXPECT_EQ(ReadRecorderFile(limit).status, RecorderFile::Status::Ok);
    const QByteArray over = SetupSection("count=") + QByteArray::number(MaxRecorderSamples + 2) + "\r\n";
    EXPECT_EQ(ReadRecorderFile(over).status, RecorderFile::Status::TooManySamples);
    EXPECT_TRUE(ReadRecorderFile(over).samples.empty());
    // The largest int count is refused in the same way.
    EXPECT_EQ(ReadRecorderFile(SetupSection("count=2147483647\r\n")).status, RecorderFile::Status::TooManySamples);
    // The header pushes this file past MaxRecorderFileSize bytes, and it is refused as too large.
    const QByteArray huge = SetupSection("count=2\r\n") + QByteArray(MaxRecorderFileSize, ';');
    EXPECT_EQ(ReadRecorderFile(huge).status, RecorderFile::Status::TooLarge);
}

// Runs again under a German regional format (see CMakeLists.txt).
TEST(RecorderFileCommaLocale, BothSeparatorsRead)
{
    const RecorderFile r = ReadRecorderFile(SetupSection("count=3\r\nvoltage1=12.346\r\nvoltage2=12,346\r\n"));
    ASSERT_EQ(r.samples.size(), 2u);
    const QString shown = QStringLiteral("12") + QLocale::system().decimalPoint() + QStringLiteral("35");
    EXPECT_EQ(RecorderRowTexts(1, r.samples[0])[2], shown);
    if (!PointLocale()) {
        EXPECT_EQ(RecorderRowTexts(2, r.samples[1])[2], shown);
    }
    // Grouped in either format, a number is none.
    const QString zero = QStringLiteral("0") + QLocale::system().decimalPoint() + QStringLiteral("00");
    for (const char* grouped : {"1.234,5", "1,234.5", "12.345.678"}) {
        const RecorderFile g = ReadRecorderFile(SetupSection("count=2\r\nvoltage1=") + grouped + "\r\n");
        ASSERT_EQ(g.samples.size(), 1u);
        EXPECT_EQ(RecorderRowTexts(1, g.samples[0])[2], zero) << grouped;
    }
}

} // namespace
