#pragma once
// Choice of the device database (*_settings.db3 beside the executable) and the
// firmware version list a device may be programmed with. GUI-free: the main
// window passes its folder and device texts in and sets its controls from the
// results. Nothing here throws; failures come back as texts for the program log.

#include "devlink/escinfo.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class IniFile;

// Runs pending window events; called while a search walks files and rows.
using MessagePump = std::function<void()>;

namespace devicedb {

inline constexpr char ModelTestSql[] = "select * from splash where title=?";
inline constexpr char VersionLabelSql[] = "select a.name, 'ok' as value from dbversion a";
inline constexpr char FirmwareListSql[] =
    "select a.key, a.version from software a left join controller b on a.controller_key=b.key "
    "left join splash c on b.splash_key=c.key where b.name=? and c.title=? order by a.key desc";
inline constexpr char FirmwareImageSql[] =
    "select a.version, a.bootloader from software a left join controller b on a.controller_key=b.key "
    "left join splash c on b.splash_key=c.key where b.name=? and c.title=? and a.version=? "
    "order by a.key desc";

inline constexpr char DatabasePattern[] = "*_settings.db3";

} // namespace devicedb

struct DatabaseChoice {
    // False when the model text is empty: nothing was looked at, and the
    // window leaves lVersion and m_databasePath as they are.
    bool searched = false;
    // A database names the model; databasePath is then its full path and
    // becomes m_databasePath. Otherwise m_databasePath keeps its old value.
    bool found = false;
    QString databasePath;
    // The chosen database has the dbversion table: lVersion shows the
    // DatabaseVersionLabel. When searched but not, lVersion is emptied.
    bool hasVersionTable = false;
    // Files skipped (unreadable or not a device database) and other failures.
    QStringList errors;
};

// The database whose splash table names `model`. Files are tried in order of
// their names; one that cannot be read as a device database is skipped.
DatabaseChoice FindDeviceDatabase(const QString& programFolder, const QByteArray& model,
                                  const MessagePump& pump = {});

enum class FirmwareListStatus {
    // The database could not be opened: the window changes nothing.
    OpenFailed,
    // No database chosen yet, or the list query failed: the window only sets
    // the controller, hardware and firmware texts (when model, hardware and
    // firmware are all non-empty), with no list, page switch or indicator change.
    QueryFailed,
    // The list was read: the window sets texts, page, list, indicators, buttons.
    Listed,
};

struct FirmwareList {
    FirmwareListStatus status = FirmwareListStatus::OpenFailed;
    // A row with a usable version exists for this device (lights Circle1,
    // enables the device text boxes).
    bool usableRow = false;
    // Versions to offer, newest first, trailing "A" of hidden betas removed.
    QStringList versions;
    // The shortened texts of versions whose trailing "A" was hidden (m_betaVersions).
    QStringList betaVersions;
    // The device firmware as shown: " (Beta)" appended when its batch flags it,
    // a trailing "A" dropped unless the text holds "BETA".
    QString displayedFirmware;
    // Text of eFirmware (tbFirmware in adapter mode): the boot text for the
    // one model that shows it, else displayedFirmware.
    QString firmwareBoxText;
    // The batch of the companion INI that lists the device firmware; 0 for none.
    int deviceBatch = 0;
    QStringList errors;
};

// Fills the version list for the device from the database at databasePath
// (an empty path means no database has been chosen).
FirmwareList SearchFirmwareList(const QString& databasePath, const EscInfo& device,
                                const MessagePump& pump = {});

// The companion version INI of a database: the last twelve characters of the
// path ("settings.db3") replaced by "version_control.ini".
QString CompanionIniPath(const QString& databasePath);
// The companion INI's section of a device: model, one blank, hardware.
QString VersionSectionName(const QString& model, const QString& hardware);
// Lowest batch N (1..batch) whose version list holds `version` exactly; 0 for
// none and for an empty text. The search walks the entries the section holds,
// whatever its "batch=" and "versionnum<N>=" announce.
int FindVersionBatch(const IniFile& ini, const QString& section, const QString& version);

// The firmware texts shown without a trailing "A", unless they hold "BETA".
QString WithoutHiddenBetaMark(const QString& firmware);
// The firmware box shows the boot text instead of the firmware for this model.
inline constexpr char BootTextModel[] = "ZT_FOC_ESC_V5";
QString FirmwareBoxText(const QByteArray& model, const QByteArray& boot, const QString& displayedFirmware);
