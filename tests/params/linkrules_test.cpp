#include "pagerig.h"

#include <gtest/gtest.h>

namespace {

// A page of `items` combos (kinds given per index, 0 otherwise), built, with
// a device that has `count` items, and the window's change handler: a combo
// with rules starts a pass.
struct LinkRig : PageRig {
    TestDevice device = TestDevice::Make("ROAD_ESC", "DROVANETH_456");
    int passes = 0;

    LinkRig(int items, int count, std::map<int, int> modes = {})
    {
        for (int k = 0; k < items; ++k) AddItem(modes.count(k) ? modes[k] : 0, Numbers(6));
        Build();
        device.SetCount(count);
        surface.onComboChange = [this](const QString& name) {
            if (!name.startsWith("cbItem")) return;
            const int k = name.mid(6).toInt();
            if (!def.items[static_cast<size_t>(k)].link.isEmpty()) Pass();
        };
    }
    void Link(int k, const QString& rules) { def.items[static_cast<size_t>(k)].link = rules; }
    void Pass()
    {
        ++passes;
        pages.ApplyLinkedItems(device.View());
    }
    void Select(int k, int index) { surface.SetComboIndex(ComboName(k), index); }
    MemSurface::Control& C(int k) { return surface.At(ComboName(k)); }
    MemSurface::Control& E(int k) { return surface.At(EditName(k)); }
};

TEST(LinkRules, HideFollowsTheTrigger)
{
    LinkRig r(8, 8, {{5, 3}});
    r.Link(3, "1,0,5,0");
    ASSERT_FALSE(r.E(5).visible);   // the builder hides curve tables
    r.Select(3, 1);
    EXPECT_FALSE(r.C(5).visible);
    EXPECT_FALSE(r.E(5).visible);
    r.Select(3, 0);
    EXPECT_TRUE(r.C(5).visible);
    EXPECT_TRUE(r.E(5).visible);   // the companion takes the target's visibility
}

TEST(LinkRules, DisableWithItsCustomBox)
{
    LinkRig r(8, 8, {{6, 1}});
    r.Link(3, "2,1,6,0");
    r.Select(3, 2);
    EXPECT_FALSE(r.C(6).enabled);
    EXPECT_FALSE(r.E(6).enabled);
    r.Select(3, 0);
    EXPECT_TRUE(r.C(6).enabled);
    EXPECT_FALSE(r.E(6).enabled);   // only on the last (custom) entry
    r.C(6).index = 5;
    r.Pass();
    EXPECT_TRUE(r.E(6).enabled);
}

TEST(LinkRules, SetIndexRunsTheTargetsHandler)
{
    LinkRig r(8, 8);
    r.Link(3, "0,2,7,4");
    r.Select(3, 1);
    EXPECT_EQ(r.C(7).index, 0);
    r.surface.changes.clear();
    r.Select(3, 0);
    EXPECT_EQ(r.C(7).index, 4);
    EXPECT_EQ(r.surface.changes, QStringList({"cbItem3", "cbItem7"}));
}

TEST(LinkRules, PassEndsOrSkips)
{
    struct Case {
        const char* what;
        std::map<int, QString> links;
        int count;
        bool hidden5;   // item 5 hidden after a pass with cbItem3 on index 1
    };
    const Case cases[] = {
        {"the rule applies", {{3, "1,0,5,0"}}, 8, true},
        {"a three-field rule ends the pass", {{1, "1,0,4"}, {3, "1,0,5,0"}}, 8, false},
        {"a three-field rule after it does not", {{3, "1,0,5,0|1,0,4"}}, 8, true},
        {"target not below the device count", {{3, "1,0,5,0"}}, 5, false},
        {"no device image", {{3, "1,0,5,0"}}, 0, false},
        {"a field that is no number skips its rule", {{3, "1,x,6,0|1,0,5,0"}}, 8, true},
        {"an unreadable rule list skips only its item", {{3, "1-2,0"}, {4, "1,0,5,0"}}, 8, true},
        {"link 0 is no rule", {{3, "0"}}, 8, false},
        {"a target without a combo", {{3, "1,0,9,0|1,0,5,0"}}, 12, true},
    };
    for (const Case& c : cases) {
        LinkRig r(8, c.count);
        for (const auto& [k, rules] : c.links) r.Link(k, rules);
        r.C(3).index = 1;
        r.C(4).index = 1;
        r.Pass();
        EXPECT_EQ(!r.C(5).visible, c.hidden5) << c.what;
    }
}

TEST(LinkRules, FirstHideWinsAndHiddenTriggersStayStill)
{
    LinkRig r(8, 8);
    r.Link(2, "1,0,5,0|1,0,3,0");
    r.Link(3, "1,0,6,0");   // hidden by item 2: applies nothing
    r.Link(4, "0,0,5,0");   // would show item 5 again
    r.C(2).index = 1;
    r.C(3).index = 1;
    r.C(4).index = 1;
    r.Pass();
    EXPECT_FALSE(r.C(5).visible);
    EXPECT_FALSE(r.C(3).visible);
    EXPECT_TRUE(r.C(6).visible);

    r.C(2).index = 0;   // the next pass shows them again
    r.Pass();
    EXPECT_TRUE(r.C(5).visible);
    EXPECT_TRUE(r.C(3).visible);
    EXPECT_FALSE(r.C(6).visible);
}

TEST(LinkRules, HighItemsAreMarkedToo)
{
    LinkRig r(80, 80);
    r.Link(70, "1,1,75,0");
    r.Link(71, "0,1,75,0");   // would enable item 75 again
    r.Link(72, "1,0,79,0");
    r.C(70).index = 1;
    r.C(71).index = 1;
    r.C(72).index = 1;
    r.Pass();
    EXPECT_FALSE(r.C(75).enabled);
    EXPECT_FALSE(r.C(79).visible);
}

TEST(LinkRules, SetIndexOutsideTheListIsSkipped)
{
    LinkRig r(8, 8);
    r.Link(3, "0,2,7,9|0,2,6,-1");
    r.C(7).index = 2;
    r.C(6).index = 2;
    r.Select(3, 0);
    EXPECT_EQ(r.C(7).index, 2);
    EXPECT_EQ(r.C(6).index, 2);
}

TEST(LinkRules, NestedPassesAreBounded)
{
    // Items 3 and 7 set each other: every pass meets a matching rule again.
    LinkRig r(8, 8);
    r.Link(3, "0,2,7,1");
    r.Link(7, "1,2,3,0");
    r.Select(3, 0);
    EXPECT_EQ(r.C(7).index, 1);
    EXPECT_EQ(r.C(3).index, 0);
    EXPECT_LE(r.passes, 100);
    EXPECT_GT(r.passes, 1);

    // The next pass starts afresh.
    const int before = r.passes;
    r.Select(3, 2);
    EXPECT_GT(r.passes, before);
}

TEST(LinkRules, WorkOfOneChangeIsBoundedInBreadth)
{
    // Twelve items, each with a matching rule setting every other one: each
    // pass starts eleven more per item, four levels deep, unless the change
    // as a whole is bounded.
    constexpr int Items = 12;
    LinkRig r(Items, Items);
    for (int k = 0; k < Items; ++k) {
        QStringList rules;
        for (int t = 0; t < Items; ++t)
            if (t != k) rules << QStringLiteral("0,2,%1,0").arg(t);
        r.Link(k, rules.join('|'));
    }
    // A hide rule late in the page still applies once the bound is met.
    r.Link(Items - 1, r.def.items[Items - 1].link + "|0,0,0,0");
    r.Select(0, 0);
    EXPECT_LE(r.surface.changes.size(), ParameterPages::MaxLinkRulesPerChange + ParameterPages::MaxLinkNesting * Items * Items);
    EXPECT_FALSE(r.C(0).visible);

    // The next change has its own budget: its first pass runs in full.
    r.C(0).visible = true;
    r.surface.changes.clear();
    r.Select(1, 0);
    EXPECT_FALSE(r.C(0).visible);
    EXPECT_GT(r.surface.changes.size(), Items);
}

TEST(LinkRules, NestedPassAppliesTheTargetsRules)
{
    // Item 2 sets item 1, whose own rule (met earlier in the page) hides item 0.
    LinkRig r(3, 3);
    r.Link(1, "1,0,0,0");
    r.Link(2, "0,2,1,1");
    r.C(2).index = 0;
    r.Pass();
    EXPECT_EQ(r.C(1).index, 1);
    EXPECT_FALSE(r.C(0).visible);
}

} // namespace
