/*
 * Works out which device database beside the program knows a device model, then reads from it the
 * firmware versions the device may be offered, using a companion INI to decide which versions are
 * listed and which are betas. FindDeviceDatabase opens each matching SQLite file read-only in name
 * order and stops at the first whose splash table holds the model. SearchFirmwareList then queries
 * that database's software rows for the model and hardware, finds the batch of the companion INI
 * that lists the device firmware, and ReadRows keeps only the rows that batch lists. Both
 * functions run the message pump as they go, turn exceptions into error texts, and hand results
 * back as plain structs.
 */
#include "devicedatabase.h"

#include "sidefiles.h"
#include "sqlitedb.h"

#include "shell/inifile.h"
#include "shell/logger.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// Device texts arrive in the system code page; the databases and INI files hold UTF-8.
QString DeviceText(const QByteArray& bytes)
{
    return QString::fromLocal8Bit(bytes);
}

QString Skipped(const QString& path, const QString& reason)
{
    return QStringLiteral("Skipped device database %1: %2").arg(path, reason);
}

} // namespace

QString CompanionIniPath(const QString& databasePath)
{
    // Example: "C:/prog/esc_settings.db3" loses its last twelve characters and becomes
    // "C:/prog/esc_version_control.ini"; qMax makes a path shorter than twelve characters yield
    // just "version_control.ini".
    static const int kSuffixLength = 12;   // "settings.db3"
    return databasePath.left(qMax<qsizetype>(0, databasePath.size() - kSuffixLength)) +
           QStringLiteral("version_control.ini");
}

QString VersionSectionName(const QString& model, const QString& hardware)
{
    return model + QLatin1Char(' ') + hardware;
}

