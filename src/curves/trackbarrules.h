#pragma once
// The track-bar table editor's rules: one bar per table entry, kept
// non-decreasing; with linear filling on, the bars between the bar changed
// last and the one changed now follow a straight line.

#include <cstddef>
#include <vector>

class TrackBarTable {
public:
    static constexpr int NoBar = 256;

    void Build(int count, int minimum, int maximum);
    int Count() const { return static_cast<int>(m_values.size()); }
    int Minimum() const { return m_min; }
    int Maximum() const { return m_max; }
    int Step() const { return m_step; }
    void SetStep(int step) { m_step = step > 0 ? step : 1; }
    int Value(int bar) const { return m_values[static_cast<size_t>(bar)]; }
    const std::vector<int>& Values() const { return m_values; }

    // A value given to a bar: the nearest multiple of the step (ties to the
    // even multiple), within the range.
    int Snap(double value) const;
    // Gives a bar a value as the user's move does: when the snapped value
    // differs from the bar's, the bar rules run. Returns whether it changed.
    bool SetValue(int bar, double value);

    void SetLinear(bool on) { m_linear = on; }
    bool Linear() const { return m_linear; }
    // The check box was clicked: the bar changed last is forgotten.
    void ForgetLastBar() { m_lastBar = NoBar; }
    int LastBar() const { return m_lastBar; }

private:
    void Changed(int bar);

    std::vector<int> m_values;
    int m_min = 0;
    int m_max = 255;
    int m_step = 1;
    bool m_linear = false;
    int m_lastBar = NoBar;
};
