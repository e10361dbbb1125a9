/*
 * Converts key-point curves between 4-byte slots in a device block and sorted point lists, builds
 * lookup tables from the points by straight-line interpolation, and provides the point edits the
 * chart editors use. Points are percent pairs kept sorted by X by InsertByX; X is stored in
 * tenths, and Y in tenths only for the two 256-entry regions. Table builders scale each point to a
 * table index and a value, then let FillSegments join consecutive points and carry the last value
 * to the end. The edit functions keep X order by holding inner points between their neighbours,
 * rounding to tenths with Round1 and returning -1 or false when they refuse a change. Further down
 * come the limits, presets and label texts of the frequency chart.
 */
#include "keypoints.h"

#include "shell/utils.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr int SlotBytes = 4;
// Each region is a run of KeyPointSlots slots, and the region's enum value selects which run in
// the block.
constexpr int RegionBytes = KeyPointSlots * SlotBytes;

bool ScalesY(CurveRegion region)
{
    return region == CurveRegion::Throttle256 || region == CurveRegion::Brake256;
}

int Stored(double v)
{
    // Truncated toward zero, as the device keeps whole tenths; a value
    // outside the field's 16 bits is held at its end rather than wrapped.
    const double t = std::trunc(v);
    // Zero, negative values and NaN are all stored as 0, since NaN fails the comparison.
    if (!(t > 0)) return 0;
    return t > 65535 ? 65535 : static_cast<int>(t);
}

int Clamp255(int v)
{
    return std::clamp(v, 0, 255);
}

// Straight segments between consecutive scaled points, then the tail.
// `points` hold table indexes and values; a segment of length zero takes its
// end value.
void FillSegments(std::vector<double>& table, const std::vector<std::pair<int, double>>& points, int lastIndex)
{
    for (size_t k = 1; k < points.size(); ++k) {
        const auto& [px, py] = points[k - 1];
        const auto& [cx, cy] = points[k];
        // Segments are cut to 0..lastIndex; one that ends before index 0 or starts after lastIndex
        // is skipped.
        const int s = std::max(px, 0);
        const int e = std::min(cx, lastIndex);
        if (e < s) continue;
        // Two points on the same index leave a single entry, which takes the later point's value.
        if (e == s) {
            table[static_cast<size_t>(s)] = cy;
            continue;
        }
        for (int m = s; m <= e; ++m)
            table[static_cast<size_t>(m)] = py + (cy - py) * (static_cast<double>(m - s) / static_cast<double>(e - s));
    }
    if (points.empty()) return;
    const auto& [lx, ly] = points.back();
    // Entries after the last point keep its value up to lastIndex; entries before the first point
    // are left as the caller filled them.
    for (int m = std::max(lx + 1, 0); m <= lastIndex; ++m) table[static_cast<size_t>(m)] = ly;
}

} // namespace

// ---- key points ------------------------------------------------------------------------

CurveRegion KeyPointRegion(bool table64, bool brake)
{
    if (table64) return brake ? CurveRegion::Brake64 : CurveRegion::Throttle64;
    return brake ? CurveRegion::Brake256 : CurveRegion::Throttle256;
}

KeyPoints ReadKeyPoints(std::span<const uint8_t> block, CurveRegion region)
{
    KeyPoints out;
    // A block shorter than a full point block gives an empty list rather than a partial read.
    if (block.size() < static_cast<size_t>(CurvePointBlockBytes)) return out;
    const double yDiv = ScalesY(region) ? 10.0 : 1.0;
    const size_t base = static_cast<size_t>(static_cast<int>(region) * RegionBytes);
    for (int slot = 0; slot < KeyPointSlots; ++slot) {
        const uint8_t* s = block.data() + base + static_cast<size_t>(slot * SlotBytes);
        // All four bytes 0xFF mark an empty slot, which is skipped, so empty slots may sit between
        // used ones.
        if (s[0] == 0xFF && s[1] == 0xFF && s[2] == 0xFF && s[3] == 0xFF) continue;
        // Big-endian 16-bit values: bytes 0x01 0xF4 give 500, which becomes X = 50.0.
        const int x = (s[0] << 8) | s[1];
        const int y = (s[2] << 8) | s[3];
        // Inserted by X, so the result is sorted even when the slots are not.
        InsertByX(out, {x / 10.0, y / yDiv});
    }
    return out;
}

void WriteKeyPoints(std::span<uint8_t> block, CurveRegion region, const KeyPoints& points)
{
    if (block.size() < static_cast<size_t>(CurvePointBlockBytes)) return;
    const double yMul = ScalesY(region) ? 10.0 : 1.0;
    uint8_t* r = block.data() + static_cast<size_t>(static_cast<int>(region) * RegionBytes);
    // The whole region is first set to empty slots, so slots beyond the points written read back
    // as empty.
    std::fill(r, r + RegionBytes, 0xFF);
    // Points past KeyPointSlots are dropped.
    const size_t n = std::min(points.size(), static_cast<size_t>(KeyPointSlots));
    for (size_t i = 0; i < n; ++i) {
        // Truncated, not rounded: X = 37.25 is stored as 372 and reads back as 37.2.
        const int x = Stored(points[i].x * 10.0);
        const int y = Stored(points[i].y * yMul);
        uint8_t* s = r + i * SlotBytes;
        s[0] = static_cast<uint8_t>(x >> 8);
        s[1] = static_cast<uint8_t>(x & 0xFF);
        s[2] = static_cast<uint8_t>(y >> 8);
        s[3] = static_cast<uint8_t>(y & 0xFF);
    }
}

