#include "trackbarrules.h"

#include "curvetext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

void TrackBarTable::Build(int count, int minimum, int maximum)
{
    m_min = minimum;
    m_max = std::max(minimum, maximum);
    m_step = 1;
    m_values.assign(static_cast<size_t>(std::max(0, count)), m_min);
    m_lastBar = NoBar;
}

int TrackBarTable::Snap(double value) const
{
    const double snapped = RoundHalfEven(value / m_step) * static_cast<double>(m_step);
    return static_cast<int>(std::clamp(snapped, static_cast<double>(m_min), static_cast<double>(m_max)));
}

bool TrackBarTable::SetValue(int bar, double value)
{
    if (bar < 0 || bar >= Count()) return false;
    const int v = Snap(value);
    if (v == Value(bar)) return false;
    m_values[static_cast<size_t>(bar)] = v;
    Changed(bar);
    return true;
}

void TrackBarTable::Changed(int t)
{
    auto at = [this](int i) -> int& { return m_values[static_cast<size_t>(i)]; };
    // Never below the left neighbour.
    if (t > 0 && at(t) < at(t - 1)) at(t) = at(t - 1);
    const int v = at(t);
    // The last bar the linear fill gave a value to the right of t.
    int filledTo = t;
    if (m_linear) {
        const int last = m_lastBar;
        if (last < NoBar && last < Count() && last != t) {
            const int a = std::min(last, t);
            const int b = std::max(last, t);
            // The ends can lie further apart than an int holds, and so can a
            // point of the line from its first end.
            const float slope = static_cast<float>(static_cast<int64_t>(at(b)) - at(a)) / static_cast<float>(b - a);
            // A snapped point may lie beyond an end that is off the step grid
            // (a maximum such as 9025 with steps of 50): it stays between them.
            const int lowest = std::min(at(a), at(b));
            const int highest = std::max(at(a), at(b));
            for (int j = a + 1; j < b; ++j)
                at(j) = std::clamp(Snap(std::nearbyint(static_cast<double>(j - a) * slope) + at(a)), lowest, highest);
            filledTo = std::max(filledTo, b);
        }
        m_lastBar = t;
    }
    // Raise the lower bars to the right. A fill that falls from t towards a
    // lower bar changed earlier is lifted over its whole length.
    for (int k = t + 1; k < Count() && (k <= filledTo || at(k) < v); ++k) at(k) = std::max(at(k), v);
}
