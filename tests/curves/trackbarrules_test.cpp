#include "curves/trackbarrules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {
std::vector<int> Slice(const TrackBarTable& t, int from, int to)
{
    return {t.Values().begin() + from, t.Values().begin() + to + 1};
}
} // namespace

TEST(TrackBars, LoadingRaisesToANonDecreasingTable)
{
    TrackBarTable t;
    t.Build(256, 0, 255);
    for (int i = 0; i < 256; ++i) t.SetValue(i, i == 0 ? 16 : (i == 1 ? 5 : (i == 2 ? 32 : 0)));
    EXPECT_EQ(Slice(t, 0, 3), (std::vector<int>{16, 16, 32, 32}));
    EXPECT_EQ(t.Value(255), 32);
}

TEST(TrackBars, RaisingABarLiftsTheLowerBarsToItsRight)
{
    TrackBarTable t;
    t.Build(256, 0, 255);
    EXPECT_TRUE(t.SetValue(100, 50));
    EXPECT_EQ(t.Value(99), 0);
    EXPECT_EQ(t.Value(101), 50);
    EXPECT_EQ(t.Value(255), 50);
    // Below the left neighbour snaps back to it.
    t.SetValue(150, 80);
    t.SetValue(151, 10);
    EXPECT_EQ(t.Value(151), 80);
}

TEST(TrackBars, LinearFillBetweenTheLastTwoChanges)
{
    TrackBarTable t;
    t.Build(256, 0, 255);
    t.SetLinear(true);
    t.SetValue(10, 100);
    t.SetValue(20, 200);
    for (int j = 11; j <= 19; ++j) EXPECT_EQ(t.Value(j), 100 + 10 * (j - 10)) << j;
    t.SetValue(5, 50);
    for (int j = 6; j <= 19; ++j) EXPECT_EQ(t.Value(j), 50 + 10 * (j - 5)) << j;
    EXPECT_EQ(t.Value(4), 0);

    TrackBarTable forgot;
    forgot.Build(64, 0, 255);
    forgot.SetLinear(true);
    forgot.SetValue(10, 100);
    forgot.ForgetLastBar();   // the box was clicked between the two changes
    forgot.SetValue(20, 200);
    EXPECT_EQ(forgot.Value(15), 100);
}

TEST(TrackBars, RpmStepSnapsHalvesToEvenAndClamps)
{
    TrackBarTable t;
    t.Build(64, 1000, 9000);
    t.SetValue(3, 1234);          // loaded with step 1: exact
    EXPECT_EQ(t.Value(3), 1234);
    t.SetStep(50);
    const std::pair<double, int> cases[] = {{1260, 1250}, {1275, 1300}, {1325, 1300}, {1324, 1300}, {20000, 9000}, {0, 1000}};
    for (auto [v, s] : cases) EXPECT_EQ(t.Snap(v), s) << v;
    EXPECT_EQ(t.Value(3), 1234);        // a new step leaves loaded values as they are
    EXPECT_TRUE(t.SetValue(3, 1240));
    EXPECT_EQ(t.Value(3), 1250);
    EXPECT_FALSE(t.SetValue(3, 1260));   // snaps to the value it has: no change
}

namespace {

struct BarRange {
    int count;
    int minimum;
    int maximum;
    int step;   // after loading
};

// Ends on and off the step grid (9025 is a half step, which rounds down to
// the even 9000; 65535 rounds up past the top), below zero, and ranges with
// more positions than an int counts.
const BarRange kRanges[] = {
    {256, 0, 255, 1},
    {64, 1000, 9000, 50},
    {64, 1000, 9025, 50},
    {64, 1013, 65535, 50},
    {64, -46328, -34614, 52},
    {64, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 1},
    {64, std::numeric_limits<int>::min() + 5, std::numeric_limits<int>::max() - 5, 1000003},
};

std::string Describe(const BarRange& r)
{
    return std::to_string(r.minimum) + ".." + std::to_string(r.maximum) + " step " + std::to_string(r.step);
}

// The first place where the table falls or leaves its range; empty when none.
std::string Fault(const TrackBarTable& t)
{
    for (int i = 0; i < t.Count(); ++i) {
        if (t.Value(i) < t.Minimum() || t.Value(i) > t.Maximum())
            return "bar " + std::to_string(i) + " holds " + std::to_string(t.Value(i)) + " outside its range";
        if (i > 0 && t.Value(i) < t.Value(i - 1))
            return "bar " + std::to_string(i) + " holds " + std::to_string(t.Value(i)) + " below " +
                   std::to_string(t.Value(i - 1));
    }
    return {};
}

// Loads values as the editor does (step 1, bar 0 upward), then sets the step.
void Load(TrackBarTable& t, const BarRange& r, const std::vector<double>& values)
{
    t.Build(r.count, r.minimum, r.maximum);
    for (int i = 0; i < r.count; ++i) t.SetValue(i, values[static_cast<size_t>(i)]);
    t.SetStep(r.step);
}

} // namespace

