/*
 * Checks the plot-grid rules that map mouse pixels to indexes and values, fill straight segments
 * between key points, and let the mouse edit 256-point curves, 64-entry RPM tables and 64-entry
 * frequency tables. A PlotGrid holds key indexes in m_keys (of which only the first m_keyCount are
 * used), one value per index in m_values, a key limit, a lock index and drag state. Each test
 * builds a grid with GraphReset, InterpolateSegments or a Load function, drives it with mouse-down
 * and mouse-move calls, and then reads keys and values back. The tables also round-trip through
 * the Save functions.
 */
#include "curves/plotgridrules.h"

#include "curves/curvetext.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <limits>
#include <numeric>
#include <vector>

namespace {

// Only the first m_keyCount entries of m_keys are live.
std::vector<int> Keys(const PlotGrid& g) { return {g.m_keys.begin(), g.m_keys.begin() + g.m_keyCount}; }
std::vector<int> Values(const PlotGrid& g, int from, int to)
{
    // Both ends are inclusive, so Values(g, 0, 8) gives nine entries.
    return {g.m_values.begin() + from, g.m_values.begin() + to + 1};
}

PlotGrid Identity256()
{
    PlotGrid g;
    GraphReset(g);
    return g;
}

// A 256-point curve with the given key points, interpolated.
PlotGrid Curve(std::initializer_list<std::pair<int, int>> points, int limit = 16)
{
    // Keys are appended in the order given and values are set only at their indexes;
    // InterpolateSegments(g, true) then fills every index between them.
    PlotGrid g;
    g.m_keyLimit = limit;
    g.m_keyCount = 0;
    for (auto [k, v] : points) {
        g.m_keys[static_cast<size_t>(g.m_keyCount++)] = k;
        g.m_values[static_cast<size_t>(k)] = v;
    }
    InterpolateSegments(g, true);
    return g;
}

PlotGrid RpmGrid(int lock)
{
    // 128 zero bytes make 64 sixteen-bit entries, all of them below the 1000 minimum.
    QByteArray table(128, '\0');
    PlotGrid g;
    g.m_keyLimit = 64;
    LoadRpmTable(g, table, 1000, 9000, lock);
    return g;
}

} // namespace

TEST(PlotGridPixels, IndexOfTheMouseX)
{
    struct Case {
        double x;
        bool t64;
        int index;
    };
    // Every case fits halving the pixel X, rounding halves to even, subtracting 8 and clamping to
    // 0..255. The 64-entry grid then divides by four, so pixel 48 gives 24, then 16, then index 4.
    const Case cases[] = {
        {0, false, 0},    {15, false, 0},   // 7.5 rounds to the even 8: still the first column
        {17, false, 0},   {18, false, 1},   {19, false, 2},    // 9.5 rounds to 10
        {524, false, 254}, {526, false, 255}, {543, false, 255},
        {18, true, 0},    {48, true, 4},    {524, true, 63},   {543, true, 63},
    };
    for (const Case& c : cases) EXPECT_EQ(PlotIndexAt(c.x, c.t64), c.index) << c.x << " " << c.t64;
}

TEST(PlotGridPixels, ValueOfTheMouseY)
{
    // With the bottom at 286, pixel 270 and everything below it give 0, pixel 269 gives 1, and
    // pixel 15 and above give 255.
    const std::pair<double, int> curve[] = {{286, 0}, {271, 0}, {270, 0}, {269, 1}, {270.5, 0}, {16, 254}, {15, 255}, {0, 255}};
    for (auto [y, v] : curve) EXPECT_EQ(PlotValueAt(y, 286), v) << y;
    // The frequency grid bottoms out at 8 instead of 0.
    const std::pair<double, int> freq[] = {{286, 8}, {263, 8}, {262, 8}, {261, 9}, {16, 254}, {15, 255}};
    for (auto [y, v] : freq) EXPECT_EQ(FrequencyValueAt(y, 286), v) << y;
}

