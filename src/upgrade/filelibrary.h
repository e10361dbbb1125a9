#pragma once
// The program card's file library on disk: the files of the Lcd folder as
// the card knows them, read and checked before anything is sent.

#include "shell/inifile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace filelibrary {

// The section of config.ini that holds the library version; every other
// section forces the file of its name to be sent again.
inline const char* const CommonSection = "common";
inline const char* const ConfigFileName = "config.ini";
// The card keeps the library version in 16 bytes.
constexpr int MaxVersionBytes = 16;

struct LibraryFile {
    QString path;
    QString name;         // the file name without its extension
    QByteArray nameBytes;   // the name as the file query carries it (system code page)
    QByteArray bytes;
};

// Why an entry of the Lcd folder is not sent: it is not one of the
// library's own files, or the card could not tell it from another.
enum class SkipReason {
    OutsideFolder,   // a link that leads outside the folder
    NotRegular,      // a FIFO, socket, device, folder, or a link that leads nowhere
    Unholdable,      // a name the card cannot hold: empty (".ini"), longer than the
                     // query's name field, or ending in a blank the query pads with
};
struct SkippedEntry {
    QString fileName;
    SkipReason reason;
};

// The name the card knows a file by: the file name up to its last ".".
QString LibraryName(const QString& path);

// The *.ini entries of `folder` in name order that are the library's own:
// regular files inside it (a link is followed only while it stays inside)
// whose names the card can hold. The others go to `skipped`. Nothing is
// opened, so a FIFO cannot block the listing.
QStringList ListLibraryFiles(const QString& folder, std::vector<SkippedEntry>* skipped);

// Reads the listed files in list order, each judged again as it is read
// (an entry may have changed since the listing): one that is no longer the
// library's own is left out and goes to `skipped`. A file the card cannot
// take (empty, unreadable, a record too long for the length field) stops
// the reading: the result is the reason, naming the file, and `files` is
// left empty. Nothing larger than a record can carry is read into memory.
QString ReadLibraryFiles(const QString& folder, const QStringList& paths, std::vector<LibraryFile>* files,
                         std::vector<SkippedEntry>* skipped);

// config.ini of the library folder, read before anything else: a regular
// file inside the folder, never read past what a library file may hold
// (it goes to the card as one). `refusal` names why it was not read, "" when
// it was.
struct Config {
    IniFile ini;
    QString refusal;
};
Config ReadConfig(const QString& folder);

// The available library version as the card holds it: at most 16 bytes of
// UTF-8, cut at a character boundary, without blanks at either end (the
// card's version is read back trimmed).
QByteArray CardVersionText(const QString& version);
// The version of `common` in config.ini, as the card will hold it.
QString AvailableVersion(const IniFile& config);

// True when config.ini asks for this file to be sent even when the card has it.
bool IsForced(const IniFile& config, const QString& name);

} // namespace filelibrary
