#pragma once
// Small side files beside the executable: the display-name table
// parallel_table.ini, the double-hardware list double.ini, and the boot-text test.

#include <QByteArray>
#include <QString>

// The `name` key of section oldName in parallel_table.ini (names match with
// regard to letter case), or defaultName. Logs "Old:<old>  New:<result>".
QString MapDeviceName(const QString& programFolder, const QString& oldName, const QString& defaultName);

// True when double.ini has a section spelled exactly like the hardware text.
bool IsDoubleHardware(const QString& programFolder, const QByteArray& hardware);

// True when the boot text holds a byte other than 0-9, a-z, A-Z, "-", "." and
// "_"; false for an empty text.
bool HasOddCharacters(const QByteArray& boot);
