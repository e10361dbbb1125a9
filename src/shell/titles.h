#pragma once
// The pure rules behind the main window's title, the offline model list and
// the head-speed calculator's start values, all read from lang.ini.

#include "inifile.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// The window caption: the language's title text, the program version and the
// database version (in English as month-day-year with "(MM-DD-YY)").
QString WindowTitle(bool chinese, const IniFile& lang, const QString& softwareVersion,
                    const QString& databaseVersion);

// A `demo` text as a boolean: a number is true unless it is zero, "true" and
// "false" in any letter case are themselves; anything else fails.
bool ConvertDemoBool(const QString& text, bool* value);

// One entry of the offline model menu `Version1`.
struct OfflineModelItem {
    QString caption;   // `name` of the section, default the section name
    QString hint;      // the section name as listed; names the definition to load
    int tag = 0;       // 3 for the first item made, then 4, 5, ...
    bool visible = false;
};

struct OfflineModelList {
    std::vector<OfflineModelItem> items;
    // Sections whose `demo` is missing or not a boolean text: their items are
    // made hidden, and the list goes on with the next section.
    QStringList unreadableDemo;
};

// One item per device section, in file order; the options section "common"
// (spelled exactly so) is skipped and uses no tag.
OfflineModelList BuildOfflineModelList(const IniFile& lang, const QStringList& sections);

constexpr int CalculatorStartValueCount = 19;
// The texts `cacl1`..`cacl19` of section common with their defaults; element
// i belongs to calcTextBox<i+1> (for 16 and 17 their value part).
std::array<QString, CalculatorStartValueCount> CalculatorStartValues(const IniFile& lang);
