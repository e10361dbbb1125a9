#include "sample_resources.h"

#include "devicedb_fixture.h"
#include "firmware_fixture.h"

#include <QDir>

#include <algorithm>

namespace {

struct SampleDevice {
    const char* model;
    const char* hardware;
    // Batches of the version INI, oldest batch first; every version is a database row.
    QList<QStringList> batches;
    QStringList betaFlagged = {};
    QString down2 = {};
    QString up1 = {};
    // A release note, asked before that version is programmed: version, English, Chinese.
    QStringList readme = {};
};

// The simulated units: the program card and every controller behind the simulated adapters.
const QList<SampleDevice>& SampleDevices()
{
    static const QList<SampleDevice> devices = {
        {"TUNECARD", "QXPCardV1.0", {{"1.0.0", "1.1.0", "1.2.0"}}, {}, {}},
        // The card that keeps a file library.
        {"TUNECARD", "QX325_V1.0", {{"1.2.0", "1.3.0"}}, {}, {}},
        // 1.2.1 sits in the older batch too: going there takes the interim 1.1.0.
        {"ROAD_ESC", "DROVANETH_456_V1", {{"1.0.0", "1.1.0", "1.2.1"}, {"1.2.0", "1.2.1", "1.3.0", "1.4.0A"}}, {},
         "1.1.0", {}, {"1.4.0A", "1.4.0 needs a fully charged pack while it is programmed.",
                       "1.4.0 升级时请使用充满电的电池。"}},
        // 4.1.2 sits in an older batch with no way down to it: refused.
        {"Corvelle_V4", "CV4_60A", {{"4.1.2"}, {"4.1.0", "4.1.2", "4.2.0"}}, {}, {}},
        {"Corvelle_V3", "CV3_50A", {{"3.0.1", "3.1.0"}}, {}, {}},
        // The newer batch is reached through 2.1.0.
        {"MARINE_ESC", "MX_120A", {{"2.0.1", "2.0.3", "2.1.0"}, {"2.2.0"}}, {}, {}, "2.1.0"},
        {"AERO_UNIT_V2", "AU2_40A", {{"2.1.0", "2.2.0", "2.3.0BETA"}}, {"2.3.0BETA"}, {}},
        {"Corvelle_V5", "CV5_80A", {{"5.0.2", "5.1.0", "5.2.0"}}, {}, {}},
        {"Corvelle_HV_V4", "CVHV4_120A", {{"4.3.0", "4.3.1", "4.4.0"}}, {}, {}},
    };
    return devices;
}

// A real container: an image of three bootloader blocks (1024, 1024, 256
// bytes) that names its version, so a programmed simulated controller
// reports it afterwards.
QByteArray SampleImage(const SampleDevice& /*d*/, const QString& version)
{
    const QByteArray v = version.toUtf8();
    return MakeFirmwareContainer(v, FixtureFirmwareParts(v, SampleDriverSize, SampleFirmwareSize));
}

} // namespace

QStringList SampleResourceFiles()
{
    return {QString::fromLatin1(SampleDatabaseName), QStringLiteral("escdesk_version_control.ini"),
            QStringLiteral("version_control.xml"), QStringLiteral("double.ini"), QStringLiteral("parallel_table.ini")};
}

bool WriteSampleResources(const QString& folder, QString* error)
{
    const QDir dir(folder);
    FixtureDatabase db;
    db.dbVersionName = QString::fromLatin1(SampleDatabaseVersion);
    VersionControlFixture ini;
    for (const SampleDevice& d : SampleDevices()) {
        FixtureHardware hw{QString::fromUtf8(d.hardware), {}};
        // One row per version, oldest first, whichever batches list it.
        QStringList versions;
        for (qsizetype b = 0; b < d.batches.size(); ++b) {
            for (const QString& v : d.batches[b])
                if (!versions.contains(v)) versions << v;
            ini.AddBatch(d.model, d.hardware, d.batches[b], d.betaFlagged, b == 1 ? d.down2 : QString(),
                         b == 0 ? d.up1 : QString());
        }
        std::sort(versions.begin(), versions.end());
        for (const QString& v : versions) hw.firmware.append({v, SampleImage(d, v)});
        if (d.readme.size() == 3) {
            ini.SetReadme(d.model, d.hardware, QStringLiteral("eng"), d.readme[0], d.readme[1]);
            ini.SetReadme(d.model, d.hardware, QStringLiteral("chs"), d.readme[0], d.readme[2]);
        }
        // Hardware variants of one model share its row.
        const QString title = QString::fromUtf8(d.model);
        auto model = std::find_if(db.models.begin(), db.models.end(),
                                  [&](const FixtureModel& m) { return m.title == title; });
        if (model != db.models.end())
            model->hardware.append(hw);
        else
            db.models.append({title, {hw}});
    }
    if (!WriteDeviceDatabase(dir.filePath(SampleDatabaseName), db, error)) return false;
    bool ok = ini.Save(dir.filePath(QStringLiteral("escdesk_version_control.ini")));
    ok = ok && WriteVersionXml(folder, QString::fromLatin1(SampleDatabaseVersion));
    ok = ok && WriteDoubleIni(folder, {QStringLiteral("CVHV4_120A")});
    ok = ok && WriteParallelTable(folder, {{QStringLiteral("CV4_60A"), QStringLiteral("Corvelle V4 60A")},
                                           {QStringLiteral("CV5_80A"), QStringLiteral("Corvelle V5 80A")},
                                           {QStringLiteral("CVHV4_120A"), QStringLiteral("Corvelle HV V4 120A")}});
    if (!ok && error) *error = QStringLiteral("cannot write the side files in %1").arg(folder);
    return ok;
}
