/*
 * Widget-free rules of the plot-grid editors: a PlotGrid holds up to 256 values and an ascending
 * list of key indexes. Presses select, insert or remove keys, and drags move the selected key and
 * set its value; InterpolateSegments then redraws straight lines between neighbouring keys. The
 * curve/rpm editor keeps values from falling to the right and leaves locked keys of 64-entry
 * tables unwritten, while the frequency editor does neither. The Load and Save functions convert
 * between device tables and these values.
 */
#include "plotgridrules.h"

#include "curvetext.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// At clamps its index into 0..255, so an index out of range reads and writes an end value; Key
// checks nothing.
int& At(PlotGrid& g, int index) { return g.m_values[static_cast<size_t>(std::clamp(index, 0, 255))]; }
int& Key(PlotGrid& g, int pos) { return g.m_keys[static_cast<size_t>(pos)]; }

// The first inner key point at index p, or just right of p (within the
// tolerance) with its value within the tolerance of r; -1 when none.
int InnerKeyNear(const PlotGrid& g, int p, int r, bool (*counts)(const PlotGrid&, int))
{
    // Only inner keys are searched, and only keys at or right of p count. With tolerance q = 5, p
    // = 10 and r = 100, a key at 13 with value 97 is found, but one at 9 is not.
    const int q = g.Tolerance();
    for (int pos = 1; pos <= g.m_keyCount - 2; ++pos) {
        const int k = g.m_keys[static_cast<size_t>(pos)];
        if (counts && !counts(g, k)) continue;
        const int v = g.Value(k);
        if (k == p || (p < k && k < p + q && r - q < v && v < r + q)) return pos;
    }
    return -1;
}

// Left press: the key at p, else a new key inserted at p while the limit
// allows, else an inner key point near the click. False when none.
bool SelectOrInsert(PlotGrid& g, int p, int r)
{
    const int limit = std::min(g.m_keyLimit, PlotGrid::MaxKeys);
    for (int pos = 0; pos < g.m_keyCount; ++pos) {
        const int k = Key(g, pos);
        // Keys are ascending, so the first key above p marks the insert position. For example,
        // keys 0, 40, 255 with p = 20 become 0, 20, 40, 255, with position 1 selected. At the key
        // limit, the nearby search runs instead.
        if (k == p) {
            g.m_selectedKey = pos;
            g.m_dragging = true;
            return true;
        }
        if (k > p && g.m_keyCount < limit) {
            for (int m = g.m_keyCount; m > pos; --m) Key(g, m) = Key(g, m - 1);
            Key(g, pos) = p;
            ++g.m_keyCount;
            g.m_selectedKey = pos;
            g.m_dragging = true;
            return true;
        }
    }
    const int near = InnerKeyNear(g, p, r, nullptr);
    if (near < 0) return false;
    g.m_selectedKey = near;
    g.m_dragging = true;
    return true;
}

// The value rules of the monotone editor for the selected key. `at` is the
// index whose lock state decides; returns r after the rules and whether the
// value is to be written at all.
int ApplyValueRules(PlotGrid& g, int at, int r, bool* write)
{
    const bool t64 = g.Table64();
    const int sel = g.m_selectedKey;
    const int k = Key(g, sel);
    // A 64-entry table holds its first key at 0 and its last key at 255. For the last key (63 or
    // 255), every inner key above r is lowered to r, so no earlier value exceeds it.
    if (k == 0) {
        if (t64) r = 0;
    } else if ((t64 && k == 63) || k == 255) {
        if (t64) r = 255;
        for (int pos = sel - 1; pos >= 1; --pos)
            if (g.KeyValue(pos) > r) At(g, Key(g, pos)) = r;
    } else if (t64 && at >= g.m_lockIndex - 1) {
        r = 255;
    } else if (sel > 0 && r < g.KeyValue(sel - 1)) {
        r = g.KeyValue(sel - 1);
    }
    *write = !(t64 && at >= g.m_lockIndex - 1);
    // Each later key below r is raised to r, so values never fall toward the right.
    if (*write)
        for (int pos = sel + 1; pos < g.m_keyCount; ++pos)
            if (g.KeyValue(pos) < r) At(g, Key(g, pos)) = r;
    return r;
}

