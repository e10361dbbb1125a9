// Value combos: default markers, fitting a list to the device, enabling.

#include "itemkinds.h"
#include "parampages.h"

namespace {

// Cuts the combo to at most `keep` entries and takes the definition's marker
// off its first marked entry.
void CutAndUnmark(PageSurface& s, const QString& name, int keep)
{
    // A negative keep (from a negative maximum) leaves the list at full length. Only the first
    // marked entry loses its marker.
    if (keep >= 0 && s.ComboItems(name).size() > keep) s.TruncateComboItems(name, keep);
    const QStringList items = s.ComboItems(name);
    for (int i = 0; i < items.size(); ++i) {
        if (items[i].contains(DefaultMarker)) {
            s.SetComboItemText(name, i, PlainEntry(items[i]));
            break;
        }
    }
}

// Falls back from the current index to the default, then to the last entry. E.g. with 4 entries,
// current 7 and default 2 select 2; if the default is also out of range, entry 3 is selected. An
// empty list gives -1.
void Select(PageSurface& s, const QString& name, int current, int def)
{
    const int count = static_cast<int>(s.ComboItems(name).size());
    int index = count - 1;
    if (current >= 0 && current < count)
        index = current;
    else if (def >= 0 && def < count)
        index = def;
    s.SetComboIndex(name, index);
}

} // namespace

// With no marked entry, the first entry counts as the default.
int ParameterPages::FindDefaultMarker(const QStringList& entries)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].contains(DefaultMarker)) return i;
    return 0;
}

void ParameterPages::SelectDefaultMarker(const QString& comboName)
{
    if (!m_surface.Has(comboName, ControlKind::Combo)) return;
    const QStringList items = m_surface.ComboItems(comboName);
    if (items.isEmpty()) return;
    m_surface.SetComboIndex(comboName, FindDefaultMarker(items));
}

void ParameterPages::FillValueCombo(const QString& comboName, int defaultIndex, int currentIndex, int maxIndex,
                                    bool enabled)
{
    PageSurface& s = m_surface;
    if (!s.Has(comboName, ControlKind::Combo)) return;
    // A default past the device's maximum means the image and definition disagree; the combo is
    // left as it is, neither cut nor selected.
    if (defaultIndex > maxIndex) {
        s.ShowInfo(s.LangText(QStringLiteral("parameter_error"), QStringLiteral("Error to Read Parameter.")));
        // The combo keeps the definition's default, which is not the device's
        // value: a write would send it, so the write is refused.
        if (enabled) m_paramError = true;
        return;
    }
    // maxIndex 3 keeps entries 0..3, four in all.
    CutAndUnmark(s, comboName, maxIndex >= 0 ? maxIndex + 1 : -1);

    const QStringList items = s.ComboItems(comboName);
    const int count = static_cast<int>(items.size());
    // A current index the list cannot show (past its end or negative) would
    // have another entry selected and written back.
    const bool tooShort = (maxIndex >= 0 && count < maxIndex) || currentIndex >= count || currentIndex < 0;
    // A disabled combo with a list too short for the device is not an error, since its value is
    // not written back.
    if (enabled && tooShort) {
        m_paramError = true;
    } else if (defaultIndex < 0 || defaultIndex >= count || items[defaultIndex].isEmpty()) {
        m_paramError = true;
    } else {
        s.SetComboItemText(comboName, defaultIndex, items[defaultIndex] + DefaultMarker);
    }
    // A maximum of 0 leaves one entry, so there is nothing to choose and the combo stays disabled.
    s.SetEnabled(comboName, enabled && maxIndex != 0);
    // Selection runs even after an error, so the item change handler still fires on the entry
    // shown.
    Select(s, comboName, currentIndex, defaultIndex);
}

void ParameterPages::FillUnitValueCombo(const QString& comboName, int defaultValue, int currentValue, int max,
                                        bool enabled, const QString& unit)
{
    PageSurface& s = m_surface;
    if (!s.Has(comboName, ControlKind::Combo)) return;
    if (defaultValue > max) {
        s.ShowInfo(s.LangText(QStringLiteral("parameter_error"), QStringLiteral("Error to Read Parameter.")));
        if (enabled) m_paramError = true;
        return;
    }
    CutAndUnmark(s, comboName, max >= 0 ? max + 1 : -1);

    const QStringList items = s.ComboItems(comboName);
    // An unreadable last entry counts as too small for any device value.
    const int lastValue = items.isEmpty() ? -1 : UnitEntryValue(items.last(), unit).value_or(-1);
    auto positionOf = [&](int value) {
        for (int i = 0; i < items.size(); ++i)
            if (UnitEntryValue(items[i], unit) == value) return i;
        return -1;
    };

    int current = 0;
    int def = 0;
    // The list is also too short when the device's current value exceeds the largest entry. A
    // disabled combo skips these checks.
    if (enabled && ((max >= 0 && lastValue < max) || lastValue < currentValue)) {
        m_paramError = true;
    } else {
        // Entries are matched by their value: a text search for "5A" would
        // also find "15A" and select a value the device does not hold.
        current = positionOf(currentValue);
        // A value missing from the list selects the first entry; only an enabled combo flags it.
        if (current < 0) {
            if (enabled) m_paramError = true;
            current = 0;
        }
        def = positionOf(defaultValue);
        // An unmatched default gets no marker and entry 0 serves as the fallback selection.
        if (def >= 0)
            s.SetComboItemText(comboName, def, items[def] + DefaultMarker);
        else
            def = 0;
    }
    s.SetEnabled(comboName, enabled && max != 0);
    Select(s, comboName, current, def);
}

void ParameterPages::EnableItemControls(bool enabled)
{
    // Only pages the definition declares, capped at TabRecords, are walked. Group entries that
    // name no defined item are skipped.
    const int pages = std::min(m_definition.tabCount, TabRecords);
    for (int j = 0; j < pages; ++j) {
        for (const GroupEntry& e : ParseGroupList(m_definition.tabs[static_cast<size_t>(j)].group)) {
            const std::optional<int> k = DefinedItem(e, m_definition);
            if (!k) continue;
            const ItemControl kind = ControlOf(m_definition.items[static_cast<size_t>(*k)].mode);
            const QString combo = ComboName(*k);
            const QString edit = EditName(*k);
            const bool hasCombo = m_surface.Has(combo, ControlKind::Combo);
            switch (kind) {
            case ItemControl::Combo:
                if (hasCombo) m_surface.SetEnabled(combo, enabled);
                break;
            case ItemControl::ComboSpin:
                if (hasCombo) m_surface.SetEnabled(combo, enabled);
                if (m_surface.Has(edit, ControlKind::SpinBox)) m_surface.SetEnabled(edit, enabled);
                break;
            case ItemControl::ComboCurve:
                if (hasCombo) m_surface.SetEnabled(combo, enabled);
                if (m_surface.Has(edit, ControlKind::TextBox)) {
                    // A curve item's text box opens only while its combo sits on the last entry.
                    // E.g. with 5 entries, index 4 enables it and index 2 keeps it disabled even
                    // when enabled is true. Without a combo it stays disabled.
                    const bool onLast =
                        hasCombo && m_surface.ComboIndex(combo) == m_surface.ComboItems(combo).size() - 1;
                    m_surface.SetEnabled(edit, enabled && onLast);
                }
                break;
            case ItemControl::TrackBar:
            // Track bars and statistic boxes keep their current state.
            case ItemControl::None:
            case ItemControl::Statistic:
                break;
            }
        }
    }
}