TEST(PlotGridInterpolation, StraightSegmentsHalvesToEven)
{
    PlotGrid g;
    // The two keys on index 8 form a zero-length segment, and values are set only at key indexes.
    g.m_keys = {0, 4, 8, 8, 12};
    g.m_keyCount = 5;
    g.m_values[0] = 0;
    g.m_values[4] = 10;    // slope 2.5: 2.5 -> 2, 5, 7.5 -> 8
    g.m_values[8] = 4;     // falls
    g.m_values[12] = 20;   // a key twice on index 8 is a segment of length 0
    PlotGrid free = g;
    // With true the curve never falls: the segment from 10 down to 4 is held at 10, and the next
    // segment starts from that 10 rather than from 4.
    InterpolateSegments(g, true);
    EXPECT_EQ(Values(g, 0, 8), (std::vector<int>{0, 2, 5, 8, 10, 10, 10, 10, 10}));
    EXPECT_EQ(Values(g, 9, 12), (std::vector<int>{12, 15, 18, 20}));   // 10 + 2.5 j
    // With false the falling segment is interpolated as it is.
    InterpolateSegments(free, false);
    EXPECT_EQ(Values(free, 4, 8), (std::vector<int>{10, 8, 7, 6, 4}));   // -1.5: 8.5 -> 8, 7, 5.5 -> 6
}

TEST(PlotGridCurve, ResetGivesTheIdentityWithTwoKeys)
{
    PlotGrid g = Curve({{0, 40}, {100, 90}, {255, 200}});
    // Reset drops every inner key, whatever the curve held.
    GraphReset(g);
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 255}));
    std::vector<int> identity(256);
    std::iota(identity.begin(), identity.end(), 0);
    EXPECT_EQ(Values(g, 0, 255), identity);
}

TEST(PlotGridCurve, LeftClickOnAKeyColumnSetsItsHeightAndInsertsElsewhere)
{
    PlotGrid g = Identity256();
    // Index 100 is not a key, so a key is inserted, the segment from index 0 is refilled (index 50
    // becomes 15) and dragging starts.
    GraphMouseDown(g, PlotButton::Left, 100, 30);   // a new key point at 100
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 100, 255}));
    EXPECT_EQ(g.Value(100), 30);
    EXPECT_EQ(g.Value(50), 15);
    EXPECT_TRUE(g.m_dragging);
    // A second click on the same column moves the existing key instead of adding another one.
    GraphMouseDown(g, PlotButton::Left, 100, 60);
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 100, 255}));
    EXPECT_EQ(g.Value(100), 60);
}

TEST(PlotGridCurve, KeyLimitReachedSelectsOnlyANearKeyToTheRight)
{
    PlotGrid g = Curve({{0, 0}, {10, 10}, {20, 20}, {255, 255}}, 4);
    // At the limit of four keys nothing is added. The click selects key 20 only because it lies
    // fewer than 8 indexes to the right and, as the second grid shows, close enough in value.
    GraphMouseDown(g, PlotButton::Left, 14, 20);   // key 20 lies 6 to the right, at the clicked height
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 10, 20, 255}));
    EXPECT_EQ(g.m_keys[static_cast<size_t>(g.m_selectedKey)], 20);
    g.m_dragging = false;
    PlotGrid far = Curve({{0, 0}, {10, 10}, {20, 20}, {255, 255}}, 4);
    GraphMouseDown(far, PlotButton::Left, 13, 40);   // near enough to the right, but 20 below the click
    EXPECT_FALSE(far.m_dragging);
    EXPECT_EQ(Keys(far), (std::vector<int>{0, 10, 20, 255}));
    GraphMouseDown(far, PlotButton::Left, 12, 20);   // 20 is 8 right of 12: not strictly within
    EXPECT_FALSE(far.m_dragging);
}

TEST(PlotGridCurve, FirstKeyRaisesLaterKeysAndLastKeyLowersEarlierOnes)
{
    PlotGrid up = Curve({{0, 0}, {100, 50}, {255, 255}});
    // Raising the first key lifts every later value below 80 up to it; the 255 at the end is
    // already higher and stays.
    GraphMouseDown(up, PlotButton::Left, 0, 80);
    EXPECT_EQ(up.Value(0), 80);
    EXPECT_EQ(up.Value(100), 80);
    EXPECT_EQ(up.Value(50), 80);
    EXPECT_EQ(up.Value(255), 255);

    PlotGrid down = Curve({{0, 10}, {100, 200}, {255, 255}});
    // Lowering the last key pulls earlier values above 150 down to it, while index 0 at 10 is left
    // alone.
    GraphMouseDown(down, PlotButton::Left, 255, 150);
    EXPECT_EQ(down.Value(255), 150);
    EXPECT_EQ(down.Value(100), 150);
    EXPECT_EQ(down.Value(0), 10);
}