// Right press: removes an inner key point at or near the click.
void RemoveNear(PlotGrid& g, int p, int r, bool lockRule)
{
    if (g.m_keyCount <= 1) return;
    bool (*counts)(const PlotGrid&, int) = nullptr;
    // With the lock rule, in a 64-entry table or beyond 16 keys, keys at or past m_lockIndex - 1
    // cannot be removed.
    if (lockRule && (g.Table64() || g.m_keyCount > 16))
        counts = [](const PlotGrid& grid, int k) { return k < grid.m_lockIndex - 1; };
    const int pos = InnerKeyNear(g, p, r, counts);
    if (pos < 0) return;
    for (int m = pos; m < g.m_keyCount - 1; ++m) Key(g, m) = Key(g, m + 1);
    --g.m_keyCount;
    if (g.m_selectedKey >= g.m_keyCount) g.m_selectedKey = g.m_keyCount - 1;
}

// Drag: an inner key point follows the mouse strictly between its neighbours.
void MoveSelectedTo(PlotGrid& g, int p)
{
    const int sel = g.m_selectedKey;
    // The end keys never move, and the strict bounds keep a dragged key off its neighbours'
    // indexes.
    if (sel >= 1 && sel <= g.m_keyCount - 2 && Key(g, sel - 1) < p && p < Key(g, sel + 1)) Key(g, sel) = p;
}

} // namespace

int PlotIndexAt(double x, bool table64)
{
    // There are two pixels per index and an 8-index left margin: x = 30 gives c = 15 and index 7,
    // or index 1 in a 64-entry table. A c of 7 or less gives 0, and one beyond 262 gives 255.
    const int c = RoundHalfEven(x / 2.0);
    const int index = c <= 7 ? 0 : (c <= 262 ? c - 8 : 255);
    return table64 ? index / 4 : index;
}

int PlotValueAt(double y, int gridHeight)
{
    // The value counts up from the grid bottom with a 16-pixel margin: 116 pixels up gives 100,
    // and anything above 270 gives 255.
    const int d = static_cast<int>(std::trunc(gridHeight - y));
    return d < 16 ? 0 : (d <= 270 ? d - 16 : 255);
}

int FrequencyValueAt(double y, int gridHeight)
{
    const int d = static_cast<int>(std::trunc(gridHeight - y));
    // The floor is 8. Up to 23 pixels gives 8, and 24 pixels gives 24 - 16 = 8 as well, so the
    // floor meets the slope without a step.
    return d <= 23 ? 8 : (d <= 270 ? d - 16 : 255);
}

void InterpolateSegments(PlotGrid& g, bool monotone)
{
    for (int i = 1; i < g.m_keyCount; ++i) {
        const int a = Key(g, i - 1);
        const int b = Key(g, i);
        if (monotone && At(g, b) < At(g, a)) At(g, b) = At(g, a);
        const int va = At(g, a);
        const int vb = At(g, b);
        if (b <= a + 1) continue;   // nothing between (two keys on one index included)
        if (vb != va) {
            // For example, a key at index 0 with value 0 and one at index 3 with value 10 give a
            // slope of 3.33, so indexes 1 and 2 get 3 and 7.
            const float slope = static_cast<float>(vb - va) / static_cast<float>(b - a);
            for (int j = a + 1; j < b; ++j) At(g, j) = RoundHalfEven(static_cast<double>(j - a) * slope + va);
        } else {
            for (int j = a + 1; j < b; ++j) At(g, j) = vb;
        }
    }
}

// ---- the curve / rpm editor -------------------------------------------------------------

