#pragma once
// The rules of the key-point chart editors without widgets: where key points
// live in the 256-byte curve point block, the tables made from them, and the
// point edits (drag, steps, add, delete).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// ---- key points ------------------------------------------------------------------------

// X in percent of the throttle or brake travel; Y in percent of output (256-
// entry tables) or in 0.5 kHz units (64-entry tables).
struct KeyPoint {
    double x = 0;
    double y = 0;
    bool operator==(const KeyPoint&) const = default;
};
using KeyPoints = std::vector<KeyPoint>;

constexpr int CurvePointBlockBytes = 256;
constexpr int KeyPointSlots = 16;       // slots of one region
constexpr int MaxEditorPoints = 10;     // the editors add no point beyond this

// Four regions of sixteen 4-byte slots, in this order.
enum class CurveRegion { Throttle256 = 0, Brake256 = 1, Throttle64 = 2, Brake64 = 3 };
CurveRegion KeyPointRegion(bool table64, bool brake);

// The key points of a region, in slot order; a slot of four 0xFF bytes is
// empty. X is stored times 10; Y times 10 in the 256-entry regions and as it
// is in the 64-entry ones. A block shorter than 256 bytes gives no point.
KeyPoints ReadKeyPoints(std::span<const uint8_t> block, CurveRegion region);
// Rewrites the whole region: the points from its first slot (at most 16,
// values truncated toward zero and held within 0..65535), 0xFF after them.
void WriteKeyPoints(std::span<uint8_t> block, CurveRegion region, const KeyPoints& points);

// Inserts a point after every point whose X is not greater, so the points
// stay in ascending X and an equal X goes behind; returns its index.
int InsertByX(KeyPoints& points, KeyPoint p);

// Rounds to one decimal, halves up (12.25 -> 12.3, -0.25 -> -0.2).
double Round1(double x);

// ---- tables ----------------------------------------------------------------------------

// The 256-entry table of the points (X 0..100 %, Y 0..100 %). Entries
// before the first point stay 0, entries after the last take its value.
std::array<int, 256> BuildTable256(const KeyPoints& points);
// The `count`-entry table: X 0..xMax maps onto indexes 0..lastIndex and Y
// is scaled by yFull / yMax. Entries before the first point take its value,
// as those after the last point take the last one's.
std::vector<int> BuildTable64(const KeyPoints& points, int count, int lastIndex, int yFull, int xMax, int yMax);
// A table as bytes, each entry held within 0..255.
QByteArray TableBytes(std::span<const int> table);

// ---- point edits -----------------------------------------------------------------------

struct ChartLimits {
    int xMin = 0;
    int xMax = 100;
    int yMin = 0;
    int yMax = 100;
};

// Where point i goes when dragged to (x, y): the ends keep X at xMin and
// xMax, an inner point stays between its neighbours (equal X allowed), Y
// within yMin..yMax; both rounded to one decimal.
KeyPoint DragTarget(const KeyPoints& points, int i, double x, double y, const ChartLimits& limits);

enum StepMode { StepXUp = 1, StepXDown = 2, StepYUp = 3, StepYDown = 4 };
// One 0.1 step of point i; false (nothing changed) when the step may not go.
bool StepPoint(KeyPoints& points, int i, int mode, const ChartLimits& limits);

// Adds the point halfway to the next one after point i; the index of the
// new point, or -1 when i is the last point or there are 10 points or more.
int AddMidPoint(KeyPoints& points, int i);
// Deletes inner point i; the index to select then, or -1 when i is an end.
int DeleteInnerPoint(KeyPoints& points, int i);

// Range of the X track bar (tenths) for point i: strictly between the
// neighbours for an inner point, xMin..xMin for an end.
std::pair<int, int> XTrackRange(const KeyPoints& points, int i, int xMin);

// Five points at X 0, 25, 50, 75, 100 % of xMin..xMax: on the diagonal
// (y = nullopt) or all at the one Y.
KeyPoints FivePoints(const ChartLimits& limits, std::optional<double> y);

// ---- the 64-entry frequency chart -----------------------------------------------------

struct FrequencyChartLimits {
    int yMin = 2;
    int yMax = 64;
    int axisMax = 80;
};
// Brake curves 1..32 (0.5 to 16 kHz); others 2 (4 for "QX490" hardware)..64.
FrequencyChartLimits FrequencyLimitsFor(bool brake, const QByteArray& hardware);
// The preset frequencies of the editor's list: 1k..32k (from yMin / 2) or,
// for a brake curve, 0.5k..16k (from yMin half steps).
QStringList FrequencyPresets(bool brake, int yMin);
// Axis label of a Y value in 0.5 kHz units: "40k" for 80.
QString KhzAxisLabel(int yUnits);
// The point marks of the two charts.
QString PercentMarkText(const KeyPoint& p);
QString KhzMarkText(const KeyPoint& p);
