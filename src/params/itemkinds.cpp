/*
 * Turns an item's numeric mode into a control kind and a curve table size, splits a page's
 * comma-separated group list into group-box markers and item indexes, and reads numbers out of
 * value-list entries. The two track-bar functions share one rounding, so the label always matches
 * the stored value.
 */
#include "itemkinds.h"

#include "shell/utils.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// Any mode not listed falls to Combo, including 0, 11 and negative ones; for example, mode 9 gives
// ComboCurve and mode 11 gives Combo.
ItemControl ControlOf(int mode)
{
    switch (mode) {
    case 1:
    case 2:
        return ItemControl::ComboSpin;
    case 3:
    case 4:
    case 8:
    case 9:
    case 12:
        return ItemControl::ComboCurve;
    case 5:
    case 6:
        return ItemControl::TrackBar;
    case 7:
        return ItemControl::None;
    case 10:
        return ItemControl::Statistic;
    default:
        return ItemControl::Combo;
    }
}

bool IsSettingsModeItem(const ITEM& item)
{
    // The mode must be 0, and either language's name is enough on its own.
    return item.mode == 0 &&
           (item.cname == QString::fromUtf8("设置模式") || item.ename == QLatin1String("Settings Mode"));
}

int CurveTableBytes(int mode)
{
    switch (mode) {
    case 3:
    case 9:
        return 128;
    case 4:
    case 8:
        return 256;
    case 12:
        return 64;
    default:
        return 0;
    }
}

std::vector<GroupEntry> ParseGroupList(const QString& group)
{
    std::vector<GroupEntry> out;
    for (const QString& part : SplitText(QStringLiteral(","), group, 0)) {
        GroupEntry e;
        e.text = part;
        // The loader itself separates entries with ", ", so blanks around an
        // entry are part of the syntax, not of the index.
        const QString t = part.trimmed();
        // An entry that is neither "-" nor a decimal integer keeps kind Unreadable and index -1.
        // It is still pushed, so the result holds one entry per comma-separated part.
        int k = 0;
        if (t == QStringLiteral("-")) {
            e.kind = GroupEntry::GroupBox;
        } else if (ParseDecimalInt(t, &k)) {
            e.kind = GroupEntry::Item;
            e.index = k;
        }
        out.push_back(e);
    }
    return out;
}

std::optional<int> DefinedItem(const GroupEntry& e, const VERSION& def)
{
    if (e.kind != GroupEntry::Item) return std::nullopt;
    // The bound is the smaller of the declared count and the record array's size. For example,
    // itemCount 40 with at least 40 records accepts indexes 0 to 39.
    const int count = std::min(def.itemCount, ItemRecords);
    if (e.index < 0 || e.index >= count) return std::nullopt;
    return e.index;
}

std::optional<QStringList> ExpandItemValues(const QString& list, QString* why)
{
    // ExpandValueList reports failure by throwing. The exception becomes nullopt, and its message
    // is written only when why is non-null.
    try {
        return ExpandValueList(list);
    } catch (const ValueListError& err) {
        if (why) *why = QString::fromStdString(err.what());
        return std::nullopt;
    }
}

QString PlainEntry(const QString& entry)
{
    // Only the first marker counts: "5(*)x(*)" yields "5". An entry without a marker comes back
    // whole.
    const qsizetype at = entry.indexOf(DefaultMarker);
    return at < 0 ? entry : entry.left(at);
}

std::optional<int> UnitEntryValue(const QString& entry, const QString& unit)
{
    QString number;
    if (unit.isEmpty()) {
        number = PlainEntry(entry);
    } else {
        // The entry is split at the unit's first occurrence: "20ms" with unit "ms" gives "20". An
        // entry that lacks the unit gives nullopt.
        const qsizetype at = entry.indexOf(unit);
        if (at < 0) return std::nullopt;
        number = entry.left(at);
    }
    int v = 0;
    if (!ParseDecimalInt(number, &v)) return std::nullopt;
    return v;
}

std::optional<double> LeadingNumber(const QString& entry)
{
    // Accepts leading blanks, an optional sign, and digits with an optional fraction or a bare
    // fraction such as ".5". Text after the number is ignored, so "0.5k" yields 0.5.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+))"));
    const QRegularExpressionMatch m = re.match(entry);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(m.captured(1), &ok);
    if (!ok) return std::nullopt;
    return v;
}

// With the default rounding mode, std::nearbyint turns 2.5 into 2 and 3.5 into 4.
int TrackBarDeviceValue(double position)
{
    // Halves to even, as every rounding of the program.
    return TruncToInt(std::nearbyint(position));
}

QString TrackBarLabel(double position) { return FormatFixed(TrackBarDeviceValue(position), 0); }