void GraphMouseDown(PlotGrid& g, PlotButton button, int p, int r)
{
    if (button == PlotButton::Left) {
        if (SelectOrInsert(g, p, r)) {
            bool write = false;
            // On a press, the press index p decides the lock; on a drag, the key's own index
            // decides it.
            r = ApplyValueRules(g, p, r, &write);
            if (write) At(g, p) = r;
        }
    } else if (button == PlotButton::Right) {
        RemoveNear(g, p, r, true);
    }
    InterpolateSegments(g, true);
}

int GraphMouseMove(PlotGrid& g, int p, int r)
{
    if (!g.m_dragging) return r;
    MoveSelectedTo(g, p);
    // The key's own index decides the lock: a key at or past the lock stays
    // at the top even when the mouse is left of it.
    const int k = Key(g, g.m_selectedKey);
    bool write = false;
    r = ApplyValueRules(g, k, r, &write);
    if (write) At(g, k) = r;
    InterpolateSegments(g, true);
    return r;
}

void GraphReset(PlotGrid& g)
{
    Key(g, 0) = 0;
    At(g, 0) = 0;
    if (!g.Table64()) {
        Key(g, 1) = 255;
        g.m_keyCount = 2;
        At(g, 255) = 255;
        InterpolateSegments(g, true);
        return;
    }
    // A 64-entry table rises from 0 to 255 at lock - 1 and stays at 255 up to 63. Holding the lock
    // within 2..64 keeps lock - 1 a valid index.
    const int lock = std::clamp(g.m_lockIndex, 2, 64);
    At(g, lock - 1) = 255;
    At(g, 63) = 255;
    g.m_keyCount = 0;
    Key(g, g.m_keyCount++) = 0;
    Key(g, g.m_keyCount++) = lock - 1;
    if (lock - 1 < 63) Key(g, g.m_keyCount++) = 63;
    InterpolateSegments(g, true);
    // Key 63 only served the fill above. The keys become 0, lock - 1 and every index from lock to
    // 63, so lock 10 gives 0, 9, 10..63: 56 keys.
    g.m_keyCount = 2;
    for (int i = lock; i <= 63; ++i) Key(g, g.m_keyCount++) = i;
    g.m_selectedKey = 0;
}

QString GraphTipText(const PlotGrid& g, int p, int r, bool onMove)
{
    if (g.Table64()) {
        // Y is shown in rpm: with limits 1000..9000 the scale is 31.25, so r = 255 shows 256 *
        // 31.25 + 1000 = 9000.
        const int y = RoundHalfEven((r + 1) * static_cast<double>(g.m_valueScale) + g.m_valueOffset);
        return QStringLiteral("X: %1%2%3").arg(p + 1).arg(onMove ? QStringLiteral("   Y: ") : QStringLiteral("    Y: ")).arg(y);
    }
    // The percentages use integer division, so p = 127 shows 128 * 100 / 256 = 50%. onMove only
    // changes the spacing before Y.
    return QStringLiteral("X: %1%2%3%")
        .arg((p + 1) * 100 / 256)
        .arg(onMove ? QStringLiteral("%   Y: ") : QStringLiteral("%    Y: "))
        .arg((r + 1) * 100 / 256);
}

// ---- the frequency editor --------------------------------------------------------------

void FrequencyMouseDown(PlotGrid& g, PlotButton button, int p, int r)
{
    if (button == PlotButton::Left) {
        if (SelectOrInsert(g, p, r)) At(g, p) = r;
    } else if (button == PlotButton::Right) {
        RemoveNear(g, p, r, false);
    }
    InterpolateSegments(g, false);
}

void FrequencyMouseMove(PlotGrid& g, int p, int r)
{
    if (!g.m_dragging) return;
    MoveSelectedTo(g, p);
    At(g, Key(g, g.m_selectedKey)) = r;
    InterpolateSegments(g, false);
}

namespace {
void FlatFrequency(PlotGrid& g, int value)
{
    g.m_keys[0] = 0;
    g.m_keys[1] = 63;
    g.m_keyCount = 2;
    g.m_selectedKey = 0;
    std::fill(g.m_values.begin(), g.m_values.begin() + 64, value);
}
} // namespace

