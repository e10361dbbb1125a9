/*
 * Exercises PlanParameterPages, which turns a definition, and optionally a device image, into a
 * PagePlan. The plan holds pages, group boxes, rows and controls with their rectangles, plus log
 * lines for what could not be placed. Definitions are built through PageRig, whose AddItem also
 * appends each item to the first page's group list; that list is overwritten where order or boxes
 * matter. The rectangle figures pin the layout arithmetic: rows are 40 apart, a group box is 20
 * high plus 40 per row, boxes sit 20 apart, and a mode row takes 80 ahead of the first box's
 * items. RpmTable is checked on its own as the source of the rpm curve text.
 */
#include "pagerig.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Looks an item up by its definition index rather than by position, because the plan lists items
// in group-list order and leaves skipped ones out. An item that was not planned throws, so the
// check stops instead of reading a wrong entry.
const PlannedItem& Find(const PlannedPage& page, int k)
{
    for (const PlannedItem& it : page.items)
        if (it.index == k) return it;
    throw std::out_of_range("item not planned");
}

TEST(PagePlan, NoPagesNoModeRow)
{
    PageRig r;
    r.def.tabCount = 0;
    r.def.site.enabled = true;
    r.AddItem(0, Numbers(2));
    // With no pages nothing is planned at all, so the enabled mode row has nowhere to go.
    EXPECT_TRUE(r.Plan().pages.empty());

    r.def.tabCount = 2;   // the second page lists nothing
    r.def.tabs[1].ename = "Second";
    // AddItem listed item 0 only on the first page, which leaves the second page's group list
    // empty.
    const PagePlan plan = r.Plan();
    ASSERT_EQ(plan.pages.size(), 2u);
    EXPECT_TRUE(plan.pages[1].items.empty());
    EXPECT_TRUE(plan.pages[1].groupBoxes.empty());
    EXPECT_EQ(plan.pages[1].title, "Second");
}

TEST(PagePlan, ModeRowInTheFirstGroupBox)
{
    PageRig r;
    r.def.site.enabled = true;
    r.def.site.evalue = "Race|Street(*)";
    for (int k = 0; k < 4; ++k) r.AddItem(0, Numbers(2));
    // Each "-" opens a new group box, so this list gives three boxes: items 0 and 1 share the
    // first, and items 2 and 3 get one each.
    r.def.tabs[0].group = "-,0,1,-,2,-,3";
    const PlannedPage page = r.Plan().pages.at(0);

    ASSERT_TRUE(page.modeRow);
    EXPECT_EQ(page.modeRow->container, 0);
    EXPECT_EQ(page.modeRow->labelRect, (PlanRect{10, 25, 180, 0}));
    EXPECT_EQ(page.modeRow->comboRect, (PlanRect{178, 22, 180, 0}));
    EXPECT_EQ(page.modeRow->nameRect, (PlanRect{390, 22, 180, 0}));
    // The "(*)" marker stays in the entry text, and its position gives the selected index.
    EXPECT_EQ(page.modeRow->entries, QStringList({"Race", "Street(*)"}));
    EXPECT_EQ(page.modeRow->selected, 1);

    ASSERT_EQ(page.groupBoxes.size(), 3u);
    // 20, + 40 per item, + 80 for the mode row.
    EXPECT_EQ(page.groupBoxes[0].rect, (PlanRect{9, 8, 577, 180}));
    // 208 is the first box's top of 8, plus its height of 180, plus the 20 gap.
    EXPECT_EQ(page.groupBoxes[1].rect, (PlanRect{9, 208, 577, 60}));
    // Each box sits 20 below the one before it.
    EXPECT_EQ(page.groupBoxes[2].rect, (PlanRect{9, 288, 577, 60}));

    // The mode row fills rows 0 and 1, so item 0 lands on row 2 with its label at y = 25 + 2 × 40
    // = 105. Row numbers restart at 0 in each box, which is why item 2 is on row 0.
    EXPECT_EQ(Find(page, 0).row, 2);
    EXPECT_EQ(Find(page, 0).labelRect, (PlanRect{10, 105, 180, 0}));
    EXPECT_EQ(Find(page, 1).row, 3);
    EXPECT_EQ(Find(page, 2).container, 1);
    EXPECT_EQ(Find(page, 2).row, 0);
    EXPECT_EQ(Find(page, 3).container, 2);
}

