/*
 * Checks the key-point helpers: one-decimal rounding, reading and writing the 16-slot regions of a
 * 256-byte block, turning percent key points into 256- and 64-entry tables, editing points by
 * drag, step, insert and delete, and the limits and labels of the frequency chart. The block tests
 * build their input with EmptyBlock and PutSlot, so every byte a test does not write is 0xFF. The
 * step tests copy their points for each case, so every case starts from the same state.
 */
#include "curves/keypoints.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <array>
#include <cstdint>
#include <vector>

namespace {

// Every byte starts as 0xFF, which the reader counts as an empty slot only when all four bytes of
// a slot are 0xFF.
std::array<uint8_t, 256> EmptyBlock()
{
    std::array<uint8_t, 256> b{};
    b.fill(0xFF);
    return b;
}

// Stores X then Y as big-endian 16-bit words at byte offset at; x 500, for example, becomes 0x01
// 0xF4.
void PutSlot(std::array<uint8_t, 256>& b, int at, uint16_t x, uint16_t y)
{
    b[static_cast<size_t>(at)] = static_cast<uint8_t>(x >> 8);
    b[static_cast<size_t>(at + 1)] = static_cast<uint8_t>(x & 0xFF);
    b[static_cast<size_t>(at + 2)] = static_cast<uint8_t>(y >> 8);
    b[static_cast<size_t>(at + 3)] = static_cast<uint8_t>(y & 0xFF);
}

} // namespace

TEST(Round1, HalvesGoUp)
{
    // Halves move toward positive infinity, so -0.25 gives -0.2 rather than -0.3, while -1.26 is
    // past the half and still gives -1.3.
    const struct { double in, out; } cases[] = {
        {12.25, 12.3}, {-0.25, -0.2}, {0.04, 0.0}, {1.449, 1.4}, {127.5, 127.5}, {99.96, 100.0}, {-1.26, -1.3},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Round1(c.in), c.out) << c.in;
}

TEST(KeyPointBlock, ReadsRegionsSkippingOnlyAllFfSlots)
{
    // Regions start at bytes 0, 64, 128 and 192 and use 4-byte slots; the 256-entry regions hold X
    // and Y in tenths, so 500 and 400 read back as 50 and 40, while the 64-entry regions divide
    // only X.
    auto b = EmptyBlock();
    PutSlot(b, 0, 0, 0);           // 00 00 00 00 is a point at (0, 0)
    PutSlot(b, 4, 500, 400);
    PutSlot(b, 12, 1000, 1000);    // slot 2 stays empty
    PutSlot(b, 64, 300, 250);      // brake region
    PutSlot(b, 128, 500, 16);      // 64-entry throttle: Y as it is
    PutSlot(b, 196, 0xFFFF, 0x00FF);   // not all FF: a point
    EXPECT_EQ(ReadKeyPoints(b, CurveRegion::Throttle256), (KeyPoints{{0, 0}, {50, 40}, {100, 100}}));
    EXPECT_EQ(ReadKeyPoints(b, CurveRegion::Brake256), (KeyPoints{{30, 25}}));
    EXPECT_EQ(ReadKeyPoints(b, CurveRegion::Throttle64), (KeyPoints{{50, 16}}));
    // X 0xFFFF becomes 6553.5 after the division by ten and Y 0x00FF stays 255; the slot counts as
    // a point because only its first two bytes are 0xFF.
    EXPECT_EQ(ReadKeyPoints(b, CurveRegion::Brake64), (KeyPoints{{6553.5, 255}}));
    // A 100-byte span holds all 64 bytes of the first region, yet it still yields no points.
    EXPECT_TRUE(ReadKeyPoints(std::span<const uint8_t>(b.data(), 100), CurveRegion::Throttle256).empty());
}

TEST(KeyPointBlock, StoredOutOfOrderComesBackAscending)
{
    auto b = EmptyBlock();
    // The slots hold X 80.0 and then X 20.0, and the reader returns them sorted by X.
    PutSlot(b, 128, 800, 10);
    PutSlot(b, 132, 200, 20);
    EXPECT_EQ(ReadKeyPoints(b, CurveRegion::Throttle64), (KeyPoints{{20, 20}, {80, 10}}));
}