void FrequencyReset(PlotGrid& g) { FlatFrequency(g, 8); }

int FrequencyPresetValue(int index)
{
    static constexpr int values[] = {8, 16, 32, 64, 96, 128, 160, 192, 224, 256};
    return index >= 0 && index < 10 ? values[index] : 8;
}

void FrequencyPreset(PlotGrid& g, int index) { FlatFrequency(g, FrequencyPresetValue(index)); }

QString FrequencyTipText(const PlotGrid& g, int p, int r)
{
    // Y is halved to kHz: a throttle curve (2..64) at r = 255 gives (256 * 62 / 256 + 2) / 2 =
    // 32k.
    const int khz = RoundHalfEven(((r + 1) * static_cast<double>(g.m_valueScale) + g.m_valueOffset) / 2.0);
    return QStringLiteral("X: %1%   Y: %2k").arg((p + 1) * 100 / 64).arg(khz);
}

QStringList FrequencyPresetEntries(bool brake)
{
    if (brake)
        return {QStringLiteral("0.5k"), QStringLiteral("1k"),  QStringLiteral("2k"),  QStringLiteral("4k"),
                QStringLiteral("6k"),   QStringLiteral("8k"),  QStringLiteral("10k"), QStringLiteral("12k"),
                QStringLiteral("14k"),  QStringLiteral("16k")};
    return {QStringLiteral("1k"),  QStringLiteral("2k"),  QStringLiteral("4k"),  QStringLiteral("8k"),
            QStringLiteral("12k"), QStringLiteral("16k"), QStringLiteral("20k"), QStringLiteral("24k"),
            QStringLiteral("28k"), QStringLiteral("32k")};
}

// ---- tables in and out -------------------------------------------------------------------

void LoadCurve256(PlotGrid& g, const QByteArray& table)
{
    for (int j = 0; j < 256; ++j) g.m_values[static_cast<size_t>(j)] = j < table.size() ? static_cast<uint8_t>(table.at(j)) : 0;
    g.m_xStep = 2.0f;
    g.m_valueScale = 1.0f;
    g.m_valueOffset = 0.0f;
    g.m_lockIndex = 0;
    // The longest straight runs from the left, at most 16 of them.
    int start = 0;
    int found = 0;
    g.m_keys[0] = 0;
    // Each pass takes the farthest index whose values in between lie on the rounded straight line
    // from start. A straight diagonal therefore needs one pass and gives keys 0 and 255.
    for (int pass = 0; pass < 16 && start != 255; ++pass) {
        int next = -1;
        for (int cand = 255; cand > start; --cand) {
            const int vs = g.Value(start);
            const int vc = g.Value(cand);
            bool qualifies = vc == vs;
            if (!qualifies && cand > start + 1) {
                const float slope = static_cast<float>(vc - vs) / static_cast<float>(cand - start);
                qualifies = true;
                for (int r = start + 1; r < cand && qualifies; ++r)
                    qualifies = g.Value(r) == RoundHalfEven(static_cast<double>(r - start) * slope + vs);
            }
            if (qualifies) {
                next = cand;
                break;
            }
        }
        if (next < 0) break;
        g.m_keys[static_cast<size_t>(++found)] = next;
        start = next;
    }
    // However many passes ran, at least two keys result, and the last one is 255.
    if (found == 0) found = 1;
    g.m_keys[static_cast<size_t>(found)] = 255;
    g.m_keyCount = found + 1;
    g.m_selectedKey = 0;
}

QByteArray SaveCurve256(const PlotGrid& g)
{
    QByteArray out(256, '\0');
    for (int j = 0; j < 256; ++j) out[j] = static_cast<char>(std::clamp(g.Value(j), 0, 255));
    return out;
}

