/*
 * Tests that writing the controls back into a device image stores what the controls show, and that
 * a refused write leaves the image byte for byte as it was. Each test adds items to a PageRig,
 * makes a TestDevice for a model family, and calls Build before FillParameterToComponent fills the
 * controls from the image. It then edits the controls, calls FillComponentToParameter, and checks
 * either the raw image bytes or a fresh rebuild and reload. A parameter error found during the
 * fill blocks the later write, so fill must come before write.
 */
#include "pagerig.h"

#include "params/itemkinds.h"

#include <gtest/gtest.h>

namespace {

const char* const RoadHw = "DROVANETH_456A";

// Each byte is (i*7+seed) & 0xFF as two uppercase hex digits, so the text is 2*bytes characters
// long and its first byte always equals seed. For example, bytes=2 and seed=9 gives "0910".
QString HexPattern(int bytes, int seed)
{
    QString s;
    for (int i = 0; i < bytes; ++i) s += QStringLiteral("%1").arg((i * 7 + seed) & 0xFF, 2, 16, QChar('0')).toUpper();
    return s;
}

// Items of every control kind, with device bytes that fit them.
void AddAllKinds(PageRig& r, TestDevice& d, bool shiftedDefault, bool curves = true)
{
    // mode and values feed AddItem; def, value and max are the per-item bytes given to
    // TestDevice::SetItem.
    struct Kind {
        int mode;
        QString values;
        QString min;
        int def, value, max;
    };
    // shiftedDefault only moves the first kind's default from 2 to 12; every other row is the same
    // for all families.
    const Kind kinds[] = {
        {0, Numbers(40), "10", shiftedDefault ? 12 : 2, 15, 29},
        {1, Numbers(30), "10", 3, 15, 29},
        {2, Numbers(5), "0", 1, 2, 4},
        {4, Numbers(3), "0", 0, 1, 2},
        {9, Numbers(3), "0", 0, 1, 2},
        {5, Numbers(51), "0", 0, 20, 0},
        {13, "5A|10A|15A|20A", "0", 10, 15, 20},
        {11, Numbers(4), "0", 0, 1, 3},
        {7, {}, "0", 0, 0, 0},
        {10, {}, "0", 0, 0, 0},
        {3, Numbers(3), "0", 0, 2, 2},
        {8, Numbers(3), "0", 0, 0, 2},
    };
    for (const Kind& k : kinds) {
        // When a layout has no room for curve tables, those kinds are left out, so later items
        // take lower indices; Read and ChangeEverything follow def.itemCount and stay in step.
        if (!curves && CurveTableBytes(k.mode) > 0) continue;
        ITEM& it = r.AddItem(k.mode, k.values, k.min);
        it.eunit = "A";
        // Items are numbered in the order they are added, so itemCount - 1 is the one just added.
        d.SetItem(r.def.itemCount - 1, k.def, k.value, k.max);
    }
    // The device count matches the items actually added, which can be fewer when curves is false.
    d.SetCount(r.def.itemCount);
}

// What a user can change, read from the controls.
struct Shown {
    std::vector<int> indices;
    QStringList texts;
    std::vector<double> values;
};

// Controls that are absent read as -2 (index), empty text or -1 (value), so snapshots of the same
// page always line up item by item.
Shown Read(PageRig& r)
{
    Shown s;
    for (int k = 0; k < r.def.itemCount; ++k) {
        const ControlKind combo = r.surface.Kind(ComboName(k));
        // -2 rather than -1, so a missing combo never compares equal to a combo with nothing
        // selected.
        s.indices.push_back(combo == ControlKind::Combo ? r.Combo(k).index : -2);
        const ControlKind edit = r.surface.Kind(EditName(k));
        s.texts << (edit == ControlKind::TextBox ? r.Edit(k).text : QString());
        s.values.push_back(edit == ControlKind::TrackBar || edit == ControlKind::SpinBox ? r.Edit(k).value : -1);
    }
    return s;
}

// Every combo to its last entry, new tables, a new track-bar and custom value.
void ChangeEverything(PageRig& r, bool customValues)
{
    for (int k = 0; k < r.def.itemCount; ++k) {
        const ITEM& it = r.def.items[static_cast<size_t>(k)];
        if (r.surface.Kind(ComboName(k)) == ControlKind::Combo) {
            MemSurface::Control& c = r.surface.At(ComboName(k));
            // Choosing the last entry guarantees a change whenever the builder selected another
            // one.
            c.index = static_cast<int>(c.items.size()) - 1;
        }
        switch (r.surface.Kind(EditName(k))) {
        case ControlKind::TextBox:
            // Seed k makes each item's table differ, and the length is exactly the table size, so
            // the write accepts it.
            if (CurveTableBytes(it.mode) > 0) r.surface.At(EditName(k)).text = HexPattern(CurveTableBytes(it.mode), k);
            break;
        case ControlKind::TrackBar:
            r.surface.At(EditName(k)).value = 33;
            break;
        case ControlKind::SpinBox:
            // Mode 2 gets a fractional value to exercise decimals; other spin boxes get a whole
            // number.
            if (customValues) r.surface.At(EditName(k)).value = it.mode == 2 ? 4.2 : 321;
            break;
        default:
            break;
        }
    }
}

TEST(ImageWrite, RoundTripPerFamily)
{
    struct Case {
        const char* model;
        bool protocolA;
        bool shiftedDefault;
        bool tablesAndTracks;   // these families carry curve tables and track bars
        bool curves;            // the layout has room for curve tables
    };
    const Case cases[] = {
        {"ROAD_ESC", true, true, true, true},
        {"ROAD_ESC", false, true, true, true},
        {"Corvelle_HV_V5", true, false, true, false},
        {"MARINE_ESC", true, false, false, true},
        {"MARINE_ESC", false, false, false, true},
    };
    for (const Case& c : cases) {
        PageRig r;
        TestDevice d = TestDevice::Make(c.model, RoadHw, c.protocolA);
        AddAllKinds(r, d, c.shiftedDefault, c.curves);
        // Families without tables or track bars check their spin boxes against ranges taken from
        // these device words.
        if (!c.tablesAndTracks) {
            // Custom ranges for the spin boxes of kinds 1 and 2.
            d.SetWord(d.layout.m_maximaOffset + 16 + 2, 0);
            d.SetWord(d.layout.m_maximaOffset + 32 + 16 + 2, 1000);
            d.SetWord(d.layout.m_maximaOffset + 16 + 4, 0);
            d.SetWord(d.layout.m_maximaOffset + 32 + 16 + 4, 100);
        }
        r.Build();
        r.pages.FillParameterToComponent(d.View());
        ASSERT_FALSE(r.pages.m_paramError) << c.model;

        // Only the spin-box families get custom values, because their ranges were widened above.
        ChangeEverything(r, !c.tablesAndTracks);
        const Shown before = Read(r);
        const WriteBackResult w = r.pages.FillComponentToParameter(d.View());
        ASSERT_TRUE(w.ok) << c.model << ": " << w.error.toStdString();

        // A cleared and rebuilt surface shows builder defaults; initial records them before the
        // image is read again.
        r.surface.Clear();
        r.Build();
        const Shown initial = Read(r);
        r.pages.FillParameterToComponent(d.View());
        ASSERT_FALSE(r.pages.m_paramError) << c.model;
        const Shown after = Read(r);
        for (int k = 0; k < r.def.itemCount; ++k) {
            EXPECT_EQ(after.indices[k], before.indices[k]) << c.model << " item " << k;
            // For families without tables, curve-table text is not written back, so after the
            // reload it must equal the freshly built text rather than the edited one.
            const bool written = c.tablesAndTracks || CurveTableBytes(r.def.items[static_cast<size_t>(k)].mode) == 0;
            EXPECT_EQ(after.texts[k], written ? before.texts[k] : initial.texts[k]) << c.model << " item " << k;
            // Values are compared only where the write can carry them: every control in track-bar
            // families, otherwise spin boxes only.
            if (c.tablesAndTracks || r.surface.Kind(EditName(k)) == ControlKind::SpinBox) {
                EXPECT_DOUBLE_EQ(after.values[k], before.values[k]) << c.model << " item " << k;
            }
        }
    }
}

TEST(ImageWrite, TableOfKind12RoundTrip)
{
    PageRig r;
    r.AddItem(4, Numbers(2));
    r.AddItem(12, Numbers(2));
    r.Build();
    TestDevice d = TestDevice::Make("ROAD_ESC", RoadHw);
    d.SetCount(2);
    d.SetItem(0, 0, 0, 1);
    d.SetItem(1, 0, 1, 1);
    r.pages.FillParameterToComponent(d.View());
    // A 64-byte pattern; its first byte is 9, which is what the next check looks for.
    r.surface.At("eItem1").text = HexPattern(64, 9);
    ASSERT_TRUE(r.pages.FillComponentToParameter(d.View()).ok);
    EXPECT_EQ(d.At(d.layout.m_valuesOffset + 32 + 512), 9);
    // Clearing the text proves that the reload restores the table from the image and not from the
    // old control.
    r.surface.At("eItem1").text.clear();
    r.pages.FillParameterToComponent(d.View());
    EXPECT_EQ(r.surface.At("eItem1").text, HexPattern(64, 9));
}

TEST(ImageWrite, AeroUnitsWriteTheirValuesArea)
{
    for (bool protocolA : {true, false}) {
        PageRig r;
        for (int k = 0; k < 8; ++k) r.AddItem(k == 3 ? 7 : 0, Numbers(4));
        r.Build();
        TestDevice d = TestDevice::Make("AERO_UNIT_V2", "", protocolA);
        r.pages.FillParameterToComponent(d.View());
        // Item 3 (kind 7) is left alone; every other combo moves to index 2.
        for (int k : {0, 1, 2, 4, 5, 6, 7}) r.surface.At(ComboName(k)).index = 2;
        ASSERT_TRUE(r.pages.FillComponentToParameter(d.View()).ok);
        const int v = d.layout.m_valuesOffset;
        // Each item's index lands at its own offset in the values area: item k at v + k.
        for (int k : {0, 1, 2, 4, 5, 6, 7}) EXPECT_EQ(d.At(v + k), 2) << k;
        EXPECT_EQ(d.At(v + 3), 0);   // kind 7 is never written
    }
}

TEST(ImageWrite, RefusedWritesChangeNothing)
{
    struct Case {
        const char* what;
        const char* model;
        std::function<void(PageRig&)> spoil;
        const char* mentions;
    };
    const Case cases[] = {
        {"odd hex text", "ROAD_ESC", [](PageRig& r) { r.surface.At("eItem3").text.chop(1); }, "Item 4"},
        {"short hex text", "ROAD_ESC", [](PageRig& r) { r.surface.At("eItem3").text.chop(2); }, "Item 4"},
        {"long hex text", "ROAD_ESC", [](PageRig& r) { r.surface.At("eItem4").text += "00"; }, "Item 5"},
        {"empty hex text", "ROAD_ESC", [](PageRig& r) { r.surface.At("eItem10").text.clear(); }, "Item 11"},
        {"not hex", "ROAD_ESC", [](PageRig& r) { r.surface.At("eItem11").text.replace(60, 2, "G0"); }, "Item 12"},
        {"nothing chosen", "ROAD_ESC", [](PageRig& r) { r.surface.At("cbItem2").index = -1; }, "Item 3"},
        {"nothing chosen, other family", "MARINE_ESC", [](PageRig& r) { r.surface.At("cbItem7").index = -1; }, "Item 8"},
        {"unit entry without a value", "MARINE_ESC", [](PageRig& r) { r.surface.At("cbItem6").items.last() = "Max"; }, "Max"},
        {"unreadable minimum", "ROAD_ESC", [](PageRig& r) { r.def.items[0].min = "ten"; }, "Item 1"},
        {"no mode chosen", "ROAD_ESC", [](PageRig& r) { r.surface.At("cbMode").index = -1; }, "mode"},
    };
    for (const Case& c : cases) {
        PageRig r;
        // With site enabled and two entries, the page has a mode combo, which the "no mode chosen"
        // case spoils.
        r.def.site.enabled = true;
        r.def.site.evalue = "A|B";
        TestDevice d = TestDevice::Make(c.model, RoadHw);
        AddAllKinds(r, d, std::string(c.model) == "ROAD_ESC");
        r.Build();
        d.At(d.layout.m_headerOffset) = 1;
        r.pages.FillParameterToComponent(d.View());
        ASSERT_FALSE(r.pages.m_paramError) << c.what;
        // Every control is changed first, so an accepted write would alter bytes and the
        // unchanged-image check means something.
        ChangeEverything(r, false);
        c.spoil(r);
        // Copy of the image taken after the fill and before the write, for the byte-for-byte
        // comparison.
        const std::vector<uint8_t> image = d.image;
        const WriteBackResult w = r.pages.FillComponentToParameter(d.View());
        EXPECT_FALSE(w.ok) << c.what;
        // Messages name items one-based: eItem3 is reported as "Item 4".
        EXPECT_TRUE(w.error.contains(c.mentions)) << c.what << ": " << w.error.toStdString();
        EXPECT_TRUE(d.image == image) << c.what;
    }
}

TEST(ImageWrite, RefusedAfterAParameterError)
{
    PageRig r;
    r.AddItem(0, Numbers(2));
    r.Build();
    TestDevice d = TestDevice::Make("ROAD_ESC", RoadHw);
    d.SetCount(1);
    d.SetItem(0, 0, 5, 1);   // current value past the list
    r.pages.FillParameterToComponent(d.View());
    ASSERT_TRUE(r.pages.m_paramError);
    const std::vector<uint8_t> image = d.image;
    EXPECT_FALSE(r.pages.FillComponentToParameter(d.View()).ok);
    EXPECT_TRUE(d.image == image);
}

TEST(ImageWrite, TrackBarWritesTheNumberItsLabelShows)
{
    // The device keeps whole numbers; a half step is rounded as the label rounds it.
    const struct {
        double position;
        int written;
    } cases[] = {{5.5, 6}, {6.5, 6}, {4.5, 4}, {7.0, 7}, {9.5, 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        PageRig r;
        r.AddItem(5, "1-10/0.5");
        r.Build();
        TestDevice d = TestDevice::Make("ROAD_ESC", RoadHw);
        d.SetCount(1);
        d.SetItem(0, 0, 5, 0);
        r.pages.FillParameterToComponent(d.View());
        ASSERT_FALSE(r.pages.m_paramError);
        // SetTrackValue clamps and snaps to the step, as a real track bar does.
        r.surface.SetTrackValue("eItem0", c.position);
        ASSERT_TRUE(r.pages.FillComponentToParameter(d.View()).ok);
        EXPECT_EQ(d.At(d.layout.m_valuesOffset), c.written);
        // Ties the stored number to the label text, so the two cannot drift apart.
        EXPECT_EQ(TrackBarLabel(c.position), QString::number(c.written));
    }
}

TEST(ImageWrite, ModeName)
{
    struct Case {
        const char* model;
        const char* typed;
        const char* field;   // the 15 bytes written
    };
    // Road families drop surrounding whitespace and marine keeps it; both pad to 15 with spaces
    // and cut whole UTF-8 characters, for example 2 + 4*3 = 14 bytes plus one space.
    const Case cases[] = {
        {"ROAD_ESC", "ABC", "ABC            "},
        {"ROAD_ESC", " AB\t", "AB             "},
        {"MARINE_ESC", " AB", " AB            "},
        {"ROAD_ESC", "ABCDEFGHIJKLMNOPQ", "ABCDEFGHIJKLMNO"},
        // Three bytes a character: five fit, the sixth would split.
        {"Corvelle_V4", "温度温度温度", "温度温度温"},
        {"MARINE_ESC", "ab温度温度温度", "ab温度温度 "},
    };
    for (const Case& c : cases) {
        PageRig r;
        r.def.site.enabled = true;
        // Index 2 of the mode combo is expected in the byte at settingsStart.
        r.surface.AddCombo("cbMode", {"A", "B", "C"}, 2);
        r.surface.Add("eName", ControlKind::TextBox).text = QString::fromUtf8(c.typed);
        TestDevice d = TestDevice::Make(c.model, RoadHw);
        // Marker byte after the 15-byte name; it must survive, proving the write stops at the
        // field's end.
        d.At(d.layout.m_settingsStart + 16) = 0x5A;   // the byte after the field
        ASSERT_TRUE(r.pages.FillComponentToParameter(d.View()).ok) << c.typed;
        const int s = d.layout.m_settingsStart;
        EXPECT_EQ(d.At(s), 2);
        // The name field starts one byte after the mode byte.
        const QByteArray field(reinterpret_cast<const char*>(d.image.data() + s + 1), 15);
        EXPECT_EQ(field, QByteArray(c.field)) << c.typed;
        EXPECT_EQ(d.At(s + 16), 0x5A) << c.typed;
    }
}

TEST(ImageWrite, ValuesAndCustomValues)
{
    PageRig r;
    r.AddItem(0, Numbers(20), "250");
    r.Build();
    TestDevice road = TestDevice::Make("ROAD_ESC", RoadHw);
    r.surface.At("cbItem0").index = 10;
    ASSERT_TRUE(r.pages.FillComponentToParameter(road.View()).ok);
    EXPECT_EQ(road.At(road.layout.m_valuesOffset), 4);   // 260: the low 8 bits

    PageRig o;
    o.AddItem(2, "1|2|Custom");
    o.AddItem(1, "1|2|Custom");
    o.Build();
    TestDevice d = TestDevice::Make("MARINE_ESC", "");
    // Custom-value words start 16 bytes into the values area, two bytes per item.
    const int custom = d.layout.m_valuesOffset + 16;
    // Item 1 does not sit on its custom entry, so this word must come through unchanged, high byte
    // first.
    d.SetWord(custom + 2, 0x1234);
    o.surface.At("cbItem0").index = 2;
    o.surface.At("eItem0").maximum = 10;
    // 0.7 is stored as the word 7 (bytes 0, then 7), so this value is kept in tenths.
    o.surface.At("eItem0").value = 0.7;
    o.surface.At("cbItem1").index = 1;   // not the custom entry
    o.surface.At("eItem1").maximum = 1000;
    o.surface.At("eItem1").value = 99;
    ASSERT_TRUE(o.pages.FillComponentToParameter(d.View()).ok);
    EXPECT_EQ(d.At(custom), 0);
    EXPECT_EQ(d.At(custom + 1), 7);
    EXPECT_EQ(d.At(custom + 2), 0x12);
    EXPECT_EQ(d.At(custom + 3), 0x34);
    // The plain index of item 1 goes to the values area at offset 1.
    EXPECT_EQ(d.At(d.layout.m_valuesOffset + 1), 1);
}

} // namespace