TEST(KeyPointBlock, WriteRewritesTheWholeRegionOnly)
{
    auto b = EmptyBlock();
    // Seven brake points at X 0 to 60 fill slots up to byte 91, so the write must return slots 5
    // and 6 to 0xFF.
    for (int s = 0; s < 7; ++s) PutSlot(b, 64 + 4 * s, static_cast<uint16_t>(s * 100), 5);
    PutSlot(b, 0, 1, 2);
    // Seven points became five; X 33.35 and Y 12.34 are truncated.
    const KeyPoints pts{{0, 0}, {33.35, 12.34}, {50, 50}, {70, 7000}, {100, 100}};
    // Values are multiplied by ten and truncated: 33.35 gives 333 (0x014D) and 12.34 gives 123
    // (0x7B), while Y 7000 gives 70000 and is clamped to 65535.
    WriteKeyPoints(b, CurveRegion::Brake256, pts);
    const std::vector<uint8_t> expect{0x00, 0x00, 0x00, 0x00, 0x01, 0x4D, 0x00, 0x7B, 0x01, 0xF4, 0x01, 0xF4,
                                      0x02, 0xBC, 0xFF, 0xFF,    // 70000 held at 65535
                                      0x03, 0xE8, 0x03, 0xE8};
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 64, b.begin() + 84), expect);
    // Every slot after the fifth point, up to the end of the brake region at byte 127, is empty
    // again.
    for (int i = 84; i < 128; ++i) EXPECT_EQ(b[static_cast<size_t>(i)], 0xFF) << i;
    EXPECT_EQ(b[1], 1);   // the throttle region is untouched
    EXPECT_EQ(b[128], 0xFF);

    // In a 64-entry region Y is not scaled, so 12.34 truncates to 12 (0x0C) while X still becomes
    // 333.
    WriteKeyPoints(b, CurveRegion::Brake64, {{33.35, 12.34}});
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 192, b.begin() + 196), (std::vector<uint8_t>{0x01, 0x4D, 0x00, 0x0C}));
}

TEST(KeyPointBlock, RegionsByTableAndBrake)
{
    // The first argument selects the 64-entry regions and the second selects the brake half.
    EXPECT_EQ(KeyPointRegion(false, false), CurveRegion::Throttle256);
    EXPECT_EQ(KeyPointRegion(false, true), CurveRegion::Brake256);
    EXPECT_EQ(KeyPointRegion(true, false), CurveRegion::Throttle64);
    EXPECT_EQ(KeyPointRegion(true, true), CurveRegion::Brake64);
}

TEST(BuildTable256, ResetDiagonalIsTheIdentity)
{
    // FivePoints with no limits and no Y gives the reset diagonal, which maps each index onto
    // itself.
    const auto t = BuildTable256(FivePoints({}, std::nullopt));
    for (int j = 0; j < 256; ++j) EXPECT_EQ(t[static_cast<size_t>(j)], j);
}

TEST(BuildTable256, HalfOutputLineAndTail)
{
    // 100 % travel is index 255 and 50 % output 127.5, which truncates to 127.
    const auto t = BuildTable256({{0, 0}, {100, 50}});
    EXPECT_EQ(t[0], 0);
    // With 127.5 at index 255 the line rises 0.5 per index, so index 1 is 0.5 and truncates to 0,
    // while index 2 is exactly 1.
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[2], 1);
    EXPECT_EQ(t[3], 1);
    EXPECT_EQ(t[200], 100);
    EXPECT_EQ(t[255], 127);
}

TEST(BuildTable256, BeforeTheFirstPointStaysZeroAfterTheLastTakesIt)
{
    // X 20 % is index 51, Y 50 % is 127.5; X 80 % is index 204.
    const auto t = BuildTable256({{20, 50}, {80, 100}});
    // Index 50 lies before the first point and stays 0; from index 204 to 255 the table holds the
    // last point's 255.
    EXPECT_EQ(t[50], 0);
    EXPECT_EQ(t[51], 127);
    EXPECT_EQ(t[204], 255);
    EXPECT_EQ(t[255], 255);
}

