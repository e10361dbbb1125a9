#pragma once
// The plot-grid editors' model: a table drawn as a polyline through key
// points on a 544 x 286 grid. One model serves the 256-point curve and the
// 64-point rpm table (monotone, with a lock index) and the 64-point
// frequency curve (free to fall).

#include <QByteArray>
#include <QString>

#include <array>

struct PlotGrid {
    static constexpr int MaxKeys = 64;
    static constexpr int GridWidth = 544;
    static constexpr int GridHeight = 286;

    std::array<int, 256> m_values{};
    std::array<int, MaxKeys> m_keys{0, 255};
    int m_keyCount = 2;
    float m_xStep = 2.0f;
    float m_valueScale = 1.0f;
    float m_valueOffset = 0.0f;
    int m_keyLimit = 16;
    int m_lockIndex = 0;
    int m_selectedKey = 0;
    bool m_dragging = false;

    // The table kind is told by the last key point.
    bool Table64() const { return m_keyCount > 0 && m_keys[static_cast<size_t>(m_keyCount - 1)] == 63; }
    int Tolerance() const { return Table64() ? 4 : 8; }
    int LastKey() const { return m_keys[static_cast<size_t>(m_keyCount - 1)]; }
    int Value(int index) const { return m_values[static_cast<size_t>(index)]; }
    int KeyValue(int pos) const { return m_values[static_cast<size_t>(m_keys[static_cast<size_t>(pos)])]; }
};

enum class PlotButton { Left, Right, Other };

// ---- pixels -------------------------------------------------------------------------
// Table index under grid x (0..255, or 0..63 in a 64-point table).
int PlotIndexAt(double x, bool table64);
// Plotted value under grid y: 0..255; the frequency curve's lowest is 8.
int PlotValueAt(double y, int gridHeight);
int FrequencyValueAt(double y, int gridHeight);
// Where index i and value v are drawn.
inline double PlotX(const PlotGrid& g, int i) { return 16.0 + i * static_cast<double>(g.m_xStep); }
inline double PlotY(int v) { return 271.0 - v; }

// ---- the table between key points -----------------------------------------------------
// Straight segments between consecutive m_keys (single-precision slope, halves
// to even). `monotone`: a key below the one before it is raised first.
void InterpolateSegments(PlotGrid& g, bool monotone);

// ---- the curve / rpm editor (monotone, lock index) -------------------------------------
void GraphMouseDown(PlotGrid& g, PlotButton button, int p, int r);
// Returns the value after the rules (shown in the point tip).
int GraphMouseMove(PlotGrid& g, int p, int r);
void GraphReset(PlotGrid& g);
QString GraphTipText(const PlotGrid& g, int p, int r, bool onMove);

// ---- the frequency editor ------------------------------------------------------------
void FrequencyMouseDown(PlotGrid& g, PlotButton button, int p, int r);
void FrequencyMouseMove(PlotGrid& g, int p, int r);
void FrequencyReset(PlotGrid& g);
// The plotted value of a preset entry (8 for an index outside the list).
int FrequencyPresetValue(int index);
void FrequencyPreset(PlotGrid& g, int index);
QString FrequencyTipText(const PlotGrid& g, int p, int r);
// The ten presets, brake or throttle column.
QStringList FrequencyPresetEntries(bool brake);

// ---- tables in and out ---------------------------------------------------------------
// 256-point curve: m_values from the bytes and the key points recovered from
// the longest straight runs.
void LoadCurve256(PlotGrid& g, const QByteArray& table);
QByteArray SaveCurve256(const PlotGrid& g);
// 64-point rpm table between min and max rpm (max > min), lock index 2..64.
void LoadRpmTable(PlotGrid& g, const QByteArray& table, int minRpm, int maxRpm, int lockIndex);
QByteArray SaveRpmTable(const PlotGrid& g, int minRpm, int maxRpm);
// 64-entry frequency table in 0.5 kHz units.
void LoadFrequencyTable(PlotGrid& g, const QByteArray& table, bool brake, bool lowFloorHardware);
QByteArray SaveFrequencyTable(const PlotGrid& g, bool brake);
