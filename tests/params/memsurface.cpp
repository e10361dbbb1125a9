/*
 * Holds named controls in a map and reproduces how combo boxes, spin boxes and track bars clamp,
 * round and select, so page code can be tested without a window. LoadPlan builds the controls from
 * a PagePlan, and tests then reach them by name through At and Kind. SetComboIndex logs each
 * change in `changes` and calls onComboChange, which lets a test react the way a window's handler
 * would.
 */
#include "memsurface.h"

#include <algorithm>
#include <cmath>

MemSurface::Control& MemSurface::Add(const QString& name, ControlKind kind)
{
    // operator[] reuses an existing entry; resetting it to Control{} means a second Add of the
    // same name starts from defaults.
    Control& c = m_controls[name];
    c = Control{};
    c.kind = kind;
    return c;
}

MemSurface::Control& MemSurface::AddCombo(const QString& name, const QStringList& items, int index)
{
    Control& c = Add(name, ControlKind::Combo);
    c.items = items;
    // An empty list always gives -1, whatever index was asked for.
    c.index = items.isEmpty() ? -1 : index;
    return c;
}

void MemSurface::LoadPlan(const PagePlan& plan)
{
    for (const PlannedPage& page : plan.pages) {
        // Only pages with a mode row get the mode label, combo and name box.
        if (page.modeRow) {
            Add(ModeLabelName, ControlKind::Label).text = page.modeRow->labelText;
            AddCombo(ModeComboName, page.modeRow->entries, page.modeRow->selected);
            Add(ModeNameBox, ControlKind::TextBox);
        }
        for (const PlannedItem& it : page.items) {
            Add(it.labelName, ControlKind::Label).text = it.labelText;
            if (it.combo) AddCombo(it.combo->name, it.combo->entries, it.combo->selected);
            if (it.spin) {
                Control& s = Add(it.spin->name, ControlKind::SpinBox);
                s.minimum = it.spin->minimum;
                s.maximum = it.spin->maximum;
                s.value = it.spin->value;
                s.enabled = it.spin->enabled;
                // Integer-only spin boxes get 0 decimals, so SetSpinValue rounds them to whole
                // numbers.
                s.decimals = it.spin->integerValues ? 0 : it.spin->decimals;
            }
            if (it.text) {
                Control& t = Add(it.text->name, ControlKind::TextBox);
                t.text = it.text->text;
                t.visible = it.text->visible;
            }
            if (it.track) {
                Control& t = Add(it.track->name, ControlKind::TrackBar);
                t.minimum = it.track->minimum;
                t.maximum = it.track->maximum;
                t.step = it.track->frequency;
                t.value = it.track->value;
                Add(it.track->valueLabelName, ControlKind::Label).text = it.track->valueLabelText;
            }
        }
    }
}

ControlKind MemSurface::Kind(const QString& name) const
{
    const auto it = m_controls.find(name);
    // Unknown names report None without inserting an entry, unlike operator[].
    return it == m_controls.end() ? ControlKind::None : it->second.kind;
}

void MemSurface::SetComboItems(const QString& name, const QStringList& items)
{
    Control& c = At(name);
    c.items = items;
    c.index = -1;
}

void MemSurface::SetComboItemText(const QString& name, int index, const QString& text)
{
    At(name).items[index] = text;
}

void MemSurface::TruncateComboItems(const QString& name, int keep)
{
    Control& c = At(name);
    ++truncations;
    // The counter rises even when keep is out of range and nothing is cut.
    if (keep < 0 || keep >= c.items.size()) return;
    c.items.resize(keep);
    // A selection past the new end moves to the last entry; keep = 0 leaves -1.
    if (c.index >= c.items.size()) c.index = static_cast<int>(c.items.size()) - 1;
}

void MemSurface::SetComboIndex(const QString& name, int index)
{
    Control& c = At(name);
    // Like a combo box: an index it does not have leaves no selection.
    c.index = index >= 0 && index < c.items.size() ? index : -1;
    // The change is logged before the handler runs, so nested changes appear after it in order.
    changes << name;
    if (onComboChange) onComboChange(name);
}

void MemSurface::SetTrackValue(const QString& name, double value)
{
    Control& c = At(name);
    // Like the track bar: clamped to its range and moved to the nearest step.
    double v = std::clamp(value, c.minimum, std::max(c.minimum, c.maximum));
    // For example, minimum 1, step 0.5 and value 5.3 give round(8.6) = 9 steps, which is 5.5.
    if (c.step > 0) v = std::min(c.minimum + std::round((v - c.minimum) / c.step) * c.step, std::max(c.minimum, c.maximum));
    c.value = v;
}

void MemSurface::SetSpinRange(const QString& name, double minimum, double maximum)
{
    Control& c = At(name);
    c.minimum = minimum;
    // An inverted range collapses to the minimum, and the current value is pulled inside.
    c.maximum = std::max(minimum, maximum);
    c.value = std::clamp(c.value, c.minimum, c.maximum);
}

void MemSurface::SetSpinValue(const QString& name, double value)
{
    Control& c = At(name);
    // Like the spin box: rounded to the digits it shows, then clamped.
    const double scale = std::pow(10.0, c.decimals);
    // With 1 decimal, 0.74 gives round(7.4) / 10 = 0.7, which is then clamped.
    c.value = std::clamp(std::round(value * scale) / scale, c.minimum, c.maximum);
}

QString MemSurface::LangText(const QString& key, const QString& def) const
{
    const auto it = langTexts.find(key);
    return it == langTexts.end() ? def : it->second;
}