TEST(BuildTable256, ZeroLengthSegmentsGiveTheEndValue)
{
    // 10.0 and 10.1 % both land on index 25.
    auto t = BuildTable256({{0, 0}, {10, 20}, {10.1, 40}, {100, 100}});
    EXPECT_EQ(t[24], 49);    // 51 * 24 / 25 = 48.96
    // Index 25 takes the end value of the zero-length segment, 40 % or 102, rather than the 20 %
    // (51) that the segment starts from.
    EXPECT_EQ(t[25], 102);
    EXPECT_EQ(t[26], 102);   // 102 + 153 / 230
    // Two last points on index 255: the table ends with the last one.
    t = BuildTable256({{0, 0}, {100, 50}, {100, 100}});
    // The zero-length last segment sits on index 255, so only that entry jumps to 255 while index
    // 254 still follows the 50 % line.
    EXPECT_EQ(t[254], 127);
    EXPECT_EQ(t[255], 255);
}

TEST(TableBytes, EntriesAreHeldWithinAByte)
{
    // Entries below 0 become 0x00 and entries above 255 become 0xFF instead of wrapping.
    const std::vector<int> t{-5, 0, 127, 255, 256, 510};
    EXPECT_EQ(TableBytes(t), QByteArray::fromHex("00007FFFFFFF"));
    // A point above the axis no longer wraps: 200 % gives 255, not 510 & 255.
    const auto big = BuildTable256({{0, 0}, {100, 200}});
    // Before TableBytes clamps it, index 255 of the 200 % line would hold 510.
    EXPECT_EQ(static_cast<uint8_t>(TableBytes(big).at(255)), 255);
}

TEST(BuildTable64, PeakInTheMiddle)
{
    // Y is 2 at both ends and 64 at 50 %, which falls on index 31; the rising half therefore spans
    // 31 indexes and the falling half 32.
    const auto t = BuildTable64({{0, 2}, {50, 64}, {100, 2}}, 64, 63, 64, 100, 64);
    ASSERT_EQ(t.size(), 64u);
    EXPECT_EQ(t[0], 2);
    EXPECT_EQ(t[15], 32);   // 2 + 62 * 15 / 31
    EXPECT_EQ(t[31], 64);
    EXPECT_EQ(t[47], 33);   // 64 - 62 * 16 / 32
    EXPECT_EQ(t[63], 2);
}

TEST(BuildTable64, FlatResetAndScaledY)
{
    // A flat Y of 2 fills every entry with 2. With the fourth argument at 32 instead of 64, Y 64
    // comes out as 32.
    EXPECT_EQ(BuildTable64(FivePoints({}, 2.0), 64, 63, 64, 100, 64), std::vector<int>(64, 2));
    EXPECT_EQ(BuildTable64({{0, 64}, {100, 64}}, 64, 63, 32, 100, 64), std::vector<int>(64, 32));
}

TEST(BuildTable64, HeadTakesTheFirstPoint)
{
    // The first point at 50 % (index 31): the entries before it run at its
    // frequency rather than at 0 kHz.
    const auto t = BuildTable64({{50, 16}, {100, 32}}, 64, 63, 64, 100, 64);
    // Indexes 0 to 30 repeat the first point's 16. Index 47 lies halfway along the span from 31 to
    // 63, so it gives 24.
    EXPECT_EQ(t[0], 16);
    EXPECT_EQ(t[30], 16);
    EXPECT_EQ(t[47], 24);
    EXPECT_EQ(t[63], 32);
    // With no points, every entry is 0.
    EXPECT_EQ(BuildTable64({}, 64, 63, 64, 100, 64), std::vector<int>(64, 0));
}