TEST(TrackBars, EveryRangeAndStepKeepsTheTableFromFalling)
{
    for (const BarRange& r : kRanges) {
        SCOPED_TRACE(Describe(r));
        const double lo = r.minimum;
        const double hi = r.maximum;
        std::mt19937 random(static_cast<unsigned>(r.step) * 7919u + static_cast<unsigned>(r.count));
        // A value anywhere in the range, beyond either end now and then, or one of the ends.
        auto anyValue = [&]() -> double {
            switch (random() % 8) {
            case 0: return lo;
            case 1: return hi;
            case 2: return hi + (hi - lo) / 4;
            case 3: return lo - (hi - lo) / 4;
            default: return lo + (hi - lo) * std::uniform_real_distribution<double>(0, 1)(random);
            }
        };

        // Loading keeps every value exactly, raised to the largest one to its left.
        std::vector<double> loaded(static_cast<size_t>(r.count));
        for (double& v : loaded) v = std::nearbyint(anyValue());   // tables hold whole numbers
        TrackBarTable t;
        Load(t, r, loaded);
        double top = lo;
        for (int i = 0; i < r.count; ++i) {
            top = std::max(top, std::clamp(loaded[static_cast<size_t>(i)], lo, hi));
            EXPECT_EQ(t.Value(i), static_cast<int>(top)) << "bar " << i;
        }

        // The user raises and lowers bars, to the ends and beyond, with the
        // linear filling switched on and off between the changes.
        for (int change = 0; change < 600; ++change) {
            if (random() % 10 == 0) {
                t.SetLinear(!t.Linear());
                t.ForgetLastBar();
            }
            const int bar = static_cast<int>(random() % static_cast<unsigned>(r.count));
            const double current = t.Value(bar);
            double value = anyValue();
            if (random() % 3 == 0) value = random() % 2 ? std::max(value, current) : std::min(value, current);
            const std::vector<int> before = t.Values();
            const int last = t.LastBar();
            const bool changed = t.SetValue(bar, value);
            const std::string fault = Fault(t);
            ASSERT_EQ(fault, "") << "change " << change << ": bar " << bar << " given " << value
                                 << (t.Linear() ? " with linear filling after bar " + std::to_string(last) : "");
            // The bar shows its snapped value, or its left neighbour's when that is higher.
            const int snapped = t.Snap(value);
            ASSERT_EQ(changed, snapped != before[static_cast<size_t>(bar)]);
            if (!changed) {
                ASSERT_EQ(t.Values(), before);
                continue;
            }
            ASSERT_EQ(t.Value(bar), bar > 0 ? std::max(snapped, before[static_cast<size_t>(bar) - 1]) : snapped);
            // Nothing moves left of the change and of the bar the fill started from.
            const int from = t.Linear() && last < TrackBarTable::NoBar ? std::min(bar, last) : bar;
            for (int i = 0; i < from; ++i) ASSERT_EQ(t.Value(i), before[static_cast<size_t>(i)]) << "bar " << i;
        }
    }
}

// Filling between two bars at the maximum keeps every bar between them there,
// also when the maximum is off the step grid (9025 would snap to 9000).
TEST(TrackBars, ALinearFillAtTheMaximumStaysThere)
{
    for (const BarRange& r : kRanges) {
        SCOPED_TRACE(Describe(r));
        TrackBarTable t;
        Load(t, r, std::vector<double>(static_cast<size_t>(r.count), r.maximum));
        t.SetLinear(true);
        // Both bars are pulled down below their left neighbours and snap back.
        EXPECT_TRUE(t.SetValue(10, r.minimum));
        EXPECT_TRUE(t.SetValue(40, r.minimum));
        EXPECT_EQ(t.LastBar(), 40);
        EXPECT_EQ(t.Values(), std::vector<int>(static_cast<size_t>(r.count), r.maximum));
    }
}

// A fill that falls from the bar changed now to a lower bar changed before:
// the table is lifted to the new value over the whole fill, also where the
// first bar of the line equals it.
TEST(TrackBars, AFallingFillIsLiftedToTheBarChangedNow)
{
    TrackBarTable t;
    t.Build(64, 0, 255);
    t.SetLinear(true);
    t.SetValue(20, 100);
    t.SetValue(5, 105);   // the line from 105 down to 100 would hold 105, 105, 104, ...
    for (int j = 5; j < 64; ++j) EXPECT_EQ(t.Value(j), 105) << j;
    EXPECT_EQ(t.Value(4), 0);
}
