#pragma once
// The device definition records read from a lang.ini device section, and the
// loader that fills them. The loader is a pure function over an IniFile so
// the worker thread can run it with its own hold on the file.

#include "devlink/escinfo.h"
#include "shell/inifile.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>
#include <cstdint>

// Mode selector of the first page.
struct SITE {
    bool enabled = false;
    QString cvalue;   // Chinese mode list (value-list syntax)
    QString evalue;   // English mode list
    QString link;     // stored only
    QString chelp;
    QString ehelp;
};

// One parameter page.
struct TAB {
    QString cname;
    QString cdetail;
    QString ename;
    QString edetail;
    QString icon;
    QString group;    // item indices counted from 0, "," separated; "-" opens a group box
};

// One parameter item.
struct ITEM {
    QString chelp;
    QString cname;
    QString cvalue;
    QString ehelp;
    QString ename;
    QString evalue;
    QString min;
    QString max;
    QString link;
    QString locklink;
    QString minlink;
    QString maxlink;
    QString cunit;
    QString eunit;
    QString cunit1;
    QString eunit1;
    QString cunit2;
    QString eunit2;
    QString mincustom;
    QString maxcustom;
    QString cdetail;
    QString edetail;
    int32_t mode = 0;
    int32_t maxnode = 0;
    QString reserved;
    bool advanced = false;
};

// Capacity of the records.
constexpr int TabRecords = 6;
constexpr int ItemRecords = 80;

struct VERSION {
    int32_t tabCount = 0;
    int32_t itemCount = 0;
    int32_t maxItems = 0;
    int32_t addon = 0;
    int32_t maxValue = 0;
    SITE site;
    std::array<TAB, TabRecords> tabs;
    std::array<ITEM, ItemRecords> items;
};

using DefinitionSections = std::array<QString, 4>;

// The four candidate sections for a device (empty argument case): the full
// texts, the longest firmware prefix, the longest hardware prefix, the model.
// Candidates that name no section are empty.
DefinitionSections ChooseDefinitionSections(const IniFile& ini, const QByteArray& model,
                                            const QByteArray& hardware, const QByteArray& firmware);

// Readers over the first non-empty candidate (which alone is consulted).
QString ReadDefString(const IniFile& ini, const DefinitionSections& sections, const QString& key,
                      const QString& def);
int ReadDefInteger(const IniFile& ini, const DefinitionSections& sections, const QString& key, int def);
bool ReadDefBool(const IniFile& ini, const DefinitionSections& sections, const QString& key, bool def);

// What the window does on its side after a load.
struct DefinitionLoadResult {
    DefinitionSections sections;
    // Picture files of the navigation entries About, firmware page, data
    // recorder and speed calculator (tabImage1, 8, 9, 10); empty = unchanged.
    std::array<QString, 4> icons;
    // A load by section name also makes that name the device's model text.
    bool setModel = false;
    QByteArray model;
    // Non-empty when the definition was refused; the counts are 0 then.
    QString error;
    // A refusal for too many pages or items: the name and the counts it listed.
    struct TooLarge {
        QString name;
        int tabs = 0;
        int items = 0;
    };
    std::optional<TooLarge> tooLarge;
};

// Loads the definition for `device` (empty `section`) or of the named
// section into `def`. Records beyond the new counts keep their contents.
// A definition whose numbers do not fit the controls (a track bar beyond a
// device byte, an rpm list below 0 or beyond the int range, a custom range
// beyond 16 bits, a frequency beyond a table byte) is refused with `error`.
DefinitionLoadResult LoadDeviceDefinition(const IniFile& ini, VERSION& def, const EscInfo& device,
                                          const QString& section, bool advancedCurves);
