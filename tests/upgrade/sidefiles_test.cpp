/*
 * Tests three lookups over side files: a hardware name mapped to a display name through a parallel
 * table, with a caller-given fallback; membership in the double-hardware list; and a check for
 * boot strings holding characters outside a small allowed set. Each test writes its files into its
 * own temporary folder, so no case sees another's files.
 */
#include "upgrade/sidefiles.h"

#include "support/devicedb_fixture.h"
#include "support/testsupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(SideFiles, MapDeviceName)
{
    TempFolder dir;
    // The second entry differs from the first only in case, so each spelling must find its own
    // row.
    ASSERT_TRUE(WriteParallelTable(dir.path(), {{"CV4_60A", "Corvelle V4 60A"}, {"cv4_60a", "lower case"}}));
    // An unrelated empty file beside the table must not change any lookup.
    dir.write("extra.ini", "");
    const struct {
        const char* hardware;
        const char* shown;
    } cases[] = {
        {"CV4_60A", "Corvelle V4 60A"},
        {"cv4_60a", "lower case"},   // names match with regard to case
        {"Cv4_60a", "MODEL"},
        {"CV4_80A", "MODEL"},
        {"", "MODEL"},
    };
    for (const auto& c : cases) EXPECT_EQ(MapDeviceName(dir.path(), c.hardware, "MODEL"), c.shown) << c.hardware;

    TempFolder empty;
    // With no table in the folder, the fallback passed in comes back unchanged.
    EXPECT_EQ(MapDeviceName(empty.path(), "CV4_60A", "MODEL"), "MODEL");

    // Each lookup leaves its trace in today's program log (under the working folder).
    const QStringList logs = QDir("logs").entryList({"log_*.txt"}, QDir::Files);
    // Asserted first, because last() on an empty list would have nothing to read.
    ASSERT_FALSE(logs.isEmpty());
    const QString log = QString::fromUtf8(ReadFileBytes(QDir("logs").filePath(logs.last())));
    // This line comes from the first lookup above, which found a row.
    EXPECT_TRUE(log.contains("Old:CV4_60A  New:Corvelle V4 60A"));
}

TEST(SideFiles, IsDoubleHardwareMatchesExactly)
{
    TempFolder dir;
    ASSERT_TRUE(WriteDoubleIni(dir.path(), {"CVHV4_120A", "dual_x", "DUAL_X"}));
    const struct {
        const char* hardware;
        bool isDouble;
    } cases[] = {
        {"CVHV4_120A", true}, {"cvhv4_120a", false}, {"CVHV4_120", false}, {"CVHV4_120A ", false},
        {"dual_x", true},     {"DUAL_X", true},      {"Dual_X", false},    {"", false},
    };
    // Only exact matches count: a case change, a missing letter or a trailing blank fails, while
    // dual_x and DUAL_X both match because both are listed.
    for (const auto& c : cases) EXPECT_EQ(IsDoubleHardware(dir.path(), c.hardware), c.isDouble) << c.hardware;

    TempFolder empty;
    EXPECT_FALSE(IsDoubleHardware(empty.path(), "CVHV4_120A"));
}

TEST(SideFiles, HasOddCharacters)
{
    const struct {
        QByteArray boot;
        bool odd;
    } cases[] = {
        {"", false},
        {"R2.0_x-1", false},
        {"AZaz09-._", false},
        {"R2.0 x", true},
        {"R2/0", true},
        {"R2.0\n", true},
        {"\xC3\xA4", true},   // any byte beyond ASCII
        {QByteArray("R2\0x", 4), true},
    };
    // The cases expect letters, digits and "-._" to pass, and an empty string too; a blank, slash,
    // newline, NUL or any non-ASCII byte is odd. Hex is printed because some cases hold
    // unprintable bytes.
    for (const auto& c : cases) EXPECT_EQ(HasOddCharacters(c.boot), c.odd) << c.boot.toHex().toStdString();
}

} // namespace