TEST(PointEdits, DragKeepsEndsOrderAndLimits)
{
    // Default ChartLimits keep Y between 0 and 100, as the cases with Y 120 and -3 show.
    const ChartLimits l;
    const KeyPoints pts{{0, 0}, {10, 10}, {20, 20}, {100, 100}};
    const struct { int i; double x, y; KeyPoint out; } cases[] = {
        {1, 25, 10, {19.9, 10}},        // stops 0.1 left of its right neighbour
        {1, -5, 10, {0.1, 10}},
        {1, 12.34, 45.66, {12.3, 45.7}},
        {3, 50, 120, {100, 100}},       // last keeps X 100; Y held at 100
        {0, 40, -3, {0, 0}},
    };
    // DragTarget returns the target without changing pts. X is held 0.1 inside each neighbour, and
    // X and Y both round to one decimal, so 12.34 and 45.66 give 12.3 and 45.7.
    for (const auto& c : cases) EXPECT_EQ(DragTarget(pts, c.i, c.x, c.y, l), c.out) << c.i << " " << c.x;

    // Neighbours on one X: the point can only sit on them, never cross.
    const KeyPoints same{{0, 0}, {50, 10}, {50, 20}, {50, 30}, {100, 100}};
    // Both neighbours sit at X 50, so the allowed range is empty and the point stays on 50
    // whichever way it is dragged.
    EXPECT_DOUBLE_EQ(DragTarget(same, 2, 70, 20, l).x, 50);
    EXPECT_DOUBLE_EQ(DragTarget(same, 2, 30, 20, l).x, 50);
    const ChartLimits freq{0, 100, 2, 64};
    // The Y minimum here is 2, so Y 0.5 is raised to 2.
    EXPECT_DOUBLE_EQ(DragTarget(pts, 1, 10, 0.5, freq).y, 2);
}

TEST(PointEdits, StepsStopAtNeighboursAndLimits)
{
    const ChartLimits l;
    // Point 1 sits 0.1 below the Y limit and 0.1 left of point 2. A step up in Y therefore reaches
    // the limit, while a step up in X would land on the neighbour and is refused.
    const KeyPoints start{{0, 0}, {10, 99.9}, {10.1, 60}, {100, 100}};
    const struct { int i; int mode; bool applied; KeyPoint after; } cases[] = {
        {1, StepXUp, false, {10, 99.9}},    // right neighbour at 10.1
        {1, StepXDown, true, {9.9, 99.9}},
        {1, StepYUp, true, {10, 100}},
        {3, StepYUp, false, {100, 100}},
        {0, StepYDown, false, {0, 0}},
        {0, StepXUp, false, {0, 0}},        // ends do not move in X
        {3, StepXDown, false, {100, 100}},
        {2, StepYDown, true, {10.1, 59.9}},
    };
    // StepPoint returns false and leaves the point as it was when a step is refused.
    for (const auto& c : cases) {
        KeyPoints pts = start;
        EXPECT_EQ(StepPoint(pts, c.i, c.mode, l), c.applied) << c.i << " mode " << c.mode;
        EXPECT_EQ(pts[static_cast<size_t>(c.i)], c.after) << c.i << " mode " << c.mode;
    }
    KeyPoints low{{0, 2}, {100, 2}};
    // With a Y minimum of 2, a point already at 2 cannot step down.
    EXPECT_FALSE(StepPoint(low, 0, StepYDown, {0, 100, 2, 64}));
}

TEST(PointEdits, AddAndDelete)
{
    KeyPoints pts = FivePoints({}, std::nullopt);
    // The midpoint of points 1 and 2 (X 25 and 50) is inserted at index 2 as 37.5, 37.5.
    EXPECT_EQ(AddMidPoint(pts, 1), 2);
    EXPECT_EQ(pts[2], (KeyPoint{37.5, 37.5}));
    EXPECT_EQ(AddMidPoint(pts, 5), -1);   // the last point
    while (pts.size() < 10) AddMidPoint(pts, 0);
    EXPECT_EQ(AddMidPoint(pts, 0), -1);

    // Between points 0.1 apart the new point comes right after the selected
    // one, on the next point's X at most.
    KeyPoints close{{0, 0}, {10, 0}, {10.1, 10}, {100, 100}};
    // The new point takes Y halfway between its neighbours, 5, and the X order is kept.
    EXPECT_EQ(AddMidPoint(close, 1), 2);
    EXPECT_DOUBLE_EQ(close[2].y, 5);
    for (size_t i = 1; i < close.size(); ++i) EXPECT_LE(close[i - 1].x, close[i].x) << i;

    KeyPoints d = FivePoints({}, std::nullopt);
    // The two end points cannot be deleted; deleting an inner point returns the index of the point
    // before it.
    EXPECT_EQ(DeleteInnerPoint(d, 0), -1);
    EXPECT_EQ(DeleteInnerPoint(d, 4), -1);
    EXPECT_EQ(DeleteInnerPoint(d, 2), 1);
    EXPECT_EQ(d, (KeyPoints{{0, 0}, {25, 25}, {75, 75}, {100, 100}}));
}

