#pragma once
// What an item's control kind (ITEM.mode) means, and the reading of a page's
// group list, shared by the page plan, the image mapping and the link rules.

#include "definition.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

enum class ItemControl {
    Combo,        // 0, 11, 13 and above (and any unknown kind)
    ComboSpin,    // 1, 2: list with a custom-value spin box
    ComboCurve,   // 3, 4, 8, 9, 12: list with a hidden curve table text box
    TrackBar,     // 5, 6
    None,         // 7
    Statistic,    // 10
};

ItemControl ControlOf(int mode);
inline bool HasCombo(int mode)
{
    const ItemControl c = ControlOf(mode);
    return c == ItemControl::Combo || c == ItemControl::ComboSpin || c == ItemControl::ComboCurve;
}
// The settings-mode item: choosing one of its entries rebuilds the pages for
// that mode (the visibility rows decide which items show).
bool IsSettingsModeItem(const ITEM& item);
// Size in bytes of a curve item's table: 128 (3, 9), 256 (4, 8), 64 (12); 0 otherwise.
int CurveTableBytes(int mode);

// One entry of TAB.group.
struct GroupEntry {
    enum Kind { GroupBox, Item, Unreadable } kind = Unreadable;
    int index = -1;     // Item: the item index as written (may be out of range)
    QString text;       // the entry as written
};
std::vector<GroupEntry> ParseGroupList(const QString& group);

// The item index of an entry when it names an item record of the definition.
std::optional<int> DefinedItem(const GroupEntry& e, const VERSION& def);

// Texts of an item in the current language.
inline const QString& ItemName(const ITEM& it, bool chinese) { return chinese ? it.cname : it.ename; }
inline const QString& ItemValues(const ITEM& it, bool chinese) { return chinese ? it.cvalue : it.evalue; }
inline const QString& ItemUnit(const ITEM& it, bool chinese) { return chinese ? it.cunit : it.eunit; }

// The expanded value list; nullopt (and a reason) when it cannot be expanded.
std::optional<QStringList> ExpandItemValues(const QString& list, QString* why = nullptr);

// A track bar's position as the device stores it (one byte, a whole number),
// and the value label's text: both round the same way, so the label shows
// what a write sends.
int TrackBarDeviceValue(double position);
QString TrackBarLabel(double position);

// "(*)" marks a definition's or the device's default entry.
inline const QString DefaultMarker = QStringLiteral("(*)");
// An entry's text before its first marker.
QString PlainEntry(const QString& entry);

// The value of a unit entry: its text before the first occurrence of the unit,
// read as a decimal integer (an empty unit takes the entry's plain text).
std::optional<int> UnitEntryValue(const QString& entry, const QString& unit);

// The number an entry begins with ("8k", "0.5k", or a bare "12" read whole),
// with a point as decimal separator in every locale; nullopt when the entry
// does not begin with one.
std::optional<double> LeadingNumber(const QString& entry);
