/*
 * Tests FillParameterToComponent, which moves a device's parameter image into the controls of
 * built pages. Each test adds items to a PageRig with a mode and an entry list, then builds the
 * pages. It writes bytes into a TestDevice image at the offsets its ImageLayout gives and fills
 * the pages. It then checks the combo and edit contents and m_paramError. The cases cover how the
 * road, Corvelle, marine and aero families differ in minimum offsets, curve tables, mode rows and
 * custom values. They also check that bytes which do not fit the controls, or offsets that fall
 * outside the image, are reported as an error.
 */
#include "pagerig.h"

#include <gtest/gtest.h>

namespace {

// The hardware text given to the ROAD_ESC devices in these tests.
const char* const RoadHw = "DROVANETH_456A";

// SetItem takes the item, its default byte, its value byte and its maximum byte. For the road
// family, kind 0 shifts the default too: 12 - 10 marks entry 2. Corvelle marks entry 12,
// unshifted. Both show value 15 as index 15 - 10 = 5. Kind 1 marks its default 3 without any
// shift.
TEST(ImageFill, MinOffsetByFamily)
{
    struct Case {
        const char* what;
        const char* model;
        int mode;
        int marked;
    };
    // Defaults byte 12, values byte 15, minimum "10": the long road family
    // offsets the default, the Corvelle family does not; kind 1 never does.
    const Case cases[] = {
        {"road, kind 0", "ROAD_ESC", 0, 2},
        {"corvelle, kind 0", "Corvelle_V4", 0, 12},
        {"road, kind 1", "ROAD_ESC", 1, 3},
        {"corvelle, kind 1", "Corvelle_V4", 1, 3},
    };
    for (const Case& c : cases) {
        PageRig r;
        r.AddItem(c.mode, Numbers(21), "10");
        r.Build();
        TestDevice d = TestDevice::Make(c.model, RoadHw);
        d.SetCount(1);
        d.SetItem(0, c.mode == 0 ? 12 : 3, 15, 20);
        r.pages.FillParameterToComponent(d.View());
        EXPECT_FALSE(r.pages.m_paramError) << c.what;
        EXPECT_EQ(r.Combo(0).index, 5) << c.what;
        EXPECT_EQ(r.Combo(0).items.at(c.marked), QString::number(c.marked) + "(*)") << c.what;
    }

    // Corvelle with a list too short for the unshifted default.
    PageRig r;
    r.AddItem(0, Numbers(8), "10");
    r.Build();
    TestDevice d = TestDevice::Make("Corvelle_V4", "");
    d.SetCount(1);
    d.SetItem(0, 12, 15, 7);
    r.pages.FillParameterToComponent(d.View());
    EXPECT_TRUE(r.pages.m_paramError);
}

// Uses a minimum that is not a number. Kinds 0 and 1 subtract the minimum, so they fail; kind 4
// does not read it.
TEST(ImageFill, UnreadableMinimum)
{
    for (int mode : {0, 1, 4}) {
        PageRig r;
        r.AddItem(mode, Numbers(3), "ten");
        r.Build();
        TestDevice d = TestDevice::Make("ROAD_ESC", RoadHw);
        d.SetCount(1);
        d.SetItem(0, 0, 1, 2);
        r.pages.FillParameterToComponent(d.View());
        // Only the kinds that offset their value by the minimum depend on it.
        EXPECT_EQ(r.pages.m_paramError, mode != 4) << mode;
    }
}

// The device reports 20 items against the definition's maximum of 18. This is an error, yet all 20
// combos are still filled from their bytes: default 1 marked, maximum 2 giving three entries,
// value 2 as the index.
TEST(ImageFill, DeviceCountAgainstTheDefinition)
{
    PageRig r;
    for (int k = 0; k < 20; ++k) r.AddItem(0, Numbers(3));
    r.def.maxItems = 18;
    r.Build();
    TestDevice d = TestDevice::Make("ROAD_ESC", RoadHw);
    d.SetCount(20);
    for (int j = 0; j < 20; ++j) d.SetItem(j, 1, 2, 2);
    r.pages.FillParameterToComponent(d.View());
    EXPECT_TRUE(r.pages.m_paramError);
    // The other combos are still filled.
    EXPECT_EQ(r.Combo(19).items, QStringList({"0", "1(*)", "2"}));
    EXPECT_EQ(r.Combo(18).index, 2);
}

// The device counts one item. Past that count, item 1's value 4 and maximum 5 do not fit its two
// entries, but this raises no error. The combo is disabled and sits at index 1.
TEST(ImageFill, ItemsBeyondTheDeviceCount)
{
    PageRig r;
    r.AddItem(0, Numbers(3));
    r.AddItem(0, Numbers(2));   // too short for maximum 5 and current 4
    r.AddItem(0, Numbers(2));   // default entry 3 missing
    r.Build();
    TestDevice d = TestDevice::Make("ROAD_ESC", RoadHw);
    d.SetCount(1);
    d.SetItem(0, 0, 1, 2);
    d.SetItem(1, 1, 4, 5);
    r.pages.FillParameterToComponent(d.View());
    EXPECT_FALSE(r.pages.m_paramError);
    EXPECT_TRUE(r.Combo(0).enabled);
    EXPECT_FALSE(r.Combo(1).enabled);
    EXPECT_EQ(r.Combo(1).index, 1);

    // A default entry past the list still counts as an error, even on an item beyond the device
    // count.
    d.SetItem(2, 3, 0, 5);
    r.pages.FillParameterToComponent(d.View());
    EXPECT_TRUE(r.pages.m_paramError);
}

// Curve tables follow one another from C = values offset + 32. Kind 4 takes 256 bytes, kind 8 the
// next 256, and kind 9 128 bytes at C + 512. Kind 3 follows at C + 640, while kind 12 starts at C
// + 512 as well.
TEST(ImageFill, CurveTablesFollowEachOther)
{
    PageRig r;
    r.AddItem(4, Numbers(2));
    r.AddItem(8, Numbers(2));
    r.AddItem(9, Numbers(2));
    r.AddItem(3, Numbers(2));
    r.AddItem(12, Numbers(2));
    r.Build();
    TestDevice d = TestDevice::Make("ROAD_ESC", RoadHw);
    d.SetCount(5);
    for (int j = 0; j < 5; ++j) d.SetItem(j, 0, 0, 1);
    const int c = d.layout.m_valuesOffset + 32;
    EXPECT_EQ(c, 96);
    // Each 64-byte run gets its own byte i / 64 + 1, so a table's first byte tells where it
    // starts: C + 256 reads 5, and C + 640 reads 11, which is 0B.
    for (int i = 0; i < 256 * 2 + 128 * 2; ++i) d.At(c + i) = static_cast<uint8_t>(i / 64 + 1);
    r.pages.FillParameterToComponent(d.View());

    auto first = [&](int k) { return r.Edit(k).text.left(4); };
    EXPECT_EQ(r.Edit(0).text.size(), 512);
    EXPECT_EQ(first(0), "0101");   // C
    EXPECT_EQ(first(1), "0505");   // C + 256
    EXPECT_EQ(r.Edit(2).text.size(), 256);
    EXPECT_EQ(first(2), "0909");   // C + 512, the end of the settings block below
    EXPECT_EQ(first(3), "0B0B");   // C + 640
    EXPECT_EQ(r.Edit(4).text.size(), 128);
    EXPECT_EQ(first(4), "0909");   // the kind-12 series starts at C + 512 too
    EXPECT_EQ(d.layout.m_settingsStart + d.layout.m_settingsLength, c + 512 + 128);
}

// A track bar shows the device byte directly. The byte must lie inside the range and on a step.
// With "0-10/2", 4 passes but 3 falls between two steps. Kind 6 takes its range from min and max
// instead.
TEST(ImageFill, TrackBarValuesTheBarCannotShowAreAParameterError)
{
    const struct {
        int mode;
        const char* values;
        const char* min;
        const char* max;
        int device;
        bool error;
    } cases[] = {
        {5, "1-10/0.5", "0", "0", 5, false},
        {5, "1-10/0.5", "0", "0", 10, false},
        {5, "1-10/0.5", "0", "0", 0, true},    // below the range: the bar would show 1
        {5, "1-10/0.5", "0", "0", 11, true},   // above it: the bar would show 10
        {5, "0-10/2", "0", "0", 4, false},
        {5, "0-10/2", "0", "0", 3, true},      // between two steps
        {6, "", "1", "10", 10, false},
        {6, "", "1", "10", 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.values << c.min << "-" << c.max << " value " << c.device);
        PageRig r;
        ITEM& it = r.AddItem(c.mode, c.values, c.min);
        it.max = c.max;
        r.Build();
        // The checks below apply only to a track bar, so a case that built any other control is
        // stopped here.
        ASSERT_EQ(r.surface.Kind("eItem0"), ControlKind::TrackBar);
        TestDevice d = TestDevice::Make("ROAD_ESC", RoadHw);
        d.SetCount(1);
        d.SetItem(0, 0, c.device, 0);
        r.pages.FillParameterToComponent(d.View());
        EXPECT_EQ(r.pages.m_paramError, c.error);
        if (!c.error) {
            EXPECT_DOUBLE_EQ(r.Edit(0).value, c.device);
        }
    }
}

// This image layout follows the item count. With 44 items the maxima start 88 bytes after the
// defaults, and the tables start at values offset + 44. The settings length becomes 700.
TEST(ImageFill, CountLayout)
{
    PageRig r;
    r.AddItem(4, Numbers(3));
    r.def.maxItems = 60;
    r.Build();
    TestDevice d = TestDevice::Make("ROAD_ESC", RoadHw, false, true);
    d.SetCount(44);
    const int maxima = d.layout.m_defaultsOffset + 88;
    d.At(maxima) = 2;               // the maxima follow the item count
    d.At(d.layout.m_valuesOffset) = 1;
    d.At(d.layout.m_valuesOffset + 44) = 0xAB;   // tables start at V + count
    r.pages.FillParameterToComponent(d.View());
    EXPECT_FALSE(r.pages.m_paramError);
    EXPECT_EQ(d.layout.m_settingsLength, 700);
    EXPECT_EQ(d.layout.m_maximaOffset, maxima);
    EXPECT_EQ(r.Combo(0).items.size(), 3);
    // Maximum byte 2 gives three entries, and value byte 1 selects the second.
    EXPECT_EQ(r.Combo(0).index, 1);
    EXPECT_TRUE(r.Edit(0).text.startsWith("AB"));
}

// The mode count is written both at the header offset and at the first settings byte, and 15 name
// bytes follow it. The definition's list is kept only while it covers mode n. Otherwise it is
// replaced by n + 1 numbered entries. Zero bytes end the name, but spaces are kept.
TEST(ImageFill, ModeRow)
{
    struct Case {
        const char* what;
        const char* modes;   // the definition's list
        int n;
        const char* name;    // 15 bytes
        QStringList entries;
        QString shown;
    };
    const Case cases[] = {
        {"list of the definition kept", "Race|Street|Drift", 2, "ABC\0\0\0\0\0\0\0\0\0\0\0\0", {"Race", "Street", "Drift"}, "ABC"},
        {"list replaced by the device's count", "Race|Street", 2, "ABC            ", {"Mode 1", "Mode 2", "Mode 3"},
         "ABC            "},
        {"15 letters without end", "", 0, "ABCDEFGHIJKLMNO", {"Mode 1"}, "ABCDEFGHIJKLMNO"},
    };
    for (const Case& c : cases) {
        PageRig r;
        r.def.site.enabled = true;
        r.def.site.evalue = c.modes;
        r.AddItem(0, Numbers(2));
        r.Build();
        for (const char* model : {"ROAD_ESC", "MARINE_ESC"}) {
            TestDevice d = TestDevice::Make(model, RoadHw);
            const ImageLayout& l = d.layout;
            d.At(l.m_headerOffset) = static_cast<uint8_t>(c.n);
            d.At(l.m_settingsStart) = static_cast<uint8_t>(c.n);
            std::copy(c.name, c.name + 15, d.image.begin() + l.m_settingsStart + 1);
            d.SetCount(1);
            // Added again for each model so that every fill starts from the definition's list, not
            // from the entries the last model left behind.
            r.surface.AddCombo("cbMode", QString::fromUtf8(c.modes).split(u'|', Qt::SkipEmptyParts), 0);
            r.pages.FillParameterToComponent(d.View());
            EXPECT_EQ(r.surface.At("cbMode").items, c.entries) << c.what << " " << model;
            EXPECT_EQ(r.surface.At("cbMode").index, c.n) << c.what;
            EXPECT_EQ(r.surface.At("eName").text, c.shown) << c.what;
            EXPECT_FALSE(r.pages.m_paramError) << c.what;
        }
    }
}

// Mode byte 5 lies outside the two defined modes. The fill reports it, and writing the controls
// back to the image is refused as well.
TEST(ImageFill, ModeByteOutsideTheModes)
{
    PageRig r;
    r.def.site.enabled = true;
    r.def.site.evalue = "A|B";
    r.AddItem(0, Numbers(2));
    r.Build();
    TestDevice d = TestDevice::Make("ROAD_ESC", RoadHw);
    d.At(d.layout.m_headerOffset) = 1;
    d.At(d.layout.m_settingsStart) = 5;
    d.SetCount(1);
    r.pages.FillParameterToComponent(d.View());
    EXPECT_TRUE(r.pages.m_paramError);
    EXPECT_FALSE(r.pages.FillComponentToParameter(d.View()).ok);
}

// Only the value bytes are written, alternating 1 and 2. The marked defaults and the entry counts
// (maximum + 1) expected for each combo depend only on the model. AERO_UNIT fills just seven
// combos.
TEST(ImageFill, AeroUnits)
{
    struct Case {
        const char* model;
        bool protocolA;
        std::vector<int> marked;   // default per combo
        std::vector<int> lengths;  // entries after the cut: maximum + 1
    };
    const Case cases[] = {
        {"AERO_UNIT", true, {0, 0, 0, 2, 0, 1, 0}, {3, 3, 3, 4, 3, 4, 3}},
        {"AERO_UNIT_PID_V2", true, {1, 0, 0, 0, 0, 1, 1, 1}, {4, 3, 4, 4, 3, 4, 4, 3}},
        {"AERO_UNIT_V2", false, {1, 0, 0, 0, 0, 1, 1, 1}, {4, 3, 4, 4, 3, 4, 4, 3}},
    };
    for (const Case& c : cases) {
        PageRig r;
        for (int k = 0; k < 8; ++k) r.AddItem(0, Numbers(5));
        r.Build();
        TestDevice d = TestDevice::Make(c.model, "", c.protocolA);
        for (int j = 0; j < 8; ++j) d.At(d.layout.m_valuesOffset + j) = static_cast<uint8_t>(j % 2 + 1);
        r.pages.FillParameterToComponent(d.View());
        EXPECT_FALSE(r.pages.m_paramError) << c.model;
        for (size_t j = 0; j < c.marked.size(); ++j) {
            const MemSurface::Control& combo = r.Combo(static_cast<int>(j));
            EXPECT_EQ(combo.items.size(), c.lengths[j]) << c.model << " " << j;
            EXPECT_TRUE(combo.items.at(c.marked[j]).endsWith("(*)")) << c.model << " " << j;
            EXPECT_EQ(combo.index, static_cast<int>(j % 2 + 1)) << c.model << " " << j;
        }
        if (c.marked.size() == 7) {
            EXPECT_EQ(r.Combo(7).items.size(), 5);   // no eighth combo in this generation
        }
    }
}

// On the marine family, kind 0 takes no minimum offset. Custom items read 16-bit words at maxima +
// 16 + 2 × item for the minimum, 32 bytes further on for the maximum, and values + 16 + 2 × item
// for the value. Kind 2 is in tenths, so 5, 95 and 37 become 0.5, 9.5 and 3.7.
TEST(ImageFill, OtherFamilies)
{
    PageRig r;
    r.AddItem(0, Numbers(30), "10");
    r.AddItem(1, "1|2|Custom");
    r.AddItem(2, "1|2|Custom");
    r.AddItem(4, Numbers(2));
    r.Build();
    const QString initialTable = r.Edit(3).text;
    TestDevice d = TestDevice::Make("MARINE_ESC", "QX80");
    const ImageLayout& l = d.layout;
    d.SetCount(4);
    d.SetItem(0, 12, 15, 29);
    d.SetItem(1, 0, 2, 2);
    d.SetItem(2, 0, 1, 2);
    d.SetItem(3, 0, 0, 1);
    d.SetWord(l.m_maximaOffset + 16 + 2, 100);          // item 1 minimum
    d.SetWord(l.m_maximaOffset + 32 + 16 + 2, 900);     // item 1 maximum
    d.SetWord(l.m_valuesOffset + 16 + 2, 450);          // item 1 custom value
    d.SetWord(l.m_maximaOffset + 16 + 4, 5);
    d.SetWord(l.m_maximaOffset + 32 + 16 + 4, 95);
    d.SetWord(l.m_valuesOffset + 16 + 4, 37);
    // This byte would begin a curve table in the road family, so the kind-4 text must stay as it
    // was built.
    d.At(l.m_valuesOffset + 32) = 0x77;                  // no curve tables in these families
    r.pages.FillParameterToComponent(d.View());
    EXPECT_FALSE(r.pages.m_paramError);
    EXPECT_EQ(r.Combo(0).index, 15);   // no minimum offset
    EXPECT_TRUE(r.Combo(0).items.at(12).endsWith("(*)"));
    EXPECT_EQ(r.Edit(1).minimum, 100);
    EXPECT_EQ(r.Edit(1).maximum, 900);
    EXPECT_EQ(r.Edit(1).value, 450);
    EXPECT_DOUBLE_EQ(r.Edit(2).minimum, 0.5);
    EXPECT_DOUBLE_EQ(r.Edit(2).maximum, 9.5);
    EXPECT_DOUBLE_EQ(r.Edit(2).value, 3.7);
    EXPECT_EQ(r.Edit(3).text, initialTable);

    // A custom value outside its range on the custom entry cannot be shown.
    d.SetWord(l.m_valuesOffset + 16 + 2, 950);
    r.pages.FillParameterToComponent(d.View());
    EXPECT_TRUE(r.pages.m_paramError);
}

// Each layout moves one region to the end of the 16384-byte image or outside it. The flags say
// which families read that region and so must report an error.
TEST(ImageFill, OffsetsOutsideTheImage)
{
    struct Case {
        const char* what;
        ImageLayout layout;
        bool road, other, aero;   // which families read there
    };
    const Case cases[] = {
        {"header at the last byte", {48, 688, 64, 16383, 1424, 16}, true, true, false},
        {"defaults at the end", {48, 688, 64, 1376, 16380, 16}, true, true, false},
        {"values at the end", {48, 688, 16380, 1376, 1424, 16}, true, true, true},
        {"tables past the end", {48, 688, 16200, 1376, 1424, 16}, true, false, false},
        {"negative maxima", {48, 688, 64, 1376, -8, 16}, true, true, false},
        {"mode name past the end", {16380, 688, 64, 1376, 1424, 16}, true, true, false},
    };
    for (const Case& c : cases) {
        for (const char* model : {"ROAD_ESC", "MARINE_ESC", "AERO_UNIT"}) {
            PageRig r;
            r.def.site.enabled = true;
            for (int k = 0; k < 10; ++k) r.AddItem(k == 9 ? 8 : 0, Numbers(3));
            r.Build();
            r.surface.AddCombo("cbMode", {"Mode 1"}, 0);
            r.surface.Add("eName", ControlKind::TextBox);
            TestDevice d = TestDevice::Make(model, RoadHw);
            d.layout = c.layout;
            // The count is written next to the header, so it is skipped when the header's second
            // byte would lie outside the image.
            if (c.layout.m_headerOffset + 1 < 16384) d.SetCount(10);
            r.pages.FillParameterToComponent(d.View());
            // Chooses which flag to expect from the model's first letter, one per family tested.
            const bool expected = model[0] == 'R' ? c.road : model[0] == 'M' ? c.other : c.aero;
            EXPECT_EQ(r.pages.m_paramError, expected) << c.what << " " << model;
        }
    }
}

} // namespace