TEST(PagePlan, RowsFollowTheGroupList)
{
    PageRig r;
    for (int k = 0; k < 3; ++k) r.AddItem(0, Numbers(2));
    r.def.tabs[0].group = "2, 0, 1";
    // Spaces around the commas are accepted.
    const PlannedPage page = r.Plan().pages.at(0);
    ASSERT_EQ(page.items.size(), 3u);
    EXPECT_EQ(page.items[0].index, 2);
    EXPECT_EQ(page.items[1].index, 0);
    EXPECT_EQ(page.items[1].row, 1);
    // Rows follow list order, so item 1, third in the list, sits on row 2 at y 105. Without a
    // group box, labels start at x 25 instead of 10.
    EXPECT_EQ(page.items[2].labelRect, (PlanRect{25, 105, 180, 0}));
    // Controls are named by definition index, not by row.
    EXPECT_EQ(page.items[2].combo->name, "cbItem1");
    EXPECT_FALSE(page.modeRow);
}

TEST(PagePlan, GroupBoxGrowth)
{
    struct Case {
        const char* what;
        const char* group;
        std::vector<int> heights;
    };
    const Case cases[] = {
        {"kind 7 takes no row", "-,0,1", {60}},
        {"two boxes in a row", "-,-,1", {20, 60}},
        {"entries that name no item", "-,x,,9,-4,1", {60}},
    };
    // Item 0 has kind 7 and item 1 is a two-entry combo. In every case only item 1 is planned, on
    // row 0. A box holding it is 20 + 40 = 60 high, while an empty box stays at 20. In the third
    // case "x", the empty entry, 9 and -4 name no item and add neither a row nor a box.
    for (const Case& c : cases) {
        PageRig r;
        r.AddItem(7);
        r.AddItem(0, Numbers(2));
        r.def.tabs[0].group = c.group;
        const PlannedPage page = r.Plan().pages.at(0);
        ASSERT_EQ(page.groupBoxes.size(), c.heights.size()) << c.what;
        for (size_t i = 0; i < c.heights.size(); ++i) EXPECT_EQ(page.groupBoxes[i].rect.height, c.heights[i]) << c.what;
        ASSERT_EQ(page.items.size(), 1u) << c.what;
        EXPECT_EQ(page.items[0].index, 1) << c.what;
        EXPECT_EQ(page.items[0].row, 0) << c.what;
    }
    PageRig r;
    r.AddItem(0, Numbers(2));
    // The entries "x" and 7 name no item here and give one log line each.
    r.def.tabs[0].group = "0,x,7";
    EXPECT_EQ(r.Plan().logLines.size(), 2);
}

TEST(PagePlan, AGroupBoxAfterItemsOnThePageStartsBelowThem)
{
    struct Case {
        const char* what;
        bool modeRow;
        int boxY;   // last row's bottom lies above it
    };
    const Case cases[] = {
        {"three items", false, 3 * 40 + 8},          // rows at 22, 62, 102 (24 high)
        {"mode row and three items", true, 80 + 3 * 40 + 8},
    };
    for (const Case& c : cases) {
        PageRig r;
        r.def.site.enabled = c.modeRow;
        r.def.site.evalue = "A|B";
        for (int k = 0; k < 4; ++k) r.AddItem(0, Numbers(2));
        // Items 0 to 2 stand outside any box, so the box that "-" opens for item 3 starts 8 below
        // the space their rows take. That is 3 × 40 + 8 = 128, or 208 with the mode row's 80 ahead
        // of them.
        r.def.tabs[0].group = "0,1,2,-,3";
        const PlannedPage page = r.Plan().pages.at(0);
        ASSERT_EQ(page.groupBoxes.size(), 1u) << c.what;
        EXPECT_EQ(page.groupBoxes[0].rect.y, c.boxY) << c.what;
        const PlannedItem& last = Find(page, 2);
        // Rows are 24 high, so without the mode row the last one ends at 126, just above the box.
        EXPECT_LT(last.combo->rect.y + 24, page.groupBoxes[0].rect.y) << c.what;
    }
}