TEST(PlotGridCurve, AnInnerKeyNeverFallsBelowThePreviousOne)
{
    PlotGrid g = Curve({{0, 0}, {50, 100}, {150, 120}, {255, 255}});
    // An inner key asked to go below the previous key's 100 is held at 100.
    GraphMouseDown(g, PlotButton::Left, 150, 20);
    EXPECT_EQ(g.Value(150), 100);
    // The drag moves the key's index to 140 and keeps its value at 100.
    GraphMouseMove(g, 140, 5);   // dragged left and down: moves, stays at 100
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 50, 140, 255}));
    EXPECT_EQ(g.Value(140), 100);
    // A drag past key 50 is refused, so the key stays at index 140.
    GraphMouseMove(g, 40, 5);    // not past its neighbour
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 50, 140, 255}));
}

TEST(PlotGridCurve, RightClickRemovesInnerKeysOnlyAndMiddleClickNothing)
{
    PlotGrid g = Curve({{0, 0}, {50, 100}, {150, 120}, {255, 255}});
    const PlotGrid before = g;
    // A button other than left or right changes neither the values nor the keys.
    GraphMouseDown(g, PlotButton::Other, 50, 200);
    EXPECT_EQ(g.m_values, before.m_values);
    EXPECT_EQ(Keys(g), Keys(before));
    // Right clicks on the first and last keys never remove them.
    GraphMouseDown(g, PlotButton::Right, 0, 0);
    GraphMouseDown(g, PlotButton::Right, 255, 255);
    EXPECT_EQ(Keys(g), Keys(before));
    // Key 50 is 3 indexes away and 2 below the click, so it is removed and the segment from 0 to
    // 120 is refilled.
    GraphMouseDown(g, PlotButton::Right, 47, 98);   // 3 left of key 50, value within 8
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 150, 255}));
    EXPECT_EQ(g.Value(75), 60);   // 0 .. 120 over 150: 0.8 per index
}

TEST(PlotGridCurve, MoreThanSixteenKeysCannotBeRemoved)
{
    // 17 keys: the curve recovered from a table of 16 bends keeps them all.
    PlotGrid g;
    // Keys at 0, 10, ..., 150 and 255 make 17 keys; a right click on key 50 then removes nothing.
    g.m_keyCount = 17;
    for (int i = 0; i < 16; ++i) {
        g.m_keys[static_cast<size_t>(i)] = i * 10;
        g.m_values[static_cast<size_t>(i * 10)] = i * 10;
    }
    g.m_keys[16] = 255;
    g.m_values[255] = 255;
    InterpolateSegments(g, true);
    GraphMouseDown(g, PlotButton::Right, 50, 50);
    EXPECT_EQ(g.m_keyCount, 17);
}

TEST(PlotGridRpm, ResetRisesToTheLockIndexThenHolds)
{
    // With lock 40, reset keeps keys 0 and 39 and makes every index from 40 to 63 a key, 26 keys
    // in all. Values rise from 0 to 255 over indexes 0 to 39.
    PlotGrid g = RpmGrid(40);
    GraphReset(g);
    EXPECT_EQ(g.m_keyCount, 26);
    std::vector<int> keys{0, 39};
    for (int i = 40; i <= 63; ++i) keys.push_back(i);
    EXPECT_EQ(Keys(g), keys);
    // 255 / 39 = 6.5384617 per index.
    EXPECT_EQ(Values(g, 0, 3), (std::vector<int>{0, 7, 13, 20}));
    // 13 × 6.5384617 gives exactly 85, and 38 × 6.5384617 gives about 248.5, which shows as 248.
    EXPECT_EQ(g.Value(13), 85);
    EXPECT_EQ(g.Value(38), 248);
    EXPECT_EQ(Values(g, 39, 63), std::vector<int>(25, 255));

    // With lock 64 nothing is held, and the reset is a single line from index 0 to 63.
    PlotGrid full = RpmGrid(64);
    GraphReset(full);
    EXPECT_EQ(Keys(full), (std::vector<int>{0, 63}));
    EXPECT_EQ(full.Value(63), 255);
}

