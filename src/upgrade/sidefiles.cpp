/*
 * Reads two ini files from the program folder and tests boot text for plain characters.
 * MapDeviceName and IsDoubleHardware load their file on every call with exact-case names, and fall
 * back to the default name or false on any exception. MapDeviceName logs each mapping it returns.
 */
#include "sidefiles.h"

#include "shell/inifile.h"
#include "shell/logger.h"

#include <QDir>

QString MapDeviceName(const QString& programFolder, const QString& oldName, const QString& defaultName)
{
    QString result = defaultName;
    try {
        const IniFile table = IniFile::Load(QDir(programFolder).filePath(QStringLiteral("parallel_table.ini")),
                                            IniFile::Names::ExactCase);
        // A missing section or key gives defaultName. For example, oldName "X1" with no [X1]
        // section returns the model passed in.
        result = table.ReadString(oldName, QStringLiteral("name"), defaultName);
    } catch (...) {
        result = defaultName;
    }
    LOGLINE(QStringLiteral("Old:") + oldName + QStringLiteral("  New:") + result);
    return result;
}

bool IsDoubleHardware(const QString& programFolder, const QByteArray& hardware)
{
    try {
        // Exact names, so sections differing only in case stay apart.
        const IniFile list =
            IniFile::Load(QDir(programFolder).filePath(QStringLiteral("double.ini")), IniFile::Names::ExactCase);
        const QString name = QString::fromLocal8Bit(hardware);
        const QStringList sections = list.Sections();
        // The comparison is exact, so a section named "qx325" does not match hardware "QX325".
        for (const QString& s : sections)
            if (s == name) return true;
    } catch (...) {
    }
    return false;
}

bool HasOddCharacters(const QByteArray& boot)
{
    for (const char ch : boot) {
        // Casting to unsigned char makes bytes above 127 count as odd characters. An empty text
        // returns false.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           c == '-' || c == '.' || c == '_';
        if (!plain) return true;
    }
    return false;
}
