/*
 * Decides how a firmware update may proceed, using a per-device section of an INI file, and builds
 * the texts shown to the user. Decide reads the section's batch count and looks up the batch of
 * the device firmware and of the target with FindVersionBatch. If the batches are equal, it
 * programs the target directly. If they differ, it looks for an up<n> or down<n> key that names an
 * interim version; with no such key, it refuses. TargetFromListText turns a list entry into the
 * version to program. Both message builders drop the hidden beta mark from the reported firmware.
 * IsTransportFailure sorts a programming result by exact string match.
 */
#include "upgrade/versionpath.h"

#include "shell/inifile.h"
#include "upgrade/devicedatabase.h"

namespace versionpath {

QString TargetFromListText(const QString& listText, const QStringList& betaVersions)
{
    QString target = listText;
    // A listed beta version whose text shows no beta marker gets its "A" back, e.g. "1.2" becomes
    // "1.2A". Entries that contain "Beta" or "BETA" are left as they are.
    if (betaVersions.contains(target) && !target.contains(QLatin1String("Beta")) &&
        !target.contains(QLatin1String("BETA")))
        target += QLatin1Char('A');
    const qsizetype beta = target.indexOf(QLatin1String("(Beta)"));
    // The cut keeps the text before the blank that precedes the flag: "1.3 (Beta)" has the flag at
    // 4, so left(3) gives "1.3". The max with 0 makes an entry that starts with "(Beta)" an empty
    // string instead of passing a negative length.
    if (beta >= 0) target = target.left(std::max<qsizetype>(beta - 1, 0));
    return target;
}

QString RefusalText(const QString& deviceFirmware, const QString& target)
{
    return QStringLiteral("The current version (") + WithoutHiddenBetaMark(deviceFirmware) +
           QStringLiteral(") can not be updated to the version (") + target + QStringLiteral(")!");
}

QString InterimQuestionText(const QString& deviceFirmware, const QString& target)
{
    return QStringLiteral("The current version (") + WithoutHiddenBetaMark(deviceFirmware) +
           QStringLiteral(") can not be  updated to the version (") + target +
           QStringLiteral(") directly, do you want to update it to the interim version?");
}

Decision Decide(const IniFile& ini, const QString& section, const QString& deviceFirmware, const QString& target)
{
    // Built once and returned by every branch that rejects the update.
    const Decision refused{Action::Refuse, QString(), RefusalText(deviceFirmware, target)};
    // A section with no batch key, or a zero or negative count, refuses every update.
    if (ini.ReadInteger(section, QStringLiteral("batch"), 0) <= 0) return refused;
    const int current = FindVersionBatch(ini, section, deviceFirmware);
    const int wanted = FindVersionBatch(ini, section, target);
    // A batch of 0 for either version counts as not listed and refuses.
    if (current == 0 || wanted == 0) return refused;
    if (current == wanted) return {Action::Program, target, QString()};
    // The key carries the current batch number and the direction: current 2 with wanted 3 reads
    // "up2", and wanted 1 reads "down2".
    const QString key = (wanted < current ? QStringLiteral("down%1") : QStringLiteral("up%1")).arg(current);
    const QString interim = ini.ReadString(section, key, QString());
    if (interim.isEmpty()) return refused;
    // The returned version is the interim one, but the question text names the original target.
    return {Action::AskInterim, interim, InterimQuestionText(deviceFirmware, target)};
}

bool IsTransportFailure(const QString& result)
{
    // Matching is on the whole string: a result of exactly "Error." counts, but a longer text that
    // merely contains it does not.
    static const QStringList transport = {
        QStringLiteral("USB Error"),        QStringLiteral("ESC Error."),        QStringLiteral("Connect Error."),
        QStringLiteral("Return Error."),    QStringLiteral("Communicate Error."), QStringLiteral("Max Fail Error."),
        QStringLiteral("CRC Write Error."), QStringLiteral("CRC Read Error."),   QStringLiteral("Error."),
    };
    return transport.contains(result);
}

} // namespace versionpath
