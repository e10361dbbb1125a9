// The images of the simulated units: every area at the place its family's
// layout gives it, nothing overlapping, and the factory image at defaults.

#include "sim/simimage.h"
#include "sim/simpersonality.h"
#include "sim/simunit.h"

#include <gtest/gtest.h>

using namespace sim;

namespace {

uint8_t Byte(const QByteArray& image, int at)
{
    return static_cast<uint8_t>(image.at(at));
}

uint16_t Be16(const QByteArray& image, int at)
{
    return static_cast<uint16_t>((Byte(image, at) << 8) | Byte(image, at + 1));
}

} // namespace

// Every image of every personality, read back through the layout the
// program uses for that family and protocol.
TEST(SimImage, EveryPersonalityImageSitsWhereItsLayoutSaysAndNothingOverlaps)
{
    int checked = 0;
    for (const PersonalitySpec& p : PersonalityTable()) {
        for (const UnitSpec& spec : p.units) {
            for (bool b : {false, true}) {
                const ImageSpec& is = b ? spec.imageB : spec.imageA;
                if (is.size == 0) continue;
                SCOPED_TRACE(qPrintable(QStringLiteral("%1 protocol %2").arg(p.name, b ? "B" : "A")));
                const bool countLayout = b && (spec.capabilities & CapCountLayout);
                const bool modeTable = b && (spec.capabilities & CapModeTable);
                const ImageLayout layout = LayoutFor(!b, countLayout, spec.model, spec.hardware);
                const BuiltImage built = BuildImage(is, layout, countLayout, modeTable, false);
                const BuiltImage factory = BuildImage(is, layout, countLayout, modeTable, true);
                EXPECT_TRUE(built.problems.isEmpty()) << qPrintable(built.problems.join("; "));
                ASSERT_EQ(built.image.size(), is.size);

                const ResolvedLayout r = ResolveLayout(layout, countLayout, static_cast<int>(is.items.size()));
                const ImageLayout& l = r.layout;
                EXPECT_LE(l.m_settingsStart + l.m_settingsLength, is.size);
                const int n = static_cast<int>(is.items.size());
                for (int j = 0; j < n; ++j) {
                    const SimItem& it = is.items[static_cast<size_t>(j)];
                    EXPECT_EQ(Byte(built.image, l.m_valuesOffset + j), it.value) << "item " << j;
                    EXPECT_EQ(Byte(factory.image, l.m_valuesOffset + j), it.deflt) << "item " << j;
                    if (is.valuesOnly) continue;
                    EXPECT_EQ(Byte(built.image, l.m_defaultsOffset + j), it.deflt) << "item " << j;
                    EXPECT_EQ(Byte(built.image, l.m_maximaOffset + j), it.max) << "item " << j;
                }
                if (!is.valuesOnly) {
                    EXPECT_EQ(Byte(built.image, l.m_headerOffset), is.modeCount - 1);
                    EXPECT_EQ(Byte(built.image, l.m_headerOffset + 1), n);
                    EXPECT_EQ(Byte(built.image, l.m_settingsStart), is.modeByte);
                    EXPECT_EQ(built.image.mid(l.m_settingsStart + 1, 15),
                              is.modeName + QByteArray(15 - is.modeName.size(), ' '));
                    // The visibility row selector (item 0) names a mode that exists.
                    if (modeTable) {
                        EXPECT_LT(Byte(built.image, l.m_valuesOffset), is.modeCount);
                    }
                }
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 11);   // seven card controllers, esc-b, esc-b-plain, and both sides of the switching unit
}

TEST(SimImage, LongRoadImageInProtocolAHoldsCurvesThatEndTheSettingsBlock)
{
    Unit road(FindPersonality("card-road-a")->units.back());
    const QByteArray image = road.Image();
    ASSERT_EQ(image.size(), 4832);
    // S = 48, L = 688, V = 64, curve base 32: tables at 96, 352 and 608..735.
    EXPECT_EQ(image.mid(96, 256), CurveTable(256, 0));
    EXPECT_EQ(image.mid(352, 256), CurveTable(256, 1));
    EXPECT_EQ(image.mid(608, 128), CurveTable(128, 2));
    EXPECT_EQ(Byte(image, 736), FillerByte(736));
    EXPECT_EQ(road.InfoBlock().size(), 64);
    EXPECT_EQ(road.InfoBlock().mid(48, 16), QByteArray("R092071068018450"));
}

TEST(SimImage, CountLayoutFollowsTheItemCountAndWritesVisibilityRows)
{
    Unit esc(FindPersonality("esc-b")->units.back());
    const ResolvedLayout r = esc.Layout();
    ASSERT_EQ(r.count, 40);
    EXPECT_EQ(r.layout.m_settingsLength, 696);
    EXPECT_EQ(r.layout.m_maximaOffset, 32 + 80);
    EXPECT_EQ(r.curveBase, 40);
    const QByteArray image = esc.Image();
    // Rows at D + 4 x count + mode x count; mode 1 hides items 8, 9, 18, 24, 27 and 34.
    const int row1 = 32 + 4 * 40 + 40;
    EXPECT_EQ(Byte(image, row1 + 7), 1);
    EXPECT_EQ(Byte(image, row1 + 8), 0);
    EXPECT_EQ(Byte(image, row1 + 34), 0);
    EXPECT_EQ(Byte(image, 32 + 4 * 40 + 2 * 40 + 8), 1);   // mode 2 shows everything
    // Curve tables from V + count, the two 64-byte tables ending the block.
    EXPECT_EQ(image.mid(2064 + 40, 256), CurveTable(256, 0));
    EXPECT_EQ(image.mid(2064 + 40 + 512, 64), CurveTable(64, 2));
    EXPECT_EQ(image.mid(2064 + 40 + 576, 64), CurveTable(64, 3));
    EXPECT_EQ(2064 + 40 + 512 + 128, 2048 + 696);
}

TEST(SimImage, OtherFamilyCustomTablesAreBigEndianAtTheirOffsets)
{
    Unit marine(FindPersonality("card-other-a")->units.back());
    const QByteArray image = marine.Image();
    ASSERT_EQ(image.size(), 240);
    // Layout 176/64/192/0/96/32, curve base 32; item 3 custom 150 (20..250).
    EXPECT_EQ(Be16(image, 192 + 16 + 6), 150);
    EXPECT_EQ(Be16(image, 96 + 16 + 6), 20);
    EXPECT_EQ(Be16(image, 96 + 32 + 16 + 6), 250);
}

TEST(SimImage, ADescriptionWhoseAreasMeetIsReported)
{
    ImageSpec s;
    s.size = 4832;
    s.items.assign(40, SimItem{0, 0, 1});   // 40 values from 64 run into the curves at 96
    s.curves256 = 1;
    const ImageLayout layout = LayoutFor(true, false, "ROAD_ESC", "DROVANETH_456_V1");
    const BuiltImage built = BuildImage(s, layout, false, false, false);
    ASSERT_FALSE(built.problems.isEmpty());
    EXPECT_TRUE(built.problems.join(' ').contains("curve tables meets values"));

    ImageSpec small;
    small.size = 100;
    small.items.assign(4, SimItem{0, 0, 1});
    EXPECT_TRUE(BuildImage(small, layout, false, false, false).problems.join(' ').contains("outside"));
}

TEST(SimImage, CurvePointBlockHoldsSortedPointsAndEmptySlots)
{
    const QByteArray block = DefaultCurvePoints();
    ASSERT_EQ(block.size(), 256);
    // Region 0, slot 1: X 25.0 %, Y 18.0 %.
    EXPECT_EQ(Be16(block, 4), 250);
    EXPECT_EQ(Be16(block, 6), 180);
    EXPECT_EQ(block.mid(16, 48), QByteArray(48, '\xFF'));   // after the fourth point
    EXPECT_EQ(block.mid(192, 64), QByteArray(64, '\xFF'));  // the 64-entry brake region is empty
}