TEST(PlotGridRpm, LockedIndexesIgnoreClicksAndDrags)
{
    PlotGrid g = RpmGrid(40);
    // Index 45 lies past lock 40, so the click changes nothing.
    const auto before = g.m_values;
    GraphMouseDown(g, PlotButton::Left, 45, 10);
    EXPECT_EQ(g.m_values, before);
    // Loading made every index a key, so the click sets index 20 to 100 and index 21 is raised to
    // match it.
    GraphMouseDown(g, PlotButton::Left, 20, 100);   // every index is a key: sets it
    EXPECT_EQ(g.Value(20), 100);
    EXPECT_EQ(g.Value(21), 100);   // raised up to it
    EXPECT_EQ(g.Value(40), 255);
    // The first key stays at 0, whatever height it is clicked to.
    GraphMouseDown(g, PlotButton::Left, 0, 50);      // the first key stays at the bottom
    EXPECT_EQ(g.Value(0), 0);
}

TEST(PlotGridRpm, RightClickAndResetMakeRoomForInsertion)
{
    PlotGrid g = RpmGrid(40);
    // Keys at or past the lock index cannot be removed.
    GraphMouseDown(g, PlotButton::Right, 45, 255);   // past the lock: not removed
    EXPECT_EQ(g.m_keyCount, 64);
    GraphMouseDown(g, PlotButton::Right, 10, 0);
    EXPECT_EQ(g.m_keyCount, 63);
    // The removal freed a slot, so a left click on index 10 inserts that key again.
    GraphMouseDown(g, PlotButton::Left, 10, 0);
    EXPECT_EQ(g.m_keyCount, 64);
    EXPECT_EQ(g.m_keys[10], 10);
}

TEST(PlotGridRpm, TablesInAndOut)
{
    QByteArray table(128, '\0');
    // Writes entry u as a big-endian 16-bit number at byte 2u.
    auto set = [&table](int u, int v) {
        table[2 * u] = static_cast<char>(v >> 8);
        table[2 * u + 1] = static_cast<char>(v & 0xFF);
    };
    set(0, 5000);    // entry 0 opens at the bottom
    set(1, 2000);    // (2000 - 1000) / 31.25 = 32
    set(2, 1016);    // 0.512 -> 1
    set(3, 1008);    // 0.256 -> 0
    set(4, 900);     // below the minimum -> 0
    set(5, 60000);   // far above: no upper bound while open
    PlotGrid g;
    // Values are (rpm - 1000) / 31.25, where 31.25 = (9000 - 1000) / 256, and are rounded. Entry 0
    // is forced to 0, entries below the minimum give 0, and nothing caps the top, so 60000 gives
    // 1888. Index 39 holds 255 from lock 40 even though its entry was 0.
    LoadRpmTable(g, table, 1000, 9000, 40);
    EXPECT_EQ(Values(g, 0, 5), (std::vector<int>{0, 32, 1, 0, 0, 1888}));
    EXPECT_EQ(g.Value(38), 0);
    EXPECT_EQ(g.Value(39), 255);
    EXPECT_EQ(g.m_keyCount, 64);
    // Saving multiplies by 31.25, adds 1000 and truncates; entry 63 comes back as the 9000
    // maximum.
    const QByteArray out = SaveRpmTable(g, 1000, 9000);
    auto entry = [&out](int u) { return (static_cast<uint8_t>(out[2 * u]) << 8) | static_cast<uint8_t>(out[2 * u + 1]); };
    EXPECT_EQ(entry(0), 1000);
    EXPECT_EQ(entry(1), 2000);
    EXPECT_EQ(entry(5), 60000);
    EXPECT_EQ(entry(39), 8968);   // 255 x 31.25 + 1000 = 8968.75
    EXPECT_EQ(entry(63), 9000);
}

