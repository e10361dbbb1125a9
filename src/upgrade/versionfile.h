#pragma once
// The local version file version_control.xml (installed database version) and
// the texts built from the database version.

#include <QString>

// Reads <any document element>/Database/Version of programFolder +
// "version_control.xml" into *databaseVersion. On any failure *databaseVersion
// keeps its value and the returned text (for the program log) says why; an
// empty result means success.
QString GetXMLDBVersion(const QString& programFolder, QString* databaseVersion);

// A year-month-day version text in month-day-year order: the five characters
// after the first "-", "-", then the first four (2021-05-12 -> 05-12-2021).
// The English window title shows the database version this way too.
QString EnglishDatabaseDate(const QString& databaseVersion);

// Text of lVersion: the language text `Version`, one blank, the database
// version (unchanged in Chinese, month-day-year in English).
QString DatabaseVersionLabel(const QString& caption, const QString& databaseVersion, bool chinese);
