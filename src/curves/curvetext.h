#pragma once
// What the dispatcher of the curve and table editors decides without widgets:
// which editor an item gets, the table text, and the brake test.

#include "shell/utils.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

enum class CurveEditorKind { None, Curve256, Curve64, Graph, Graph2, Adjust };

// The editor of an item kind (3, 4, 8, 9, 12); None for every other kind.
CurveEditorKind ChooseCurveEditor(int mode, bool advanced);

// Brake curves are told by the English name, whatever the interface language.
inline bool IsBrakeItem(const QString& ename) { return ename.contains(QLatin1String("Brake"), Qt::CaseSensitive); }

// The table held by a curve item's text box: exactly `bytes` bytes of hex
// text (either case). nullopt for a text of another length or not hex.
std::optional<QByteArray> DecodeCurveTable(const QString& text, int bytes);
// Two upper-case digits per byte, no separators.
QString CurveTableText(const QByteArray& table);

// Rounds to the nearest integer, halves to the even one; held within the
// int range (NaN gives 0), since table values can come from damaged files.
inline int RoundHalfEven(double v) { return TruncToInt(std::nearbyint(v)); }

// Big-endian 16-bit entries of the rpm tables.
inline int Entry16(const QByteArray& table, int i)
{
    return (static_cast<uint8_t>(table.at(2 * i)) << 8) | static_cast<uint8_t>(table.at(2 * i + 1));
}
inline void SetEntry16(QByteArray& table, int i, int v)
{
    table[2 * i] = static_cast<char>((v >> 8) & 0xFF);
    table[2 * i + 1] = static_cast<char>(v & 0xFF);
}
// What an rpm table entry can hold: a speed truncated to a whole rpm and held
// within 0..65535, never wrapped into its 16 bits.
constexpr int RpmEntryMaximum = 65535;
inline int RpmEntry(double rpm) { return std::clamp(TruncToInt(rpm), 0, RpmEntryMaximum); }