// Ranges from damaged lists: entries stay within their 16 bits, and the
// widest spans of the int range convert without overflow.
TEST(PlotGridRpm, EntriesStayWithinSixteenBitsOverAnyRange)
{
    constexpr int Lo = std::numeric_limits<int>::min();
    constexpr int Hi = std::numeric_limits<int>::max();
    const struct {
        int minRpm, maxRpm;
        int first, top, last;   // entries 0, 39 (held at the top of the plot) and 63
    } cases[] = {
        {0, 80000, 0, 65535, 65535},      // 255 x 312.5 = 79687.5: held, not wrapped
        {-5000, 5000, 0, 4960, 5000},     // below 0: held at 0
        {Lo, Hi, 0, 65535, 65535},
        {60000, 70000, 60000, 65535, 65535},
    };
    for (const auto& c : cases) {
        QByteArray table(128, '\0');
        // Every entry starts at 0xFFFF, so each range is tested with values well above the top of
        // the plot.
        for (int u = 0; u < 64; ++u) SetEntry16(table, u, 0xFFFF);
        PlotGrid g;
        LoadRpmTable(g, table, c.minRpm, c.maxRpm, 40);
        const QByteArray out = SaveRpmTable(g, c.minRpm, c.maxRpm);
        EXPECT_EQ(Entry16(out, 0), c.first) << c.minRpm << ".." << c.maxRpm;
        EXPECT_EQ(Entry16(out, 39), c.top) << c.minRpm << ".." << c.maxRpm;
        EXPECT_EQ(Entry16(out, 63), c.last) << c.minRpm << ".." << c.maxRpm;
    }
}

TEST(PlotGridRpm, LockIndexOutsideTheRangeIsClamped)
{
    // Locks below 2 or above 64 are clamped into that range, and the last key is index 63 in every
    // case.
    for (int lock : {-5, 0, 1, 65, 300}) {
        PlotGrid g = RpmGrid(lock);
        GraphReset(g);
        EXPECT_GE(g.m_lockIndex, 2);
        EXPECT_LE(g.m_lockIndex, 64);
        EXPECT_LE(g.m_keyCount, PlotGrid::MaxKeys);
        EXPECT_EQ(g.LastKey(), 63);
    }
}

TEST(PlotGridCurve, KeyRecoveryFindsTheLongestStraightRuns)
{
    QByteArray identity(256, '\0');
    for (int i = 0; i < 256; ++i) identity[i] = static_cast<char>(i);
    PlotGrid g;
    // The identity is one straight run, so only the two ends become keys, and saving gives back
    // the same bytes.
    LoadCurve256(g, identity);
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 255}));
    EXPECT_EQ(SaveCurve256(g), identity);

    QByteArray knee(256, static_cast<char>(200));
    for (int i = 0; i <= 100; ++i) knee[i] = static_cast<char>(2 * i);
    LoadCurve256(g, knee);
    // The knee gives keys at both ends of the 2i run and at 255, after the flat 200.
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 100, 255}));

    // Equal ends qualify whatever lies between: the run ends at 254 and then
    // cannot go on, so the last key becomes 255.
    QByteArray zigzag(256, '\0');
    for (int i = 1; i < 256; i += 2) zigzag[i] = 1;
    LoadCurve256(g, zigzag);
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 255}));
}

TEST(PlotGridFrequency, TablesInAndOut)
{
    // Every byte is 8 except for 16 at index 20 and 3 at index 30.
    QByteArray table(64, static_cast<char>(8));
    table[20] = 16;
    table[30] = 3;
    PlotGrid g;
    // In throttle mode a byte is halved, which drops an odd low bit, and multiplied by 8, so 8
    // gives 32, 16 gives 64 and 3 gives 8. A key is placed on each side of each change, plus one
    // at each end.
    LoadFrequencyTable(g, table, false, false);
    EXPECT_EQ(g.Value(0), 32);
    EXPECT_EQ(g.Value(20), 64);
    EXPECT_EQ(g.Value(30), 8);   // 3 -> 1 kHz steps: 1 x 8
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 19, 20, 21, 29, 30, 31, 63}));
    // Saving divides by 8 and doubles, so the byte 3 comes back as 2.
    const QByteArray out = SaveFrequencyTable(g, false);
    EXPECT_EQ(static_cast<uint8_t>(out[30]), 2);   // an odd byte comes back even
    EXPECT_EQ(static_cast<uint8_t>(out[20]), 16);
    EXPECT_FLOAT_EQ(g.m_valueScale, 62.0f / 256.0f);
    EXPECT_EQ(g.m_valueOffset, 2.0f);

    // In brake mode the byte is multiplied by 8 without halving, so 3 gives 24 and saves back as
    // 3.
    LoadFrequencyTable(g, table, true, false);
    EXPECT_EQ(g.Value(30), 24);
    EXPECT_EQ(static_cast<uint8_t>(SaveFrequencyTable(g, true)[30]), 3);
    // The fourth argument moves the value offset from 2 to 4.
    LoadFrequencyTable(g, table, false, true);
    EXPECT_EQ(g.m_valueOffset, 4.0f);
}