int InsertByX(KeyPoints& points, KeyPoint p)
{
    // upper_bound puts the new point after every point with the same X, so equal X values keep the
    // order in which they were added; the returned value is its index.
    const auto at = std::upper_bound(points.begin(), points.end(), p.x,
                                     [](double x, const KeyPoint& q) { return x < q.x; });
    const auto it = points.insert(at, p);
    return static_cast<int>(it - points.begin());
}

double Round1(double x)
{
    double y = x * 10.0;
    // Halves go up: 2.25 gives 22.5, then 23, then 2.3; -1.25 gives -12.5, then -12, then -1.2.
    y = (y - std::floor(y) >= 0.5) ? std::ceil(y) : std::floor(y);
    return y / 10.0;
}

// ---- tables ----------------------------------------------------------------------------

std::array<int, 256> BuildTable256(const KeyPoints& points)
{
    std::vector<std::pair<int, double>> scaled;
    for (const KeyPoint& p : points)
        scaled.emplace_back(TruncToInt(p.x * 10.0 * 255.0 / 1000.0), p.y * 10.0 * 255.0 / 1000.0);
    std::vector<double> table(256, 0.0);
    // Unlike BuildTable64 there is no head fill, so entries below the first point's index stay 0.
    FillSegments(table, scaled, 255);
    std::array<int, 256> out{};
    for (size_t j = 0; j < out.size(); ++j) out[j] = TruncToInt(Round1(table[j]));
    return out;
}

std::vector<int> BuildTable64(const KeyPoints& points, int count, int lastIndex, int yFull, int xMax, int yMax)
{
    count = std::max(count, 0);
    // lastIndex can be below count - 1; entries past it stay 0.
    lastIndex = std::min(lastIndex, count - 1);
    std::vector<double> table(static_cast<size_t>(count), 0.0);
    // A non-positive X or Y maximum, a non-positive lastIndex plus one, or no points give an
    // all-zero table.
    if (xMax > 0 && yMax > 0 && lastIndex >= 0 && !points.empty()) {
        std::vector<std::pair<int, double>> scaled;
        for (const KeyPoint& p : points)
            scaled.emplace_back(TruncToInt(p.x * 10.0 * lastIndex / (xMax * 10.0)),
                                p.y * yFull / yMax);
        // The head takes the first point's value, as the tail takes the last's.
        const int head = std::min(scaled.front().first, lastIndex + 1);
        for (int m = 0; m < head; ++m) table[static_cast<size_t>(m)] = scaled.front().second;
        FillSegments(table, scaled, lastIndex);
    }
    std::vector<int> out(table.size());
    for (size_t j = 0; j < out.size(); ++j) out[j] = TruncToInt(Round1(table[j]));
    return out;
}

QByteArray TableBytes(std::span<const int> table)
{
    QByteArray out;
    out.reserve(static_cast<qsizetype>(table.size()));
    // Each value is limited to 0..255 and stored as one byte.
    for (int v : table) out.append(static_cast<char>(Clamp255(v)));
    return out;
}

// ---- point edits -----------------------------------------------------------------------

KeyPoint DragTarget(const KeyPoints& points, int i, double x, double y, const ChartLimits& limits)
{
    const int n = static_cast<int>(points.size());
    // An index outside the list gives a default point.
    if (i < 0 || i >= n) return {};
    const auto at = [&](int k) { return points[static_cast<size_t>(k)].x; };
    if (i == 0) x = limits.xMin;
    if (i == n - 1) x = limits.xMax;
    const bool inner = i > 0 && i < n - 1;
    if (inner) {
        // For example, with neighbours at 20 and 40, X = 45 becomes 39.9 and X = 15 becomes 20.1.
        if (at(i - 1) > x) x = at(i - 1) + 0.1;
        if (at(i + 1) < x) x = at(i + 1) - 0.1;
    }
    y = std::clamp(y, static_cast<double>(limits.yMin), static_cast<double>(limits.yMax));
    KeyPoint p{Round1(x), Round1(y)};
    // Neighbours on one X (or 0.1 apart) leave no room for the 0.1 margins:
    // the point then sits on a neighbour rather than passing it.
    if (inner) p.x = std::clamp(p.x, at(i - 1), std::max(at(i - 1), at(i + 1)));
    return p;
}

