/*
 * Turns a parameter definition and the device's parameter image into a widget-free page plan.
 * PlanParameterPages builds one Planner, which walks the definition's tabs in order and, for each,
 * its parsed group list: a group-box entry opens a box, and every other entry names an item that
 * gets a label and the controls its mode calls for. Layout state (current box, row, x base,
 * running page offset) is reset for each page, while the mode row is made at most once per plan.
 * Skipped entries and unreadable lists are reported through the plan's log lines.
 * InitialCurveTable and RpmTable supply the starting bytes of curve items' hidden text boxes.
 */
#include "pageplan.h"

#include "pagesurface.h"
#include "parampages.h"

#include "shell/utils.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int ModeRowHeight = 80;
constexpr int RowHeight = 40;

// Rows are 40 apart and a label sits 3 below its controls: row 2 puts controls at y 102 and the
// label at y 105.
int RowY(int row) { return 22 + RowHeight * row; }
int LabelY(int row) { return 25 + RowHeight * row; }

// Identity table, byte i holding i: the starting curve for every kind other than 3, 9 and 12.
std::vector<uint8_t> LinearTable()
{
    std::vector<uint8_t> t(256);
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return t;
}

QString Hex(const std::vector<uint8_t>& bytes)
{
    return QString::fromLatin1(BytesToHexString(bytes.data(), static_cast<int>(bytes.size())));
}

class Planner {
public:
    explicit Planner(const PlanInputs& in) : m_in(in), m_def(*in.definition) {}

    PagePlan Run()
    {
        // The tab count is held to 0..TabRecords, so a negative or oversized count never indexes
        // past the tab array.
        const int pages = std::clamp(m_def.tabCount, 0, TabRecords);
        for (int j = 0; j < pages; ++j) PlanPage(j);
        return std::move(m_plan);
    }

private:
    // Layout state of the page being planned.
    struct State {
        int container = -1;
        int row = 0;
        int xBase = 25;
        int groupOffset = 0;
        int boxBase = 0;   // group offset at which the current box was placed
    };

    void Log(const QString& line) { m_plan.logLines << line; }

    // The page offset below the current group box. It counts from where the
    // box was placed, so a third box does not land on the second.
    void FollowBox(PlannedPage& page, State& s)
    {
        // With boxBase 0 and a box grown to height 100, the next offset is 120, whatever the
        // offset had reached before.
        s.groupOffset = s.boxBase + page.groupBoxes[static_cast<size_t>(s.container)].rect.height + 20;
    }

    void PlanPage(int j)
    {
        const TAB& tab = m_def.tabs[static_cast<size_t>(j)];
        PlannedPage page;
        page.page = j;
        page.title = m_in.chinese ? tab.cname : tab.ename;
        page.icon = tab.icon;
        State s;
        for (const GroupEntry& e : ParseGroupList(tab.group)) {
            if (e.kind == GroupEntry::GroupBox) {
                // Each box starts 20 high at 8 below the running offset; its rows then grow it
                // through Grow and PlanModeRow.
                page.groupBoxes.push_back({PlanRect{9, s.groupOffset + 8, 577, 20}});
                s.container = static_cast<int>(page.groupBoxes.size()) - 1;
                s.row = 0;
                // Recorded so FollowBox measures from this box's own position, not from the offset
                // it keeps moving.
                s.boxBase = s.groupOffset;
                continue;
            }
            // Entries that resolve to no item of the definition are logged and take no row.
            const std::optional<int> k = DefinedItem(e, m_def);
            if (!k) {
                Log(QStringLiteral("Skip group entry \"%1\" of page %2: no item of the definition").arg(e.text).arg(j + 1));
                continue;
            }
            PlanItem(page, s, j, *k);
        }
        m_plan.pages.push_back(std::move(page));
    }

    void Grow(PlannedPage& page, State& s, int sign)
    {
        // Outside a box each row pushes later boxes down by 40; inside one the box grows and the
        // page offset is recomputed below it. A sign of -1 takes back a row.
        if (s.container < 0) {
            // Rows on the page are 40 apart: a group box that follows them is
            // placed below them, not over them.
            s.xBase = 25;
            s.groupOffset += sign * RowHeight;
        } else {
            s.xBase = 10;
            page.groupBoxes[static_cast<size_t>(s.container)].rect.height += sign * RowHeight;
            FollowBox(page, s);
        }
    }

