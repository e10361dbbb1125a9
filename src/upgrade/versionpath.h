#pragma once
// The version-path rules of the companion version INI: whether a chosen
// firmware version may be programmed over the device's current one directly,
// only through an interim version, or not at all. GUI-free.

#include <QString>
#include <QStringList>

class IniFile;

namespace versionpath {

enum class Action {
    Program,      // program `version` now
    AskInterim,   // ask `text`; Yes programs `version` (the interim version), No cancels
    Refuse,       // show `text`, send nothing
};

struct Decision {
    Action action = Action::Refuse;
    QString version;
    QString text;
};

// The version to program for a list entry: a hidden beta gets its "A" back,
// a " (Beta)" flag is cut off before its blank.
QString TargetFromListText(const QString& listText, const QStringList& betaVersions);

// Judges the path from the device firmware (as reported, trailing "A"
// included) to the target version in the device's section.
Decision Decide(const IniFile& ini, const QString& section, const QString& deviceFirmware, const QString& target);

QString RefusalText(const QString& deviceFirmware, const QString& target);
QString InterimQuestionText(const QString& deviceFirmware, const QString& target);

// Programming results that come from talking to the device (worth another
// attempt once it answers again), as opposed to a missing or broken image.
bool IsTransportFailure(const QString& result);

} // namespace versionpath
