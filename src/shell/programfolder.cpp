/*
 * Returns the side-file folder: the SetProgramFolder override if one is set, else the executable's
 * directory, always with a trailing slash.
 */
#include "programfolder.h"

#include <QCoreApplication>

namespace {
QString g_override;
}

QString ProgramFolder()
{
    QString folder = g_override.isEmpty() ? QCoreApplication::applicationDirPath() : g_override;
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

void SetProgramFolder(const QString& folder) { g_override = folder; }