    void PlanModeRow(PlannedPage& page, State& s)
    {
        PlannedModeRow m;
        m.container = s.container;
        m.labelText = m_in.modeLabel;
        // Fixed y values rather than RowY: the mode row is only made while the row counter is 0 on
        // the first page, so it sits at the top of its container.
        m.labelRect = {s.xBase, 25, 180, 0};
        m.comboRect = {s.xBase + 168, 22, 180, 0};
        m.nameRect = {s.xBase + 380, 22, 180, 0};
        const QString& modes = m_in.chinese ? m_def.site.cvalue : m_def.site.evalue;
        QString why;
        m.entries = ExpandItemValues(modes, &why).value_or(QStringList());
        if (!why.isEmpty()) Log(QStringLiteral("Mode list not readable (%1)").arg(why));
        // FindDefaultMarker is called only on a non-empty list; an empty or unreadable mode list
        // leaves nothing selected.
        m.selected = m.entries.isEmpty() ? -1 : ParameterPages::FindDefaultMarker(m.entries);
        page.modeRow = m;
        // The mode row takes 80, two rows' height, so the item that triggered it is placed at row
        // 2.
        s.row = 2;
        if (s.container >= 0) {
            page.groupBoxes[static_cast<size_t>(s.container)].rect.height += ModeRowHeight;
            FollowBox(page, s);
        } else {
            s.groupOffset += ModeRowHeight;
        }
        m_modeRowMade = true;
    }

    // The visibility byte of item k in the current settings mode; -1 when the
    // row lies outside the image.
    int VisibilityByte(int k) const
    {
        // Offsets outside the image give -1 rather than a read past its end.
        const auto byteAt = [&](int64_t at) {
            return at >= 0 && at < static_cast<int64_t>(m_in.image.size()) ? int{m_in.image[static_cast<size_t>(at)]}
                                                                            : -1;
        };
        const int count = byteAt(int64_t{m_in.layout.m_headerOffset} + 1);
        const int mode = byteAt(m_in.layout.m_valuesOffset);
        if (count < 0 || mode < 0) return -1;
        // Skips 4*count bytes past the defaults offset, then count bytes for each earlier mode:
        // with count 10, mode 2 and item 3 the byte is at defaultsOffset + 63.
        return byteAt(int64_t{m_in.layout.m_defaultsOffset} + 4 * count + int64_t{count} * mode + k);
    }

    void PlanItem(PlannedPage& page, State& s, int j, int k)
    {
        const ITEM& it = m_def.items[static_cast<size_t>(k)];
        Grow(page, s, +1);
        // The mode row goes before an item on page 0 only when the definition enables it;
        // m_modeRowMade keeps it to one per plan.
        if (j == 0 && s.row == 0 && m_def.site.enabled && !m_modeRowMade) PlanModeRow(page, s);

        // Visibility is checked only for an identified device with a mode table and items below
        // maxItems; a byte outside the image keeps the item, any value other than 1 drops it.
        if (m_in.deviceIdentified && m_in.hasModeTable && k < m_def.maxItems) {
            const int shown = VisibilityByte(k);
            if (shown < 0) {
                Log(QStringLiteral("Visibility of %1 lies outside the parameter image; shown").arg(it.cname));
            } else if (shown != 1) {
                Log(QStringLiteral("Skip ") + it.cname + QStringLiteral(" isShow: ") + QString::number(shown));
                return;
            }
        }

        PlannedItem p;
        p.index = k;
        p.mode = it.mode;
        p.control = ControlOf(it.mode);
        p.container = s.container;
        p.row = s.row;
        // A mode with no control gives back the row Grow just added and places nothing.
        if (p.control == ItemControl::None) {
            Grow(page, s, -1);
            return;
        }
        if (!PlanControls(p, it, s)) return;
        p.labelName = LabelName(k);
        p.labelText = ItemName(it, m_in.chinese);
        p.labelRect = {s.xBase, LabelY(s.row), 180, 0};
        page.items.push_back(std::move(p));
        // The row counter advances only for items actually placed.
        ++s.row;
    }

    std::optional<QStringList> Values(const ITEM& it, int k)
    {
        QString why;
        std::optional<QStringList> v = ExpandItemValues(ItemValues(it, m_in.chinese), &why);
        if (!v) Log(QStringLiteral("Skip %1 (item %2): value list not readable (%3)").arg(it.cname).arg(k).arg(why));
        return v;
    }

