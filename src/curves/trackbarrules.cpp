#include "trackbarrules.h"

#include "curvetext.h"

#include <algorithm>
#include <cmath>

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
    if (m_linear) {
        const int last = m_lastBar;
        if (last < NoBar && last < Count() && last != t) {
            const int a = std::min(last, t);
            const int b = std::max(last, t);
            const float slope = static_cast<float>(at(b) - at(a)) / static_cast<float>(b - a);
            for (int j = a + 1; j < b; ++j) at(j) = Snap(RoundHalfEven(static_cast<double>(j - a) * slope) + at(a));
        }
        m_lastBar = t;
    }
    // Raise the lower bars to the right.
    for (int k = t + 1; k < Count() && at(k) < v; ++k) at(k) = v;
}