void LoadRpmTable(PlotGrid& g, const QByteArray& table, int minRpm, int maxRpm, int lockIndex)
{
    g.m_xStep = 8.0f;
    // The limits come from definition lists: their span is taken in 64 bits.
    g.m_valueScale = static_cast<float>(int64_t{maxRpm} - int64_t{minRpm}) / 256.0f;
    g.m_valueOffset = static_cast<float>(minRpm);
    g.m_lockIndex = std::clamp(lockIndex, 2, 64);
    for (int u = 0; u < 64; ++u) {
        const int v = 2 * u + 1 < table.size() ? Entry16(table, u) : 0;
        // With limits 1000..9000, an entry of 5000 gives (5000 - 1000) / 31.25 = 128. From
        // m_lockIndex - 1 on, a value is 255; index 0 and any negative value become 0.
        int value = RoundHalfEven((v - static_cast<double>(minRpm)) / static_cast<double>(g.m_valueScale));
        if (u >= g.m_lockIndex - 1) value = 255;
        if (value < 0 || u == 0) value = 0;
        g.m_values[static_cast<size_t>(u)] = value;
        g.m_keys[static_cast<size_t>(u)] = u;
    }
    g.m_keyCount = 64;
    g.m_selectedKey = 0;
}

QByteArray SaveRpmTable(const PlotGrid& g, int minRpm, int maxRpm)
{
    QByteArray out(128, '\0');
    for (int u = 0; u < 64; ++u) {
        // Each value goes back as value * scale + minimum through RpmEntry, and entry 63 is then
        // set to maxRpm itself.
        SetEntry16(out, u, RpmEntry(g.Value(u) * static_cast<double>(g.m_valueScale) + minRpm));
    }
    SetEntry16(out, 63, RpmEntry(maxRpm));
    return out;
}

void LoadFrequencyTable(PlotGrid& g, const QByteArray& table, bool brake, bool lowFloorHardware)
{
    const int lowest = brake ? 1 : (lowFloorHardware ? 4 : 2);
    const int highest = brake ? 32 : 64;
    g.m_xStep = 8.0f;
    g.m_valueScale = static_cast<float>(highest - lowest) / 256.0f;
    g.m_valueOffset = static_cast<float>(lowest);
    g.m_lockIndex = 0;
    for (int i = 0; i < 64; ++i) {
        const int b = i < table.size() ? static_cast<uint8_t>(table.at(i)) : 0;
        // A brake byte b becomes b * 8. A throttle byte counts in steps of 2, so 16 and 17 both
        // load as 64.
        g.m_values[static_cast<size_t>(i)] = brake ? b * 8 : (b / 2) * 8;
    }
    // Key points where the curve turns or bends.
    g.m_keyCount = 0;
    g.m_keys[static_cast<size_t>(g.m_keyCount++)] = 0;
    for (int v = 1; v <= 62; ++v) {
        const int d1 = g.Value(v) - g.Value(v - 1);
        const int d2 = g.Value(v + 1) - g.Value(v);
        // A key marks a change of direction, or of slope by 8 or more: values 0, 8, 16, 40 get a
        // key at index 2 (d1 = 8, d2 = 24).
        if ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0) || std::abs(d1 - d2) >= 8)
            g.m_keys[static_cast<size_t>(g.m_keyCount++)] = v;
    }
    g.m_keys[static_cast<size_t>(g.m_keyCount++)] = 63;
    g.m_selectedKey = 0;
    // Straight lines then replace the values between keys, which flattens any smaller bends.
    InterpolateSegments(g, false);
}

QByteArray SaveFrequencyTable(const PlotGrid& g, bool brake)
{
    QByteArray out(64, '\0');
    for (int i = 0; i < 64; ++i) {
        const int v = std::max(0, g.Value(i));
        // This is the load in reverse: a throttle value of 64 saves as 16 and a brake value of 64
        // as 8, while negative values count as 0.
        out[i] = static_cast<char>(std::clamp(brake ? v / 8 : (v / 8) * 2, 0, 255));
    }
    return out;
}
