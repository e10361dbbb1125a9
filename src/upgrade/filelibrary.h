#pragma once
// The program card's file library on disk: the files of the Lcd folder as
// the card knows them, read and checked before anything is sent.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class IniFile;

namespace filelibrary {

// The section of config.ini that holds the library version; every other
// section forces the file of its name to be sent again.
inline const char* const CommonSection = "common";

struct LibraryFile {
    QString path;
    QString name;         // the file name without its extension
    QByteArray nameBytes;   // the name as the file query carries it (system code page)
    QByteArray bytes;
};

// The name the card knows a file by: the file name up to its last ".".
QString LibraryName(const QString& path);

// Reads every file in list order. A file the card cannot take (empty,
// unreadable, a record too long for the length field, a name longer than the
// query's name field) stops the reading: the result is the reason, naming
// the file, and `files` is left empty. Nothing larger than a record can
// carry is read into memory.
QString ReadLibraryFiles(const QStringList& paths, std::vector<LibraryFile>* files);

// True when config.ini asks for this file to be sent even when the card has it.
bool IsForced(const IniFile& config, const QString& name);

} // namespace filelibrary