TEST(PagePlan, VisibilityRows)
{
    PageRig r;
    for (int k = 0; k < 3; ++k) r.AddItem(0, Numbers(2)).cname = QStringLiteral("Item %1").arg(k);
    r.def.maxItems = 2;
    r.def.tabs[0].group = "-,0,1,2";
    // Visibility rows apply only when both Plan flags are set, as the two single-flag calls below
    // show.
    TestDevice d = TestDevice::Make("ROAD_ESC", "DROVANETH_456");
    d.SetCount(3);
    // The byte at the values offset selects settings mode 1, which decides which visibility row is
    // read.
    d.At(d.layout.m_valuesOffset) = 1;   // settings mode 1
    // With three items, the row for mode 1 starts at the defaults offset plus 4 × 3 plus 3 × 1,
    // and holds one show flag per item.
    const int row = d.layout.m_defaultsOffset + 4 * 3 + 3 * 1;
    d.At(row + 0) = 1;
    d.At(row + 1) = 0;
    d.At(row + 2) = 0;   // at or above maxItems: built anyway

    PagePlan plan = r.Plan(&d, true, true);
    const PlannedPage& page = plan.pages.at(0);
    ASSERT_EQ(page.items.size(), 2u);
    // Item 1's flag of 0 drops it and logs the skip, so item 2 moves up to row 1. Item 2's own 0
    // flag is ignored because its index is not below maxItems 2.
    EXPECT_EQ(page.items[1].index, 2);
    EXPECT_EQ(page.items[1].row, 1);
    // 140 = 20 + 3 × 40, so the box keeps room for all three listed items even though one is
    // skipped.
    EXPECT_EQ(page.groupBoxes[0].rect.height, 140);   // 40 more than two rows need
    EXPECT_EQ(plan.logLines, QStringList{"Skip Item 1 isShow: 0"});

    EXPECT_EQ(r.Plan(&d, false, true).pages[0].items.size(), 3u);   // no full device texts
    EXPECT_EQ(r.Plan(&d, true, false).pages[0].items.size(), 3u);   // no visibility rows

    // Rows beyond the image do not hide anything.
    d.layout.m_defaultsOffset = 16380;
    plan = r.Plan(&d, true, true);
    EXPECT_EQ(plan.pages[0].items.size(), 3u);
}

TEST(PagePlan, ControlsByKind)
{
    struct Case {
        int mode;
        PlanRect combo;
        PlanRect edit;
    };
    // A default PlanRect has width 0, and the check below takes width 0 to mean the control is
    // absent.
    const PlanRect none;
    const Case cases[] = {
        {0, {195, 22, 200, 0}, none},        {11, {195, 22, 200, 0}, none},
        {14, {195, 22, 200, 0}, none},       {1, {195, 22, 180, 0}, {317, 22, 78, 0}},
        {2, {195, 22, 180, 0}, {317, 22, 78, 0}}, {3, {195, 22, 200, 0}, {315, 22, 80, 0}},
        {4, {195, 22, 200, 0}, {315, 22, 80, 0}}, {8, {195, 22, 200, 0}, {315, 22, 80, 0}},
        {12, {195, 22, 200, 0}, {315, 22, 80, 0}}, {5, none, {195, 22, 150, 0}},
        {10, none, {195, 22, 200, 0}},
    };
    // Kinds 0, 11 and 14 get only a 200-wide combo. Kinds 1 and 2 narrow the combo to 180 for a
    // spin box at x 317. Kinds 3, 4, 8 and 12 keep the full combo with an 80-wide edit at x 315.
    // Kind 5 has just a 150-wide track bar, and kind 10 just a 200-wide text box.
    for (const Case& c : cases) {
        PageRig r;
        // Every kind gets the same list with the second entry marked, bounds 5 to 95 and unit A,
        // so only the mode changes the controls.
        ITEM& it = r.AddItem(c.mode, "1|2(*)|3");
        it.eunit = "A";
        it.mincustom = "5";
        it.maxcustom = "95";
        const PlannedItem item = r.Plan().pages.at(0).items.at(0);
        EXPECT_EQ(item.labelName, "lItem0");
        EXPECT_EQ(item.labelText, "Item 1");
        EXPECT_EQ(item.combo.has_value(), c.combo.width > 0) << c.mode;
        if (item.combo) {
            EXPECT_EQ(item.combo->rect, c.combo) << c.mode;
            EXPECT_EQ(item.combo->selected, 1) << c.mode;
        }
        // At most one edit-like control is expected per kind, so the first one present among spin,
        // text and track stands for it.
        const PlanRect edit = item.spin ? item.spin->rect : item.text ? item.text->rect : item.track ? item.track->rect : none;
        EXPECT_EQ(edit, c.edit) << c.mode;
    }
}