    // False when the item cannot be built; it then gets no row.
    bool PlanControls(PlannedItem& p, const ITEM& it, const State& s)
    {
        const int k = p.index;
        const int x = s.xBase;
        const int y = RowY(s.row);
        const QString& unit = ItemUnit(it, m_in.chinese);
        // Every combo sits 170 right of the row start; only its width depends on the kind.
        auto combo = [&](int width) -> bool {
            const std::optional<QStringList> v = Values(it, k);
            if (!v) return false;
            p.combo = PlannedCombo{ComboName(k), {x + 170, y, width, 0}, *v,
                                   v->isEmpty() ? -1 : ParameterPages::FindDefaultMarker(*v)};
            return true;
        };

        switch (p.control) {
        case ItemControl::Combo:
            return combo(200);
        case ItemControl::ComboSpin: {
            if (!combo(180)) return false;
            PlannedSpin sp;
            sp.name = EditName(k);
            sp.rect = {x + 292, y, 78, 0};
            sp.suffix = unit;
            int lo = 0;
            int hi = 0;
            // Mode 2 bounds are whole tenths: mincustom 5 and maxcustom 250 give 0.5 to 25.0 in
            // steps of 0.1.
            if (it.mode == 2) {
                ParseDecimalInt(it.mincustom, &lo);
                ParseDecimalInt(it.maxcustom, &hi);
                sp.increment = 0.1;
                sp.integerValues = false;
                sp.minimum = lo / 10.0;
                sp.maximum = hi / 10.0;
            } else {
                double dlo = 0;
                double dhi = 0;
                ParseDefinitionDecimal(it.mincustom, &dlo);
                ParseDefinitionDecimal(it.maxcustom, &dhi);
                sp.minimum = dlo;
                sp.maximum = dhi;
                sp.unitAfterText = true;
            }
            sp.value = sp.minimum;
            p.spin = sp;
            return true;
        }
        case ItemControl::ComboCurve:
            if (!combo(200)) return false;
            // The hidden, read-only box holds the item's starting table as hex; rpm lookup
            // failures are written to the plan's log lines.
            p.text = PlannedTextBox{EditName(k), {x + 290, y, 80, 0}, Hex(InitialCurveTable(m_def, k, m_in.chinese, &m_plan.logLines)), false, true};
            return true;
        case ItemControl::TrackBar:
            return PlanTrackBar(p, it, x, y);
        case ItemControl::Statistic:
        {
            // Without an image of their own the statistics read the plan's.
            StatisticSources src = m_in.statistics;
            if (src.image.empty()) {
                src.image = m_in.image;
                src.valuesOffset = m_in.layout.m_valuesOffset;
            }
            p.text = PlannedTextBox{EditName(k), {x + 170, y, 200, 0}, StatisticText(it, k, m_in.chinese, src), true,
                                    true};
            return true;
        }
        case ItemControl::None:
            break;
        }
        return false;
    }

    bool PlanTrackBar(PlannedItem& p, const ITEM& it, int x, int y)
    {
        const int k = p.index;
        PlannedTrackBar t;
        t.name = EditName(k);
        t.rect = {x + 170, y, 150, 0};
        // A max of "0" takes the range from the value list: first and last entries bound it and
        // the gap between the first two sets the step, so 10, 20, ..., 100 gives 10 to 100 in
        // steps of 10.
        if (it.max == QStringLiteral("0")) {
            const std::optional<QStringList> v = Values(it, k);
            if (!v) return false;
            double first = 0;
            double last = 0;
            double second = 0;
            const bool ok = !v->isEmpty() && ParseDefinitionDecimal(PlainEntry(v->first()), &first) &&
                            ParseDefinitionDecimal(PlainEntry(v->last()), &last) &&
                            (v->size() < 2 || ParseDefinitionDecimal(PlainEntry(v->at(1)), &second));
            if (!ok) {
                Log(QStringLiteral("Skip %1 (item %2): track-bar range not readable").arg(it.cname).arg(k));
                return false;
            }
            t.minimum = first;
            t.maximum = last;
            // A one-entry list has no second entry to give the step.
            t.frequency = v->size() < 2 ? 1 : second - first;
            // The default marker's entry index is taken as the value; an index outside
            // minimum..maximum falls back to the minimum.
            t.value = ParameterPages::FindDefaultMarker(*v);
            if (t.value < t.minimum || t.value > t.maximum) t.value = t.minimum;
        } else {
            // Either bound failing to parse drops the item, the same as an unreadable value list.
            if (!ParseDefinitionDecimal(it.min, &t.minimum) || !ParseDefinitionDecimal(it.max, &t.maximum)) {
                Log(QStringLiteral("Skip %1 (item %2): track-bar range not readable").arg(it.cname).arg(k));
                return false;
            }
            t.frequency = 1;
            t.value = t.minimum;
        }
        t.valueLabelName = ValueLabelName(k);
        t.valueLabelRect = {x + 320, y, 50, 0};
        t.valueLabelText = TrackBarLabel(t.value);
        p.track = t;
        return true;
    }

