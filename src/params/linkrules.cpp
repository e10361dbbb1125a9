// Linked-item rules: one item's selection hides, disables or sets others.

#include "imagebytes.h"
#include "itemkinds.h"
#include "parampages.h"

#include "shell/logger.h"
#include "shell/utils.h"

namespace {

// Keeps the nesting count right on every way out of a pass.
class DepthGuard {
public:
    // Increments the referenced counter on construction and decrements it on destruction. Copying
    // is deleted, so one increment is never undone twice.
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

// Walks every group entry of every page in order. Each defined item with a link other than empty
// or "0", an existing combo and no mark runs its rules. The marks last for the whole pass.
void ParameterPages::ApplyLinkedItems(const DeviceView& device)
{
    // A set-index rule runs the item change handler, which starts a pass of
    // its own; a rule whose target has rules meets itself again in that pass,
    // so the nesting is cut off at a fixed depth.
    if (m_linkDepth >= MaxLinkNesting) {
        LOGLINE(QStringLiteral("Linked items nested %1 deep; no further pass started").arg(m_linkDepth));
        return;
    }
    // Only the outermost pass resets the counter. Nested passes started by set-index rules add to
    // the same count, so the limit caps one change together with all its consequences.
    if (m_linkDepth == 0) m_linkRulesApplied = 0;
    if (m_linkRulesApplied >= MaxLinkRulesPerChange) {
        LOGLINE(QStringLiteral("Linked items: %1 rules applied for one change; no further pass started")
                    .arg(m_linkRulesApplied));
        return;
    }
    const DepthGuard guard(m_linkDepth);

    LOGLINE(QStringLiteral("开始处理关联项"));
    // The number of items that rules may target is read from the image byte just after the header
    // offset. A negative result is taken as 0, which rejects every target.
    const int count = std::max(0, ImageBytes(device.image).Byte(int64_t{device.layout.m_headerOffset} + 1));
    // Marks items that a matching rule hid or disabled during this pass; later triggers and
    // targets skip them.
    std::array<bool, ItemRecords> marks{};

    const int pages = std::min(m_definition.tabCount, TabRecords);
    for (int i = 0; i < pages; ++i) {
        for (const GroupEntry& e : ParseGroupList(m_definition.tabs[static_cast<size_t>(i)].group)) {
            const std::optional<int> k = DefinedItem(e, m_definition);
            if (!k) continue;
            const QString& link = m_definition.items[static_cast<size_t>(*k)].link;
            if (link.isEmpty() || link == QStringLiteral("0")) continue;
            if (!m_surface.Has(ComboName(*k), ControlKind::Combo)) continue;
            // A trigger that an earlier rule in this pass hid or disabled does not apply its own
            // rules.
            if (marks[static_cast<size_t>(*k)]) continue;
            bool stop = false;
            // A stop from any rule ends the entire pass, including the pages not yet walked.
            ApplyRules(*k, count, marks, &stop);
            if (stop) return;
        }
    }
}

// Each rule reads "when,action,target,value". When the trigger combo's index equals when, action 0
// hides the target, 1 disables it and 2 selects entry value. Otherwise 0 and 1 show or enable the
// target again. The trigger's index is read anew for each rule.
void ParameterPages::ApplyRules(int k, int count, std::array<bool, ItemRecords>& marks, bool* stopPass)
{
    const ITEM& item = m_definition.items[static_cast<size_t>(k)];
    LOGLINE(QStringLiteral("Item: %1  关联项: %2").arg(k).arg(item.cname));
    QString why;
    const std::optional<QStringList> rules = ExpandItemValues(item.link, &why);
    if (!rules) {
        LOGLINE(QStringLiteral("Item %1: link rules not readable (%2)").arg(k).arg(why));
        return;
    }
    const QString trigger = ComboName(k);
    for (const QString& rule : *rules) {
        // The counter is incremented before the rule is checked, so malformed and skipped rules
        // also use up the allowance.
        ++m_linkRulesApplied;
        const QStringList f = SplitText(QStringLiteral(","), rule, 0);
        // A rule of fewer than four fields ends the whole pass.
        if (f.size() < 4) {
            *stopPass = true;
            return;
        }
        int when = 0;
        int action = 0;
        int t = 0;
        if (!ParseDecimalInt(f[0], &when) || !ParseDecimalInt(f[1], &action) || !ParseDecimalInt(f[2], &t)) {
            LOGLINE(QStringLiteral("Item %1: link rule \"%2\" skipped, not a number").arg(k).arg(rule));
            continue;
        }
        // A target must lie below both the image's item count and the record array size; with a
        // count of 0, every rule is skipped.
        if (t < 0 || t >= count || t >= ItemRecords) continue;
        const QString target = ComboName(t);
        if (!m_surface.Has(target, ControlKind::Combo) || marks[static_cast<size_t>(t)]) continue;

        const ITEM& targetItem = m_definition.items[static_cast<size_t>(t)];
        const ItemControl kind = ControlOf(targetItem.mode);
        QString companion;
        // Only a companion of the type that matches the target's kind is tied to it; other kinds
        // have no companion.
        if (kind == ItemControl::ComboSpin && m_surface.Has(EditName(t), ControlKind::SpinBox)) companion = EditName(t);
        if (kind == ItemControl::ComboCurve && m_surface.Has(EditName(t), ControlKind::TextBox)) companion = EditName(t);
        // The companion is enabled only while the target is enabled and its last entry is
        // selected. With an empty list, entries - 1 is -1, which equals the index of a combo with
        // no selection.
        auto followTarget = [&] {
            if (companion.isEmpty()) return;
            const qsizetype entries = m_surface.ComboItems(target).size();
            m_surface.SetEnabled(companion,
                                 m_surface.IsEnabled(target) && m_surface.ComboIndex(target) == entries - 1);
        };
        const bool match = when == m_surface.ComboIndex(trigger);

        switch (action) {
        case 0: {
            LOGLINE(QStringLiteral("Item %1  被关联项0: %2").arg(t).arg(targetItem.cname));
            const bool visible = !match;
            m_surface.SetVisible(target, visible);
            // Only hiding marks the target, so a target that stays shown can still be driven by
            // later rules.
            if (!visible) marks[static_cast<size_t>(t)] = true;
            if (!companion.isEmpty()) m_surface.SetVisible(companion, visible);
            break;
        }
        case 1:
            LOGLINE(QStringLiteral("Item %1  被关联项1: %2").arg(t).arg(targetItem.cname));
            m_surface.SetEnabled(target, !match);
            if (match) marks[static_cast<size_t>(t)] = true;
            followTarget();
            break;
        // Acts only on a match. SetComboIndex runs the item change handler, which may start a
        // nested pass.
        case 2:
            if (match) {
                int value = 0;
                const qsizetype entries = m_surface.ComboItems(target).size();
                // An index the target does not have would leave it with no selection.
                if (!ParseDecimalInt(f[3], &value) || value < 0 || value >= entries)
                    LOGLINE(QStringLiteral("Item %1: link rule \"%2\" skipped, no such entry").arg(k).arg(rule));
                else
                    m_surface.SetComboIndex(target, value);
            }
            // Runs whether or not the index changed, so the companion always follows the target's
            // current state.
            followTarget();
            break;
        default:
            break;
        }
    }
}