TEST(PagePlan, SpinBoxes)
{
    PageRig r;
    for (int mode : {1, 2}) {
        ITEM& it = r.AddItem(mode, "1|Custom");
        it.eunit = "V";
        it.mincustom = "5";
        it.maxcustom = "95";
    }
    const PlannedPage page = r.Plan().pages.at(0);
    const PlannedSpin& whole = *page.items[0].spin;
    EXPECT_EQ(whole.name, "eItem0");
    EXPECT_DOUBLE_EQ(whole.minimum, 5);
    EXPECT_DOUBLE_EQ(whole.maximum, 95);
    // The whole-number spin box starts at its minimum, is planned disabled, and has unitAfterText
    // set instead of a suffix.
    EXPECT_DOUBLE_EQ(whole.value, 5);
    EXPECT_TRUE(whole.integerValues);
    EXPECT_TRUE(whole.unitAfterText);
    EXPECT_FALSE(whole.enabled);
    const PlannedSpin& tenths = *page.items[1].spin;
    // Mode 2 reads the same bounds in tenths: 5 and 95 become 0.5 and 9.5, stepped by 0.1 with one
    // decimal, and the unit becomes the suffix.
    EXPECT_DOUBLE_EQ(tenths.minimum, 0.5);
    EXPECT_DOUBLE_EQ(tenths.maximum, 9.5);
    EXPECT_DOUBLE_EQ(tenths.increment, 0.1);
    EXPECT_FALSE(tenths.integerValues);
    EXPECT_EQ(tenths.suffix, "V");
    EXPECT_EQ(tenths.decimals, 1);
}

TEST(PagePlan, InitialCurveTables)
{
    PageRig r;
    r.AddItem(0);
    r.AddItem(0);
    r.AddItem(4, "a|b");
    r.AddItem(0, "500rpm|1000rpm(*)|2000rpm");
    r.AddItem(0, "8000rpm|9000rpm(*)");
    r.AddItem(3, "a|b");   // item 5, empty links: items 3 and 4
    r.AddItem(12, "a|b");
    r.AddItem(9, "a|b").minlink = "2";   // a list without rpm figures
    const PlannedPage page = r.Plan().pages.at(0);

    // Item 5 takes its rpm range from the marked entries of items 3 and 4, 1000 and 9000. The
    // 128-byte table is written as 256 hex digits and runs 1000, 1125 and so on up to 8875, in
    // steps of (9000 − 1000) / 64 = 125.
    const QString rpm = Find(page, 5).text->text;
    EXPECT_EQ(rpm.size(), 256);
    EXPECT_TRUE(rpm.startsWith("03E80465"));   // 1000, 1125
    EXPECT_TRUE(rpm.endsWith("22AB"));         // 8875
    EXPECT_FALSE(Find(page, 5).text->visible);
    // Items 2 (kind 4) and 6 (kind 12) get tables that need no other item. Item 7 (kind 9) has a
    // minlink but its list holds no rpm figures, so it gets all zeros.
    EXPECT_TRUE(Find(page, 2).text->text.startsWith("000102030405"));
    EXPECT_TRUE(Find(page, 2).text->text.endsWith("FEFF"));
    EXPECT_EQ(Find(page, 6).text->text, QString("04").repeated(64));
    EXPECT_EQ(Find(page, 7).text->text, QString(256, '0'));
}

TEST(PagePlan, RpmTable)
{
    const std::vector<uint8_t> t = RpmTable(1000, 9000);
    // Each of the 64 points is a 16-bit word stored high byte first, so point i reads back as 1000
    // + 125 × i.
    for (int i = 0; i < 64; ++i) EXPECT_EQ(t[2 * i] * 256 + t[2 * i + 1], 1000 + 125 * i) << i;
}

TEST(PagePlan, RpmTableEntriesStayWithinSixteenBits)
{
    constexpr int Lo = std::numeric_limits<int>::min();
    constexpr int Hi = std::numeric_limits<int>::max();
    struct Case {
        int rmin, rmax;
        int index, entry;   // one 16-bit point of the table
    };
    const Case cases[] = {
        {0, 80000, 52, 65000}, {0, 80000, 53, 65535},   // 66250 is held at the top, not wrapped to 730
        {0, 80000, 63, 65535},
        {-1000, 1000, 0, 0}, {-1000, 1000, 33, 31},     // below 0 held at 0
        {Hi, Hi, 0, 0xFFFF}, {Hi, Lo, 1, 0xFFFF},       // ends beyond the int range
        {Lo, Hi, 63, 0xFFFF}, {Lo, Lo, 5, 0},
    };
    // Points are worked out without int overflow and held within 0 to 65535. From 0 to 80000 the
    // step is 1250, so point 52 is exactly 65000 and point 53 is held at the top. From -1000 to
    // 1000 the step is 31.25, so point 33 reaches 31.25 and is stored as 31.
    for (const Case& c : cases) {
        const std::vector<uint8_t> t = RpmTable(c.rmin, c.rmax);
        ASSERT_EQ(t.size(), 128u);
        const size_t at = static_cast<size_t>(2 * c.index);
        EXPECT_EQ(t[at] * 256 + t[at + 1], c.entry) << c.rmin << ".." << c.rmax << " [" << c.index << "]";
    }
}