    // References: the inputs and their definition must outlive the Planner, which
    // PlanParameterPages creates and runs within one call.
    const PlanInputs& m_in;
    const VERSION& m_def;
    PagePlan m_plan;
    // Kept across pages, unlike State, so only one mode row is made per plan.
    bool m_modeRowMade = false;
};

} // namespace


namespace {

// The rpm of the default entry of the linked list: its text before "rpm".
std::optional<int> DefaultRpmOf(const VERSION& def, const QString& link, int fallback, bool chinese)
{
    int m = fallback;
    // An empty link falls back to the given item index; a link that is not a number gives no rpm.
    if (!link.isEmpty() && !ParseDecimalInt(link, &m)) return std::nullopt;
    // The index must lie below both the definition's item count and the record limit.
    if (m < 0 || m >= std::min(def.itemCount, ItemRecords)) return std::nullopt;
    const ITEM& linked = def.items[static_cast<size_t>(m)];
    if (!HasCombo(linked.mode)) return std::nullopt;
    const std::optional<QStringList> v = ExpandItemValues(ItemValues(linked, chinese));
    if (!v || v->isEmpty()) return std::nullopt;
    // A default entry of "1500rpm" gives 1500; an entry without "rpm", or with no number before
    // it, gives no value.
    const QString entry = v->at(ParameterPages::FindDefaultMarker(*v));
    const qsizetype at = entry.indexOf(QStringLiteral("rpm"));
    int rpm = 0;
    if (at < 0 || !ParseDecimalInt(entry.left(at), &rpm)) return std::nullopt;
    return rpm;
}

} // namespace

std::vector<uint8_t> InitialCurveTable(const VERSION& def, int k, bool chinese, QStringList* log)
{
    // An item index outside the records gives an empty table.
    if (k < 0 || k >= ItemRecords) return {};
    const ITEM& it = def.items[static_cast<size_t>(k)];
    switch (it.mode) {
    case 3:
    case 9: {
        // Without link texts, the lowest rpm comes from item k-2 and the highest from item k-1.
        const std::optional<int> lo = DefaultRpmOf(def, it.minlink, k - 2, chinese);
        const std::optional<int> hi = DefaultRpmOf(def, it.maxlink, k - 1, chinese);
        if (lo && hi) return RpmTable(*lo, *hi);
        if (log) *log << QStringLiteral("%1 (item %2): no rpm range in its linked lists; the table starts empty").arg(it.cname).arg(k);
        // When either rpm is missing the table is 128 zero bytes, the same size RpmTable returns.
        return std::vector<uint8_t>(128, 0);
    }
    case 12:
        // 64 bytes, each holding 4.
        return std::vector<uint8_t>(64, 4);
    default:
        return LinearTable();
    }
}

std::vector<uint8_t> RpmTable(int rmin, int rmax)
{
    std::vector<uint8_t> t(128);
    // The rpm values come from lang.ini: their difference is taken in 64 bits,
    // and each point is held within what a 16-bit entry holds, never wrapped.
    const float step = static_cast<float>(int64_t{rmax} - int64_t{rmin}) / 256.0f;
    for (int i = 0; i < 64; ++i) {
        const float v = std::trunc(4.0f * static_cast<float>(i) * step + static_cast<float>(rmin));
        const int point = std::clamp(TruncToInt(v), 0, 65535);
        // High byte first: 1125 is stored as 0x04 then 0x65.
        t[static_cast<size_t>(2 * i)] = static_cast<uint8_t>(point >> 8);
        t[static_cast<size_t>(2 * i + 1)] = static_cast<uint8_t>(point & 0xFF);
    }
    return t;
}

PagePlan PlanParameterPages(const PlanInputs& in)
{
    // A missing definition gives an empty plan, with no pages and no log lines.
    if (!in.definition) return {};
    return Planner(in).Run();
}