namespace {

// The two numbers taken from one key such as "version2_5".
struct NumberedKey {
    int batch = 0;
    int entry = 0;
};

// The numbers of the keys "<prefix><batch>_<entry>" that a section holds,
// written as the lookups write them (no sign, no leading zero). A damaged
// count ("batch=2000000000") then costs no more than the entries that exist.
std::vector<NumberedKey> NumberedKeys(const IniFile& ini, const QString& section, QStringView prefix)
{
    // Both numbers must start with 1 to 9, so "version0_1" and "version01_2" are never read. The
    // prefix is compared with the case-folded key, so callers pass it in lower case. "versionnum1"
    // starts with "version" but its rest, "num1", fails the pattern.
    static const QRegularExpression numbers(QStringLiteral("^([1-9][0-9]*)_([1-9][0-9]*)$"));
    std::vector<NumberedKey> out;
    for (const QString& key : ini.Keys(section)) {
        const QString folded = key.toCaseFolded();
        if (!folded.startsWith(prefix)) continue;
        const QRegularExpressionMatch m = numbers.match(QStringView(folded).mid(prefix.size()));
        if (!m.hasMatch()) continue;
        bool batchOk = false;
        bool entryOk = false;
        // toInt fails on a number too large for an int, and that key is dropped.
        const NumberedKey k{m.captured(1).toInt(&batchOk), m.captured(2).toInt(&entryOk)};
        if (batchOk && entryOk) out.push_back(k);
    }
    return out;
}

QString VersionKey(int batch, int entry) { return QStringLiteral("version%1_%2").arg(batch).arg(entry); }
QString BetaKey(int batch, int entry) { return QStringLiteral("verBeta%1_%2").arg(batch).arg(entry); }
int BatchLength(const IniFile& ini, const QString& section, int batch)
{
    // A missing "versionnum<N>=" reads as 0, so that batch has no entries at all.
    return ini.ReadInteger(section, QStringLiteral("versionnum%1").arg(batch), 0);
}

// The entry numbers of a batch that the section lists a version or a beta
// flag for, ascending, up to the batch's length. Numbers without either key
// would read as empty, unflagged entries, which match no version.
std::vector<int> BatchEntries(const IniFile& ini, const QString& section, int batch)
{
    const int length = BatchLength(ini, section, batch);
    std::vector<int> entries;
    // Example: versionnum2=3 with keys version2_1, verbeta2_3 and version2_3 gives entries [1, 3];
    // entry 2 is absent, and a key numbered 2_4 lies past the length.
    for (const QStringView prefix : {u"version", u"verbeta"})
        for (const NumberedKey& k : NumberedKeys(ini, section, prefix))
            if (k.batch == batch && k.entry <= length) entries.push_back(k.entry);
    std::sort(entries.begin(), entries.end());
    // An entry that has both a version and a beta key appears once.
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

} // namespace

int FindVersionBatch(const IniFile& ini, const QString& section, const QString& version)
{
    // Returns before scanning, so an empty firmware text never matches an entry that reads as
    // empty.
    if (version.isEmpty()) return 0;
    const int batches = ini.ReadInteger(section, QStringLiteral("batch"), 0);
    int found = 0;
    for (const NumberedKey& k : NumberedKeys(ini, section, u"version")) {
        // Keeps the lowest batch. Example: a match in batch 3 and then one in batch 1 leaves found
        // at 1; a later batch-2 key is skipped because 2 >= 1.
        if (k.batch > batches || (found > 0 && k.batch >= found)) continue;
        if (k.entry > BatchLength(ini, section, k.batch)) continue;
        if (ini.ReadString(section, VersionKey(k.batch, k.entry), QString()) == version) found = k.batch;
    }
    return found;
}

QString WithoutHiddenBetaMark(const QString& firmware)
{
    // "1.2A" becomes "1.2", while "1.2BETAA" is kept. Unlike the check in ReadRows, only the
    // upper-case "BETA" keeps the mark here.
    if (firmware.endsWith(QLatin1Char('A')) && !firmware.contains(QLatin1String("BETA")))
        return firmware.chopped(1);
    return firmware;
}

QString FirmwareBoxText(const QByteArray& model, const QByteArray& boot, const QString& displayedFirmware)
{
    if (model == BootTextModel && !boot.isEmpty() && !HasOddCharacters(boot)) return DeviceText(boot);
    return displayedFirmware;
}

DatabaseChoice FindDeviceDatabase(const QString& programFolder, const QByteArray& model, const MessagePump& pump)
{
    DatabaseChoice choice;
    // With an empty model, searched stays false and no file is opened.
    if (model.isEmpty()) return choice;
    choice.searched = true;
    try {
        const QDir dir(programFolder);
        // By name, so that of two databases naming the same model the choice never changes.
        const QStringList names =
            dir.entryList({QString::fromLatin1(devicedb::DatabasePattern)},
                          QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive, QDir::Name);
        const QByteArray modelUtf8 = DeviceText(model).toUtf8();
        for (const QString& name : names) {
            if (pump) pump();
            // Absolute, so SQLite never takes a file name for a URI.
            const QString path = QFileInfo(dir.filePath(name)).absoluteFilePath();
            QString error;
            SqliteDatabase db;
            if (!db.OpenReadOnly(path, &error)) {
                choice.errors << Skipped(path, error);
                continue;
            }
            SqliteStatement test;
            // The model is bound as UTF-8 because the database holds UTF-8 text.
            if (!test.Prepare(db, devicedb::ModelTestSql, &error) || !test.BindText(1, modelUtf8, &error)) {
                choice.errors << Skipped(path, error);
                continue;
            }
            const SqliteStatement::StepResult step = test.Step(&error);
            if (step == SqliteStatement::StepResult::Error) {
                choice.errors << Skipped(path, error);
                continue;
            }
            test.Finalize();
            // Done without a row means this database does not name the model; the loop moves on
            // without logging an error.
            if (step == SqliteStatement::StepResult::Done) continue;

            choice.found = true;
            choice.databasePath = path;
            // Only whether the table exists matters; its rows are never read.
            SqliteStatement label;
            // A successful prepare is enough to show that the dbversion table exists; its error
            // text is discarded.
            choice.hasVersionTable = label.Prepare(db, devicedb::VersionLabelSql, nullptr);
            label.Finalize();
            // The first match ends the search, so errors only describe files tried before it.
            break;
        }
    } catch (const std::exception& e) {
        choice.errors << QStringLiteral("Device database search failed: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        choice.errors << QStringLiteral("Device database search failed.");
    }
    LOGLINE(QStringLiteral("关闭数据库"));
    return choice;
}

namespace {

void ReadRows(SqliteStatement& query, const IniFile& ini, const QString& section, const QString& firmware,
              const MessagePump& pump, FirmwareList& out)
{
    // Only the device's own batch can list a version or flag the firmware as beta.
    const int n = out.deviceBatch;
    QStringList entries;
    QList<bool> betaFlags;
    // With no device batch (0), nothing is listed and no beta flag is read, though rows can still
    // set usableRow.
    for (const int j : n > 0 ? BatchEntries(ini, section, n) : std::vector<int>()) {
        entries << ini.ReadString(section, VersionKey(n, j), QString());
        betaFlags << ini.ReadBool(section, BetaKey(n, j), false);
    }

    QString error;
    for (;;) {
        const SqliteStatement::StepResult step = query.Step(&error);
        if (step == SqliteStatement::StepResult::Done) break;
        if (step == SqliteStatement::StepResult::Error) {
            out.errors << QStringLiteral("Reading the firmware list failed: %1").arg(error);
            break;
        }
        if (pump) pump();
        // Column 1 is the version text selected by FirmwareListSql; column 0 is the row key.
        const QString version = QString::fromUtf8(query.ColumnText(1));
        // "@" and "$" mark versions withdrawn from the list.
        if (version.isEmpty() || version.endsWith(QLatin1Char('@')) || version.endsWith(QLatin1Char('$')))
            continue;
        out.usableRow = true;
        for (qsizetype j = 0; j < entries.size(); ++j) {
            if (entries[j] == version) {
                // Example: the listed version "2.1A" adds "2.1" to both betaVersions and versions;
                // "2.1BetaA" is offered unchanged.
                if (version.endsWith(QLatin1Char('A')) && !version.contains(QLatin1String("Beta")) &&
                    !version.contains(QLatin1String("BETA"))) {
                    // A trailing "A" marks a beta that is listed without its mark.
                    out.betaVersions << version.chopped(1);
                    out.versions << version.chopped(1);
                } else {
                    out.versions << version;
                }
            }
            // Runs once for each usable row, so with no usable row the firmware is never marked as
            // a beta. Example: a flagged "1.0A" is shown as "1.0 (Beta)".
            if (entries[j] == firmware && betaFlags[j])
                out.displayedFirmware = WithoutHiddenBetaMark(firmware) + QStringLiteral(" (Beta)");
        }
    }
}

} // namespace

FirmwareList SearchFirmwareList(const QString& databasePath, const EscInfo& device, const MessagePump& pump)
{
    LOGLINE(QStringLiteral("搜索固件列表开始"));
    FirmwareList out;
    const QString model = DeviceText(device.model);
    const QString hardware = DeviceText(device.hardware);
    const QString firmware = DeviceText(device.firmware);
    // Set before the try block, so the device text is shown even when the database cannot be
    // opened.
    out.displayedFirmware = firmware;
    SqliteDatabase db;
    // Declared outside the try block so that Finalize and Close below run on every path, including
    // after an exception.
    SqliteStatement query;
    try {
        if (pump) pump();
        QString error;
        if (databasePath.isEmpty()) {
            // No database chosen yet: nothing to query.
            out.status = FirmwareListStatus::QueryFailed;
        } else if (!db.OpenReadOnly(databasePath, &error)) {
            out.status = FirmwareListStatus::OpenFailed;
            out.errors << QStringLiteral("Cannot open device database %1: %2").arg(databasePath, error);
        } else if (!query.Prepare(db, devicedb::FirmwareListSql, &error) ||
                   !query.BindText(1, hardware.toUtf8(), &error) || !query.BindText(2, model.toUtf8(), &error)) {
            out.status = FirmwareListStatus::QueryFailed;
            out.errors << QStringLiteral("Firmware list query failed on %1: %2").arg(databasePath, error);
        } else {
            out.status = FirmwareListStatus::Listed;
            // A missing companion file reads as empty: no batch, so no versions.
            const IniFile ini = IniFile::Load(CompanionIniPath(databasePath));
            const QString section = VersionSectionName(model, hardware);
            // Must be computed before ReadRows, which takes the batch from out.deviceBatch.
            out.deviceBatch = FindVersionBatch(ini, section, firmware);
            ReadRows(query, ini, section, firmware, pump, out);
        }
        // Runs for every status that did not throw, so even an open failure drops a trailing "A".
        // "1.0 (Beta)" passes unchanged because it does not end in "A".
        out.displayedFirmware = WithoutHiddenBetaMark(out.displayedFirmware);
        out.firmwareBoxText = FirmwareBoxText(device.model, device.boot, out.displayedFirmware);
    } catch (const std::exception& e) {
        out.errors << QStringLiteral("Firmware list search failed: %1").arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        out.errors << QStringLiteral("Firmware list search failed.");
    }
    LOGLINE(QStringLiteral("关闭数据库"));
    // The statement is finalized before the database is closed.
    query.Finalize();
    db.Close();
    LOGLINE(QStringLiteral("搜索固件列表结束"));
    return out;
}