TEST(PlotGridFrequency, ResetAndPresets)
{
    PlotGrid g;
    LoadFrequencyTable(g, QByteArray(64, static_cast<char>(20)), false, false);
    // The reset undoes the key added by the click. A flat reset saves as 2 per byte for the
    // throttle and 1 for the brake.
    FrequencyMouseDown(g, PlotButton::Left, 30, 100);
    FrequencyReset(g);
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 63}));
    EXPECT_EQ(SaveFrequencyTable(g, false), QByteArray(64, 2));
    EXPECT_EQ(SaveFrequencyTable(g, true), QByteArray(64, 1));
    // Preset 9 saves as 0x40 for the throttle and 0x20 for the brake, and its label in the
    // throttle list is 32k.
    FrequencyPreset(g, 9);
    EXPECT_EQ(SaveFrequencyTable(g, false), QByteArray(64, 0x40));
    EXPECT_EQ(SaveFrequencyTable(g, true), QByteArray(64, 0x20));
    FrequencyPreset(g, 12);
    EXPECT_EQ(g.Value(10), 8);
    EXPECT_EQ(FrequencyPresetEntries(true).at(0), QStringLiteral("0.5k"));
    EXPECT_EQ(FrequencyPresetEntries(false).at(9), QStringLiteral("32k"));
}

TEST(PlotGridFrequency, CurveMayFallAndNothingIsRaised)
{
    PlotGrid g;
    g.m_keyLimit = 64;
    // Bytes of 32 load as 128 in throttle mode: 32 / 2 × 8.
    LoadFrequencyTable(g, QByteArray(64, static_cast<char>(32)), false, false);   // flat at 128
    FrequencyMouseDown(g, PlotButton::Left, 20, 200);
    // Unlike the curve grid, the frequency grid lets a later key sit below an earlier one. Index
    // 30 lies halfway from 200 to 20, so it gives 110, and index 63 stays at 128.
    FrequencyMouseDown(g, PlotButton::Left, 40, 20);
    EXPECT_EQ(Keys(g), (std::vector<int>{0, 20, 40, 63}));
    EXPECT_EQ(g.Value(20), 200);
    EXPECT_EQ(g.Value(40), 20);
    EXPECT_EQ(g.Value(63), 128);
    EXPECT_EQ(g.Value(30), 110);
    // The drag moves key 40 to index 41 and down to 8, the lowest frequency value, without lifting
    // it to key 20's 200.
    FrequencyMouseMove(g, 41, 8);   // dragged on below its left neighbour
    EXPECT_EQ(g.Value(41), 8);
    EXPECT_EQ(g.Value(20), 200);
}

TEST(PlotGridTips, Texts)
{
    PlotGrid curve = Identity256();
    // Index 127 and value 127 both read as 50 %; the bool only changes the spacing after the X
    // value.
    EXPECT_EQ(GraphTipText(curve, 127, 127, false), QStringLiteral("X: 50%    Y: 50%"));
    EXPECT_EQ(GraphTipText(curve, 255, 0, true), QStringLiteral("X: 100%   Y: 0%"));
    PlotGrid rpm = RpmGrid(40);
    EXPECT_EQ(GraphTipText(rpm, 0, 31, false), QStringLiteral("X: 1    Y: 2000"));
    EXPECT_EQ(GraphTipText(rpm, 63, 31, true), QStringLiteral("X: 64   Y: 2000"));
    PlotGrid freq;
    LoadFrequencyTable(freq, QByteArray(64, 2), false, false);
    // On the frequency grid, value 255 reads as 32k.
    EXPECT_EQ(FrequencyTipText(freq, 63, 255), QStringLiteral("X: 100%   Y: 32k"));
}
