/*
 * Tests the firmware lookup for a connected device. It covers the version-control INI found beside
 * a settings database, the batch of that INI that lists a firmware, and the firmware list built
 * from the database rows of the device's model and hardware, filtered to that batch. It also
 * covers the text for the firmware box and the choice of a database among the files of a folder.
 * Fixtures write database and INI files into a temporary folder before each search. The list cases
 * also write a sibling hardware and a sibling model whose versions must never appear.
 */
#include "upgrade/devicedatabase.h"

#include "shell/inifile.h"
#include "support/devicedb_fixture.h"
#include "support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// Builds the device texts a search starts from; boot stays empty unless given.
EscInfo Device(const char* model, const char* hardware, const char* firmware, const char* boot = "")
{
    EscInfo e;
    e.model = model;
    e.hardware = hardware;
    e.firmware = firmware;
    e.boot = boot;
    return e;
}

// Joins with " | " so lists compare, and print on failure, as one readable string.
std::string Str(const QStringList& list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

// "settings.db3" is twelve characters, which the companion replaces with "version_control.ini".
// "short" has fewer than twelve, loses them all, and leaves only the suffix.
TEST(DeviceDatabase, CompanionIniPath)
{
    const struct {
        const char* database;
        const char* companion;
    } cases[] = {
        {"/opt/escdesk/escdesk_settings.db3", "/opt/escdesk/escdesk_version_control.ini"},
        {"/opt/escdesk/road_settings.db3", "/opt/escdesk/road_version_control.ini"},
        {"settings.db3", "version_control.ini"},
        // The last twelve characters go, whatever their case.
        {"/p/X_SETTINGS.DB3", "/p/X_version_control.ini"},
        {"short", "version_control.ini"},
    };
    for (const auto& c : cases) EXPECT_EQ(CompanionIniPath(c.database), c.companion) << c.database;
}

TEST(DeviceDatabase, FindVersionBatchTakesLowestListedBatch)
{
    // batch=2 limits the search to batches 1 and 2, so 1.5, listed only in batch 3, gives 0. Keys
    // and section names match in any case, but versions must match exactly, so 1.0A finds nothing.
    // 1.0 is in batches 1 and 2 and gives the lower, 1.
    const IniFile ini = IniFile::FromBytes(
        "[M_ESC HW_1]\n"
        "batch=2\n"
        "versionnum1=1\nVERSION1_1=1.0\n"
        "versionnum2=2\nversion2_1=1.2\nversion2_2=1.0\n"
        "versionnum3=1\nversion3_1=1.5\n");
    const struct {
        const char* section;
        const char* version;
        int batch;
    } cases[] = {
        {"M_ESC HW_1", "1.0", 1}, {"m_esc hw_1", "1.2", 2}, {"M_ESC HW_1", "1.5", 0},   // beyond `batch`
        {"M_ESC HW_1", "1.0A", 0}, {"M_ESC HW_2", "1.0", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(FindVersionBatch(ini, c.section, c.version), c.batch) << c.version;
}

// A damaged file announces billions of batches and entries; the search reads
// the entries the section holds, under the same rules as the counts give.
const char DamagedCounts[] =
    "[M_ESC HW_1]\n"
    "batch=2000000000\n"
    "versionnum1=2000000000\nversion1_1=1.0\nVersion1_7=1.1\nverBeta1_7=1\nversion1_01=0.9\nversion1_3=\n"
    "version2_1=1.2\n"
    "versionnum3=1\nversion3_1=1.3\nversion3_2=1.4\n"
    "versionnum1999999999=1\nversion1999999999_1=2.0\n"
    "versionnum5=1\nversion5_1=1.0\n";

TEST(DeviceDatabase, FindVersionBatchWalksTheEntriesThatExist)
{
    // The counts only bound the search. 1.1 is found at index 7 of batch 1, and batch 1999999999
    // lies under batch=2000000000. 1.0, also in batch 5, still gives 1.
    const IniFile ini = IniFile::FromBytes(DamagedCounts);
    const struct {
        const char* version;
        int batch;
    } cases[] = {
        {"1.0", 1}, {"1.1", 1},
        {"0.9", 0},          // "version1_01" is not a key the lists are read by
        {"1.2", 0},          // batch 2 has no length
        {"1.3", 3}, {"1.4", 0},   // beyond its batch's length
        {"2.0", 1999999999},
        {"", 0},             // an empty text is no version, not even a gap in a list
    };
    for (const auto& c : cases) EXPECT_EQ(FindVersionBatch(ini, "M_ESC HW_1", c.version), c.batch) << c.version;
}

TEST(DeviceDatabase, DamagedCountsListTheVersionsThatExist)
{
    TempFolder dir;
    FixtureDatabase db;
    // Database rows 0.9 to 1.2 meet the damaged INI. Batch 1 yields only 1.0 and 1.1, since
    // version1_01 is not read and version1_3 is empty, and lists them newest first. The device's
    // 1.1 is shown as Beta.
    db.models = {{"M_ESC", {{"HW_1", FixtureVersions({"0.9", "1.0", "1.1", "1.2"})}}}};
    ASSERT_TRUE(WriteDeviceDatabase(dir.file("m_settings.db3"), db));
    dir.write("m_version_control.ini", DamagedCounts);
    const FirmwareList list = SearchFirmwareList(dir.file("m_settings.db3"), Device("M_ESC", "HW_1", "1.1"));
    EXPECT_EQ(list.deviceBatch, 1);
    EXPECT_EQ(Str(list.versions), "1.1 | 1.0");
    EXPECT_EQ(list.displayedFirmware, "1.1 (Beta)");
    EXPECT_TRUE(list.errors.isEmpty()) << Str(list.errors);
}

// One device (M_ESC, HW_1) beside a sibling hardware and a sibling model,
// whose rows must never reach the device's list.
struct ListCase {
    const char* name;
    QStringList rows;             // the device's rows, oldest first
    QList<QStringList> batches;   // its companion INI batches; none: no section
    // Versions AddBatch flags as beta, passed alike to every batch of the device.
    QStringList betaFlagged;
    const char* firmware;
    QStringList versions;
    QStringList betaVersions;
    // Expected in both the displayed firmware and the firmware box.
    const char* shown;
    bool usable;
    // 0 when no batch of the device lists its firmware.
    int batch;
};

TEST(DeviceDatabase, VersionListFilters)
{
    // With firmware 2.1 in batch 2, only rows in that batch show: 2.3 lists and 3.0, in batch 1,
    // does not. 2.3A lists as 2.3 and also counts as beta, while 2.4BETA and 2.5BetaA stay as
    // written. Rows that are empty or end in @ or $ never list, and when none is left the row is
    // not usable. Without a batch or a section nothing lists, yet the status is still Listed.
    const ListCase cases[] = {
        {"only the device's batch", {"2.3", "3.0"}, {{"3.0"}, {"2.1", "2.3", "9.0"}}, {}, "2.1",
         {"2.3"}, {}, "2.1", true, 2},
        {"lowest batch, newest first", {"1.0", "1.1", "1.2"}, {{"1.0", "1.2"}, {"1.0", "1.1"}}, {}, "1.0",
         {"1.2", "1.0"}, {}, "1.0", true, 1},
        {"trailing A", {"2.1", "2.3A", "2.4BETA", "2.5BetaA"}, {{"2.1", "2.3A", "2.4BETA", "2.5BetaA"}}, {}, "2.1",
         {"2.5BetaA", "2.4BETA", "2.3", "2.1"}, {"2.3"}, "2.1", true, 1},
        {"withdrawn and empty", {"", "1.0@", "1.1$", "1.2"}, {{"1.0@", "1.1$", "1.2", ""}}, {}, "1.2",
         {"1.2"}, {}, "1.2", true, 1},
        {"no usable row", {"", "1.0@"}, {{"1.0", "1.0@"}}, {}, "1.0", {}, {}, "1.0", false, 1},
        {"firmware in no batch", {"1.0", "1.1"}, {{"1.0", "1.1"}}, {}, "0.9", {}, {}, "0.9", true, 0},
        {"no section", {"1.0"}, {}, {}, "1.0", {}, {}, "1.0", true, 0},
        {"device beta flagged", {"2.1A", "2.2"}, {{"2.1A", "2.2"}}, {"2.1A"}, "2.1A",
         {"2.2", "2.1"}, {"2.1"}, "2.1 (Beta)", true, 1},
        {"device A not flagged", {"2.1A", "2.2"}, {{"2.1A", "2.2"}}, {}, "2.1A",
         {"2.2", "2.1"}, {"2.1"}, "2.1", true, 1},
        {"device BETA flagged", {"2.1BETA"}, {{"2.1BETA"}}, {"2.1BETA"}, "2.1BETA",
         {"2.1BETA"}, {}, "2.1BETA (Beta)", true, 1},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        FixtureDatabase db;
        // HW_2 and OTHER hold 9.0 and versions the device's batches also name. The expected lists
        // show none of their rows leaks into the device's list.
        db.models = {
            {"M_ESC", {{"HW_1", FixtureVersions(c.rows)}, {"HW_2", FixtureVersions({"9.0", "2.3"})}}},
            {"OTHER", {{"HW_1", FixtureVersions({"9.0", "2.2"})}}},
        };
        QString error;
        ASSERT_TRUE(WriteDeviceDatabase(dir.file("m_settings.db3"), db, &error)) << error.toStdString();
        VersionControlFixture ini;
        // The device's own firmware gets (Beta) only when flagged: 2.1A flagged shows 2.1 (Beta),
        // while unflagged it shows just 2.1.
        for (const QStringList& b : c.batches) ini.AddBatch("M_ESC", "HW_1", b, c.betaFlagged);
        ini.AddBatch("M_ESC", "HW_2", {"9.0", "2.3", "2.1", "1.0", "1.2", "2.2"});
        ini.AddBatch("OTHER", "HW_1", {"9.0", "2.2", "2.1", "1.0", "1.2"});
        ASSERT_TRUE(ini.Save(dir.file("m_version_control.ini")));

        const FirmwareList list = SearchFirmwareList(dir.file("m_settings.db3"), Device("M_ESC", "HW_1", c.firmware));
        EXPECT_EQ(list.status, FirmwareListStatus::Listed);
        EXPECT_EQ(Str(list.versions), Str(c.versions));
        EXPECT_EQ(Str(list.betaVersions), Str(c.betaVersions));
        EXPECT_EQ(list.displayedFirmware, c.shown);
        EXPECT_EQ(list.firmwareBoxText, c.shown);
        EXPECT_EQ(list.usableRow, c.usable);
        EXPECT_EQ(list.deviceBatch, c.batch);
        EXPECT_TRUE(list.errors.isEmpty()) << Str(list.errors);
    }
}

TEST(DeviceDatabase, MissingCompanionIniListsNothing)
{
    TempFolder dir;
    FixtureDatabase db;
    db.models = {{"M_ESC", {{"HW_1", FixtureVersions({"1.0", "1.1"})}}}};
    ASSERT_TRUE(WriteDeviceDatabase(dir.file("m_settings.db3"), db));
    // Without the companion INI the search still lists, finds the row usable, and offers no
    // versions.
    const FirmwareList list = SearchFirmwareList(dir.file("m_settings.db3"), Device("M_ESC", "HW_1", "1.0"));
    EXPECT_EQ(list.status, FirmwareListStatus::Listed);
    EXPECT_TRUE(list.usableRow);
    EXPECT_TRUE(list.versions.isEmpty());
}

TEST(DeviceDatabase, SearchWithoutUsableDatabase)
{
    TempFolder dir;
    ASSERT_TRUE(WriteForeignDatabase(dir.file("f_settings.db3")));
    dir.write("t_settings.db3", "plain text, no database");
    const EscInfo device = Device("ZT_FOC_ESC_V5", "HW", "2.1A", "R2.0_x-1");

    // No database chosen yet: only the device texts are set.
    FirmwareList none = SearchFirmwareList(QString(), device);
    EXPECT_EQ(none.status, FirmwareListStatus::QueryFailed);
    // Even without a database the firmware loses its trailing A, and this model with this boot
    // text puts the boot text in the box.
    EXPECT_EQ(none.displayedFirmware, "2.1");
    EXPECT_EQ(none.firmwareBoxText, "R2.0_x-1");

    // A database of another layout and a plain text file both fail at the query, not at opening.
    EXPECT_EQ(SearchFirmwareList(dir.file("f_settings.db3"), device).status, FirmwareListStatus::QueryFailed);
    const FirmwareList text = SearchFirmwareList(dir.file("t_settings.db3"), device);
    EXPECT_EQ(text.status, FirmwareListStatus::QueryFailed);
    EXPECT_FALSE(text.errors.isEmpty());

    // A database that went missing is never created by the search.
    const QString gone = dir.file("gone_settings.db3");
    const FirmwareList missing = SearchFirmwareList(gone, device);
    EXPECT_EQ(missing.status, FirmwareListStatus::OpenFailed);
    EXPECT_FALSE(missing.errors.isEmpty());
    EXPECT_FALSE(QFile::exists(gone));
}

TEST(DeviceDatabase, FirmwareBoxText)
{
    const struct {
        const char* model;
        const char* boot;
        const char* shown;
    } cases[] = {
        {"ZT_FOC_ESC_V5", "R2.0_x-1", "R2.0_x-1"},
        {"ZT_FOC_ESC_V5", "R2.0 x", "2.1"},
        {"ZT_FOC_ESC_V5", "", "2.1"},
        {"ZT_FOC_ESC_V5X", "R2.0_x-1", "2.1"},
        {"zt_foc_esc_v5", "R2.0_x-1", "2.1"},
    };
    // Only this model, in this exact case, with a boot text like R2.0_x-1 shows the boot text. A
    // boot text with a space, an empty one, a longer model name or lower case all fall back to the
    // firmware.
    for (const auto& c : cases) EXPECT_EQ(FirmwareBoxText(c.model, c.boot, "2.1"), c.shown) << c.model << c.boot;
}

// Writes one of the kinds of file a program folder may hold.
enum class FileKind { Text, Foreign, OtherModel, ModelNoDbVersion, Model };

// The database kinds are written for M_ESC, or for OTHER with OtherModel. Only ModelNoDbVersion
// leaves out the database version; Text and Foreign do not use db.
void WriteKind(const TempFolder& dir, const QString& name, FileKind kind)
{
    FixtureDatabase db;
    db.models = {{kind == FileKind::OtherModel ? "OTHER" : "M_ESC", {{"HW_1", FixtureVersions({"1.0"})}}}};
    db.withDbVersion = kind != FileKind::ModelNoDbVersion;
    switch (kind) {
    case FileKind::Text: dir.write(name, "SQLite format 2\nnot really"); break;
    case FileKind::Foreign: ASSERT_TRUE(WriteForeignDatabase(dir.file(name))); break;
    default: ASSERT_TRUE(WriteDeviceDatabase(dir.file(name), db)); break;
    }
}

TEST(DeviceDatabase, ChoiceAmongSeveralFiles)
{
    // The search goes by file name, not by writing order. In the first case it reads a, b, c and
    // d, counts the text file and the foreign database as two skipped errors, and passes OTHER's
    // database without an error. It takes d even though d lacks the version table and never
    // reaches e. Names other than *_settings.db3 are not considered.
    const struct {
        const char* name;
        QList<QPair<QString, FileKind>> files;   // written in this order
        const char* chosen;                      // "" = none
        bool versionTable;
        int skipped;
    } cases[] = {
        {"skips broken files, takes the first naming the model",
         {{"e_settings.db3", FileKind::Model}, {"a_settings.db3", FileKind::Text},
          {"b_settings.db3", FileKind::Foreign}, {"c_settings.db3", FileKind::OtherModel},
          {"d_settings.db3", FileKind::ModelNoDbVersion}},
         "d_settings.db3", false, 2},
        {"first by name", {{"z_settings.db3", FileKind::Model}, {"m_settings.db3", FileKind::Model}},
         "m_settings.db3", true, 0},
        {"other names are not databases",
         {{"a_settings.db3.bak", FileKind::Model}, {"a_settings.db", FileKind::Model},
          {"b_settings.db3", FileKind::OtherModel}},
         "", false, 0},
        {"no database at all", {}, "", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder dir;
        for (const auto& [file, kind] : c.files) WriteKind(dir, file, kind);
        int pumps = 0;
        // Counts calls of the callback; each search that finds a database makes at least one.
        const DatabaseChoice choice = FindDeviceDatabase(dir.path(), "M_ESC", [&pumps] { ++pumps; });
        EXPECT_TRUE(choice.searched);
        EXPECT_EQ(choice.found, *c.chosen != '\0');
        EXPECT_EQ(choice.databasePath, *c.chosen ? dir.file(c.chosen) : QString());
        EXPECT_EQ(choice.hasVersionTable, c.versionTable);
        EXPECT_EQ(choice.errors.size(), c.skipped) << Str(choice.errors);
        EXPECT_GE(pumps, choice.found ? 1 : 0);
    }
}

TEST(DeviceDatabase, EmptyModelSearchesNothing)
{
    TempFolder dir;
    WriteKind(dir, "m_settings.db3", FileKind::Model);
    // An empty model stops the search before any file is read, so searched stays false although
    // the folder holds a matching database.
    const DatabaseChoice choice = FindDeviceDatabase(dir.path(), QByteArray());
    EXPECT_FALSE(choice.searched);
    EXPECT_FALSE(choice.found);
}

} // namespace