TEST(PointEdits, XTrackRangeAndFivePoints)
{
    const KeyPoints pts{{0, 0}, {25, 1}, {50, 2}};
    // Point 1 may range in X from 0.1 to 49.9, returned in tenths as 1 to 499; end points get (0,
    // 0).
    EXPECT_EQ(XTrackRange(pts, 1, 0), std::make_pair(1, 499));
    EXPECT_EQ(XTrackRange(pts, 0, 0), std::make_pair(0, 0));
    EXPECT_EQ(XTrackRange(pts, 2, 0), std::make_pair(0, 0));
    EXPECT_EQ(FivePoints({0, 100, 4, 64}, 4.0), (KeyPoints{{0, 4}, {25, 4}, {50, 4}, {75, 4}, {100, 4}}));
}

TEST(FrequencyChart, LimitsByItemAndHardware)
{
    const struct { bool brake; QByteArray hw; int yMin, yMax, axisMax; } cases[] = {
        {true, "QX490_A", 1, 32, 40}, {false, "QX490_A", 4, 64, 80}, {false, "CV5_80A", 2, 64, 80},
    };
    for (const auto& c : cases) {
        // Limits depend on whether the chart is for the brake and on the hardware name; in the
        // brake case the maximum and the axis are half the throttle's.
        const FrequencyChartLimits l = FrequencyLimitsFor(c.brake, c.hw);
        EXPECT_EQ(l.yMin, c.yMin);
        EXPECT_EQ(l.yMax, c.yMax);
        EXPECT_EQ(l.axisMax, c.axisMax);
    }
}

TEST(FrequencyChart, PresetLists)
{
    // The count and first label follow the second argument: 2 gives 32 labels from 1k to 32k, and
    // 4 gives one label fewer, starting at 2k.
    const QStringList throttle = FrequencyPresets(false, 2);
    ASSERT_EQ(throttle.size(), 32);
    EXPECT_EQ(throttle.first(), "1k");
    EXPECT_EQ(throttle.last(), "32k");
    const QStringList qx = FrequencyPresets(false, 4);
    ASSERT_EQ(qx.size(), 31);
    EXPECT_EQ(qx.first(), "2k");
    // Under a German default locale the brake labels still use a decimal point. The default locale
    // is restored before any assertion can end the test.
    QLocale::setDefault(QLocale(QLocale::German));
    const QStringList brake = FrequencyPresets(true, 1);
    QLocale::setDefault(QLocale::c());
    ASSERT_EQ(brake.size(), 32);
    EXPECT_EQ(brake.at(0), "0.5k");
    EXPECT_EQ(brake.at(2), "1.5k");
    EXPECT_EQ(brake.last(), "16k");
}

TEST(FrequencyChart, LabelsAndMarks)
{
    // Axis values are halved into kHz, so 80 gives 40k and 10 gives 5k.
    EXPECT_EQ(KhzAxisLabel(80), "40k");
    EXPECT_EQ(KhzAxisLabel(10), "5k");
    EXPECT_EQ(KhzAxisLabel(0), "0k");
    EXPECT_EQ(PercentMarkText({37.5, 100}), " X: 37.5%, Y: 100.0%");
    // The Y of 17 is also halved, to 8.5k, while the percent text keeps one decimal.
    EXPECT_EQ(KhzMarkText({50, 17}), " X: 50.0%, Y: 8.5k");
}