TEST(PagePlan, TrackBars)
{
    struct Case {
        const char* values;
        const char* min;
        const char* max;
        double lo, hi, step, value;
        const char* label;
    };
    const Case cases[] = {
        {"10|20|30", "0", "0", 10, 30, 10, 10, "10"},       // marker index 0 lies below the minimum
        {"0-1/0.2", "0", "0", 0, 1, 0.2, 0, "0"},
        {"1|2(*)|3", "0", "0", 1, 3, 1, 1, "1"},
        {"0|5|10(*)", "0", "0", 0, 10, 5, 2, "2"},          // the marker's index is the value
        {"7", "0", "0", 7, 7, 1, 7, "7"},
        {"", "5", "50", 5, 50, 1, 5, "5"},
        // Beyond the int range (the loader refuses such definitions): held, not overflowed.
        {"", "3000000000", "255", 3e9, 255, 1, 3e9, "2147483647"},
        {"", "-1e10", "1", -1e10, 1, 1, -1e10, "-2147483648"},
    };
    // A number list takes its range from the first and last entries, with their gap as the step.
    // "0-1/0.2" reads as low to high by step, a single number gives a one-point range with step 1,
    // and an empty list falls back to the min and max texts. The value is the marker's index held
    // within the range.
    for (const Case& c : cases) {
        PageRig r;
        ITEM& it = r.AddItem(5, c.values, c.min);
        it.max = c.max;
        const PlannedItem item = r.Plan().pages.at(0).items.at(0);
        ASSERT_TRUE(item.track) << c.values;
        EXPECT_DOUBLE_EQ(item.track->minimum, c.lo) << c.values;
        EXPECT_DOUBLE_EQ(item.track->maximum, c.hi) << c.values;
        EXPECT_NEAR(item.track->frequency, c.step, 1e-6) << c.values;
        EXPECT_DOUBLE_EQ(item.track->value, c.value) << c.values;
        EXPECT_EQ(item.track->valueLabelName, "leItem0");
        EXPECT_EQ(item.track->valueLabelRect, (PlanRect{345, 22, 50, 0}));
        // The label prints the value as an int, so values beyond the int range show the int
        // limits.
        EXPECT_EQ(item.track->valueLabelText, c.label) << c.values;
    }
}

TEST(PagePlan, UnreadableItemsAreSkipped)
{
    PageRig r;
    r.AddItem(0, "1-3");          // a range without a step
    r.AddItem(5, "a|b");          // a track-bar range without numbers
    r.AddItem(0, Numbers(2));
    const PagePlan plan = r.Plan();
    // Both unreadable items are dropped with one log line each, and the next item takes row 0.
    ASSERT_EQ(plan.pages[0].items.size(), 1u);
    EXPECT_EQ(plan.pages[0].items[0].index, 2);
    EXPECT_EQ(plan.pages[0].items[0].row, 0);
    EXPECT_EQ(plan.logLines.size(), 2);
}

TEST(PagePlan, LanguageAndStatistics)
{
    PageRig r;
    r.def.tabs[0].cname = QString::fromUtf8("基本");
    // With chinese set, this kind 10 statistics box reads its label from cname and its unit from
    // cunit.
    ITEM& it = r.AddItem(10);
    it.cname = QString::fromUtf8("电机KV值");
    it.cunit = "KV";
    ITEM& combo = r.AddItem(0, "a|b");
    combo.cvalue = QString::fromUtf8("甲|乙(*)");
    combo.cname = QString::fromUtf8("名");
    // Item 0's statistic is the word at the values offset plus its index, high byte first: 0x01,
    // 0x2C gives 300.
    std::vector<uint8_t> image(16384, 0);
    image[192] = 0x01;
    image[193] = 0x2C;
    PlanInputs in;
    in.definition = &r.def;
    in.chinese = true;
    in.image = image;
    in.layout.m_valuesOffset = 192;
    // Calls the planner directly because PageRig::Plan has no language flag.
    const PlannedPage page = PlanParameterPages(in).pages.at(0);
    EXPECT_EQ(page.title, QString::fromUtf8("基本"));
    EXPECT_EQ(page.items[0].text->text, "300 KV");
    EXPECT_TRUE(page.items[0].text->visible);
    // Chinese combo entries come from cvalue, and the marker is kept.
    EXPECT_EQ(page.items[1].combo->entries, QStringList({QString::fromUtf8("甲"), QString::fromUtf8("乙(*)")}));
    EXPECT_EQ(page.items[1].labelText, QString::fromUtf8("名"));
}

} // namespace
