#pragma once
// The folder of the executable, where the side files live (lang.ini,
// config.dat, help/, the device databases). Always ends with a slash.

#include <QString>

QString ProgramFolder();
// Points the program at another folder of side files (tests use a fixture folder).
void SetProgramFolder(const QString& folder);
