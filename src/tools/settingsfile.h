#pragma once
// The settings text file: a readable report of the device and every setting
// with all its choices, followed by one INI section that holds the same
// settings and is the only part an import reads. Both directions work on the
// page controls (through a PageSurface), never on the parameter image.

#include "params/definition.h"
#include "params/pagesurface.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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

// No export of the largest definition (80 items with lists of the longest
// expandable length, laid out at the default width) comes near this size;
// a larger file is not a settings file and is not read.
constexpr qint64 MaxSettingsFileSize = 32 * 1024 * 1024;

// The report lines of one list: entries laid out in columns, the chosen one
// marked "(+)".
QStringList ChoiceLines(const QStringList& entries, int chosen, const ChoiceLayout& layout);

// The section that holds the settings, named as the INI reader reads it.
QString SettingsSectionName(const SettingsFileDevice& device);

// The whole file: UTF-8 without byte-order mark, CR LF after every line.
// Report texts come from surface.LangText.
QByteArray SettingsExportText(const PageSurface& surface, const VERSION& definition,
                              const SettingsFileDevice& device, const ChoiceLayout& layout);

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
        OtherDevice,   // no settings for this device's model, hardware and firmware
        Invalid,       // `key` holds a value the pages cannot take
        TooLarge,      // larger than any settings file
    };
    Status status = Status::Ok;
    QString key;
    std::vector<ImportedValue> values;
};

// Reads and checks the whole section before anything is set: lists must name
// one of their entries (or none, 0), numbers must be readable, curve tables
// must be hex text of exactly the table's length. Keys of items that have no
// controls on the current pages are not read.
SettingsImport ReadSettingsImport(const QByteArray& file, const PageSurface& surface, const VERSION& definition,
                                  const SettingsFileDevice& device);

// Sets the values through the controls' own setters, so each control keeps to
// its range and the item handlers run as for a change made on the page.
void ApplySettingsImport(PageSurface& surface, const SettingsImport& import);
