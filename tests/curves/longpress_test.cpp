#include "curves/longpress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Plays a press held for `holdMs` against the two timers as the editor runs
// them (the repeat timer restarts with its new period after each tick) and
// returns the times, in ms from the press, of every step made.
std::vector<int> StepsOfHold(int holdMs)
{
    LongPressSchedule s;
    s.Press(3);
    std::vector<int> steps;
    int nextLong = LongPressSchedule::TickPeriod;
    int nextRepeat = -1;
    for (int t = 1; t < holdMs; ++t) {
        if (s.LongPressTimerOn() && t == nextLong) {
            nextLong += LongPressSchedule::TickPeriod;
            if (s.LongPressTick()) nextRepeat = t + s.RepeatPeriod();
        }
        if (s.RepeatTimerOn() && t == nextRepeat) {
            if (s.RepeatTick() == 3) steps.push_back(t);
            nextRepeat = t + s.RepeatPeriod();
        }
    }
    if (s.Release() == 3) steps.push_back(holdMs);
    return steps;
}

} // namespace

TEST(LongPress, HeldTwoSecondsRepeatsFasterAndTheReleaseAddsNoStep)
{
    const std::vector<int> steps = StepsOfHold(2000);
    // The long press begins at 500 ms; repeats 310, 570, 780, 940, 1050, 1110
    // ms after it, then every 10 ms until the release.
    const std::vector<int> first{810, 1070, 1280, 1440, 1550, 1610, 1620, 1630};
    ASSERT_GT(steps.size(), first.size());
    EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + static_cast<long>(first.size())), first);
    EXPECT_EQ(steps.back(), 1990);
    EXPECT_EQ(steps.size(), 6u + (1990 - 1610) / 10);
}

TEST(LongPress, ShortPressMakesExactlyOneStepOnRelease)
{
    for (int hold : {1, 100, 499}) {
        const std::vector<int> steps = StepsOfHold(hold);
        EXPECT_EQ(steps, std::vector<int>{hold}) << hold;
    }
}

TEST(LongPress, APressAfterALongOneStartsOver)
{
    LongPressSchedule s;
    s.Press(1);
    for (int i = 0; i < 10; ++i) s.LongPressTick();
    EXPECT_TRUE(s.LongPress());
    EXPECT_EQ(s.Release(), 0);
    EXPECT_FALSE(s.RepeatTimerOn());
    EXPECT_EQ(s.RepeatTick(), 0);   // a late tick after the release steps nothing
    s.Press(2);
    EXPECT_FALSE(s.LongPress());
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(s.LongPressTick());
    EXPECT_TRUE(s.LongPressTick());
    EXPECT_EQ(s.RepeatPeriod(), 310);
}
