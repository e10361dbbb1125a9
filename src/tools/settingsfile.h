#pragma once
// The settings text file: a readable report of the device and every setting
// with all its choices, followed by one INI section that holds the same
// settings and is the only part an import reads. Both directions work on the
// page controls (through a PageSurface), never on the parameter image.

#include "params/definition.h"
#include "params/pagesurface.h"
#include "shell/inifile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The device the file belongs to: its section is named after these texts.
struct SettingsFileDevice {
    QString model;
    QString hardware;
    QString firmware;
};

// The report's choice-list layout (lang.ini options colwidth and colnumber).
struct ChoiceLayout {
    int columnWidth = 30;   // in bytes of UTF-8 text
    int columns = 3;
};

// Exports of the shipped definitions take a few kilobytes; this leaves room
// for a definition with hundreds of long lists, and is read and parsed in a
// fraction of a second. An export never writes more than an import reads.
constexpr qint64 MaxSettingsFileSize = 1024 * 1024;

// The mode name field of the device holds this many bytes of UTF-8.
constexpr int ModeNameBytes = 15;

// The report lines of one list: entries laid out in columns, the chosen one
// marked "(+)".
QStringList ChoiceLines(const QStringList& entries, int chosen, const ChoiceLayout& layout);

// The section that holds the settings, named as the INI reader reads it.
QString SettingsSectionName(const SettingsFileDevice& device);

// The whole file: UTF-8 without byte-order mark, CR LF after every line.
// Report texts come from surface.LangText. A line break inside a text (a
// device text, the mode name) is written as a blank, so every entry stays on
// its line and the file reads back on the same device.
QByteArray SettingsExportText(const PageSurface& surface, const VERSION& definition,
                              const SettingsFileDevice& device, const ChoiceLayout& layout);

// The file's section for one device, read as a whole before anything is set.
struct SettingsSection {
    enum class Status {
        Ok,
        TooLarge,      // larger than any settings file
        OtherDevice,   // no settings for this device's model, hardware and firmware
        NotText,       // the section is not UTF-8 text
    };
    Status status = Status::Ok;
    IniFile ini;
    QString name;   // the section
};

SettingsSection ReadSettingsSection(const QByteArray& file, const SettingsFileDevice& device);

// The pages must be in the settings mode the file was written in before its
// values are checked and set: the settings-mode list and the entry the file
// chooses, when that is not the entry chosen now.
struct SettingsModeChoice {
    QString combo;
    int index = -1;
};
std::optional<SettingsModeChoice> FileSettingsMode(const SettingsSection& section, const PageSurface& surface,
                                                   const VERSION& definition);

// One value an import sets, in the order it is set.
struct ImportedValue {
    enum Kind { Text, ComboIndex, TrackValue, SpinValue } kind = Text;
    QString control;
    int index = -1;        // ComboIndex: the entry to choose, -1 for none
    double number = 0;     // TrackValue, SpinValue
    QString text;          // Text
};

struct SettingsImport {
    enum class Status {
        Ok,
        TooLarge,
        OtherDevice,
        NotText,
        Missing,       // keys the pages need are not in the section (`missing`)
        Invalid,       // `key` holds a value of the wrong kind or a list entry the list lacks
        OutOfRange,    // `key` holds a number the control cannot take exactly
    };
    Status status = Status::Ok;
    QString key;                // Invalid, OutOfRange: the key
    QString item;               // its item's caption on the pages (empty for `name`)
    QString text;               // OutOfRange: the value as written
    double minimum = 0;         // OutOfRange: what the control takes
    double maximum = 0;
    double step = 0;
    QStringList missing;        // Missing: the keys, in the order of the file
    QStringList missingItems;   // their items' captions
    std::vector<ImportedValue> values;
};

// Checks the whole section against the pages shown now: every item with a
// control needs its key; lists take an entry they have (or none, 0); track
// bars a value of their range on one of their positions (as the export
// writes it, with one decimal); spin boxes a value of their range with no
// more decimals than they show; curve tables hex text of exactly the table's
// length. A long mode name is cut at a character boundary to what the device
// keeps. Items without controls on the pages (hidden in the current settings
// mode) are not read.
SettingsImport CheckSettingsImport(const SettingsSection& section, const PageSurface& surface,
                                   const VERSION& definition);

// Both steps above at once, for pages already in the file's settings mode.
SettingsImport ReadSettingsImport(const QByteArray& file, const PageSurface& surface, const VERSION& definition,
                                  const SettingsFileDevice& device);

// Sets the values through the controls' own setters, so the item handlers
// run as for a change made on the page.
void ApplySettingsImport(PageSurface& surface, const SettingsImport& import);
