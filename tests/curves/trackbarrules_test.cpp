#include "curves/trackbarrules.h"

#include <gtest/gtest.h>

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