bool StepPoint(KeyPoints& points, int i, int mode, const ChartLimits& limits)
{
    const int n = static_cast<int>(points.size());
    if (i < 0 || i >= n) return false;
    KeyPoint& p = points[static_cast<size_t>(i)];
    const bool inner = i > 0 && i < n - 1;
    switch (mode) {
    case StepXUp: {
        if (!inner) return false;
        const double v = Round1(p.x + 0.1);
        // Neighbours are compared after rounding; a point at 39.9 below a neighbour at 40.0 cannot
        // step up, because 40.0 is not below 40.0.
        if (!(v < Round1(points[static_cast<size_t>(i + 1)].x))) return false;
        p.x = v;
        return true;
    }
    case StepXDown: {
        if (!inner) return false;
        const double v = Round1(p.x - 0.1);
        if (!(v > Round1(points[static_cast<size_t>(i - 1)].x))) return false;
        p.x = v;
        return true;
    }
    case StepYUp: {
        const double v = Round1(p.y + 0.1);
        // The Y limits are inclusive: Y can reach yMax and yMin exactly.
        if (v > limits.yMax) return false;
        p.y = v;
        return true;
    }
    case StepYDown: {
        const double v = Round1(p.y - 0.1);
        if (v < limits.yMin) return false;
        p.y = v;
        return true;
    }
    default:
        return false;
    }
}

int AddMidPoint(KeyPoints& points, int i)
{
    const int n = static_cast<int>(points.size());
    // Needs room for one more point and a next point after i, so the last index is refused.
    if (n >= MaxEditorPoints || i < 0 || i >= n - 1) return -1;
    const KeyPoint& a = points[static_cast<size_t>(i)];
    const KeyPoint& b = points[static_cast<size_t>(i + 1)];
    // For example (20, 10) and (40, 30) give (30, 20), placed at index i + 1.
    const KeyPoint mid{Round1((a.x + b.x) / 2), Round1((a.y + b.y) / 2)};
    // Placed right after point i, also when it lands on the next point's X.
    points.insert(points.begin() + i + 1, mid);
    return i + 1;
}

int DeleteInnerPoint(KeyPoints& points, int i)
{
    const int n = static_cast<int>(points.size());
    // The first and last points are never removed; the returned index is that of the point before
    // the removed one.
    if (i <= 0 || i >= n - 1) return -1;
    points.erase(points.begin() + i);
    return i - 1;
}

std::pair<int, int> XTrackRange(const KeyPoints& points, int i, int xMin)
{
    const int n = static_cast<int>(points.size());
    if (i <= 0 || i >= n - 1) return {xMin, xMin};
    // Tenths, one inside each neighbour: neighbours at 20 and 40 give 201..399.
    return {TruncToInt(points[static_cast<size_t>(i - 1)].x * 10 + 1),
            TruncToInt(points[static_cast<size_t>(i + 1)].x * 10 - 1)};
}

KeyPoints FivePoints(const ChartLimits& limits, std::optional<double> y)
{
    KeyPoints out;
    // Integer division: 0..100 gives a step of 25 and the X values 0, 25, 50, 75 and 100.
    const int step = (limits.xMax - limits.xMin) / 4;
    for (int i = 0; i <= 4; ++i) {
        const double x = step * i;
        // With no Y given, Y equals X, which gives a diagonal.
        out.push_back({x, y ? *y : x});
    }
    return out;
}

// ---- the 64-entry frequency chart -----------------------------------------------------

FrequencyChartLimits FrequencyLimitsFor(bool brake, const QByteArray& hardware)
{
    FrequencyChartLimits l;
    if (brake) {
        l.yMin = 1;
        l.yMax = 32;
    } else {
        // The throttle minimum is 4 when the hardware bytes contain the given model tag, otherwise
        // 2.
        l.yMin = hardware.contains("QX490") ? 4 : 2;
        l.yMax = 64;
    }
    // One quarter of headroom above the maximum: 64 gives 80, and 32 gives 40.
    l.axisMax = l.yMax + l.yMax / 4;
    return l;
}

QStringList FrequencyPresets(bool brake, int yMin)
{
    QStringList out;
    for (int j = 1; j <= 32; ++j) {
        if (brake) {
            // The C locale always writes a decimal point; brake entries are halves, so yMin 1
            // gives "0.5k" up to "16k".
            if (j >= yMin) out << QLocale::c().toString(j * 0.5, 'g', 6) + QLatin1Char('k');
        } else if (j >= yMin / 2) {
            // Throttle entries are whole numbers from yMin / 2, so yMin 4 gives "2k" up to "32k".
            out << QString::number(j) + QLatin1Char('k');
        }
    }
    return out;
}

QString KhzAxisLabel(int yUnits)
{
    // Y units are half-kilohertz steps: 64 is labelled "32k", and an odd unit is rounded down by
    // the integer division.
    return QString::number(yUnits / 2) + QLatin1Char('k');
}

QString PercentMarkText(const KeyPoint& p)
{
    // The leading space separates the text from the callout box's left border.
    return QString::asprintf(" X: %.1f%%, Y: %.1f%%", p.x, p.y);
}

QString KhzMarkText(const KeyPoint& p)
{
    // Y is halved to give kilohertz, so Y = 40 is shown as "20.0k".
    return QString::asprintf(" X: %.1f%%, Y: %.1fk", p.x, p.y / 2);
}
