// The sample database and side files shipped beside the executable.
#include "upgrade/devicedatabase.h"
#include "upgrade/sidefiles.h"
#include "upgrade/versionfile.h"

#include "support/sample_resources.h"
#include "support/testsupport.h"

#include <QDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

// The build output folder, set at compile time, where the shipped sample files sit.
const QString kShipped = QStringLiteral(ESCDESK_OUTPUT_DIR);

// Every row of the device tables, as text, to compare two databases by content.
QStringList Dump(const QString& path)
{
    QStringList rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so the handle is closed here
        // too; the single line returned makes the comparison fail and shows the path.
        sqlite3_close_v2(db);
        return {"cannot open " + path};
    }
    const char* queries[] = {
        "select key, title from splash order by key",
        "select key, name, splash_key from controller order by key",
        "select key, version, hex(bootloader), controller_key from software order by key",
        "select name from dbversion",
    };
    for (const char* sql : queries) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
            // A failed prepare adds a marker row and goes on, so a missing table shows up in the
            // diff instead of stopping the dump.
            rows << QString("failed: ") + sql;
            continue;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList cols;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            rows << cols.join('|');
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return rows;
}

TEST(SampleResources, ShippedFilesMatchTheGenerator)
{
    TempFolder fresh;
    QString error;
    // Regenerates every sample file into a fresh folder and compares each one with the shipped
    // copy; databases are compared by row content rather than by their bytes.
    ASSERT_TRUE(WriteSampleResources(fresh.path(), &error)) << error.toStdString();
    for (const QString& name : SampleResourceFiles()) {
        SCOPED_TRACE(name.toStdString());
        const QString shipped = QDir(kShipped).filePath(name);
        ASSERT_TRUE(QFile::exists(shipped));
        if (name.endsWith(".db3"))
            EXPECT_EQ(Dump(shipped), Dump(fresh.file(name)));
        else
            EXPECT_EQ(ReadFileBytes(shipped), ReadFileBytes(fresh.file(name)));
    }
}

TEST(SampleResources, SimulatedDevicesGetTheirFirmwareLists)
{
    const struct {
        const char* model;
        const char* hardware;
        const char* firmware;
        QStringList versions;
        QStringList betaVersions;
    } cases[] = {
        {"TUNECARD", "QXPCardV1.0", "1.0.0", {"1.2.0", "1.1.0", "1.0.0"}, {}},
        {"TUNECARD", "QX325_V1.0", "1.2.0", {"1.3.0", "1.2.0"}, {}},
        {"ROAD_ESC", "DROVANETH_456_V1", "1.2.0", {"1.4.0", "1.3.0", "1.2.1", "1.2.0"}, {"1.4.0"}},
        {"Corvelle_V4", "CV4_60A", "4.1.0", {"4.2.0", "4.1.2", "4.1.0"}, {}},
        {"MARINE_ESC", "MX_120A", "2.0.1", {"2.1.0", "2.0.3", "2.0.1"}, {}},
        {"AERO_UNIT_V2", "AU2_40A", "2.1.0", {"2.3.0BETA", "2.2.0", "2.1.0"}, {}},
        {"Corvelle_V5", "CV5_80A", "5.0.2", {"5.2.0", "5.1.0", "5.0.2"}, {}},
        {"Corvelle_HV_V4", "CVHV4_120A", "4.3.0", {"4.4.0", "4.3.1", "4.3.0"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        // Every model listed must be matched to the sample database, and that database must have a
        // version table.
        const DatabaseChoice choice = FindDeviceDatabase(kShipped, c.model);
        ASSERT_TRUE(choice.found);
        EXPECT_EQ(QFileInfo(choice.databasePath).fileName(), SampleDatabaseName);
        EXPECT_TRUE(choice.hasVersionTable);

        EscInfo device;
        device.model = c.model;
        device.hardware = c.hardware;
        device.firmware = c.firmware;
        const FirmwareList list = SearchFirmwareList(choice.databasePath, device);
        EXPECT_EQ(list.status, FirmwareListStatus::Listed);
        EXPECT_TRUE(list.usableRow);
        // The cases list versions newest first, and the firmware box shows the device's own
        // firmware.
        EXPECT_EQ(list.versions, c.versions);
        EXPECT_EQ(list.betaVersions, c.betaVersions);
        EXPECT_EQ(list.firmwareBoxText, c.firmware);
        // Of these cases, only CVHV4_120A is double hardware.
        EXPECT_EQ(IsDoubleHardware(kShipped, c.hardware), QByteArray(c.hardware) == "CVHV4_120A");
    }
}

TEST(SampleResources, VersionFileGivesTheDatabaseDate)
{
    QString version;
    // Success is an empty error text, and the version written out must be the sample database's
    // version.
    EXPECT_EQ(GetXMLDBVersion(kShipped, &version), "");
    EXPECT_EQ(version, SampleDatabaseVersion);
}

} // namespace
