/*
 * Checks the ParameterPages methods that fit a definition's value list to what a device reports.
 * They run through a MemSurface so the entries, selection, enabled state, info texts and
 * m_paramError can be read back. FillValueCombo and FillUnitValueCombo take the default, current
 * and maximum values, plus whether the item is on the device; a "(*)" at the end of an entry names
 * the default. EnableItemControls and LeadingNumber are checked alongside.
 */
#include "memsurface.h"

#include "params/itemkinds.h"
#include "params/parampages.h"
#include "shell/utils.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

const QString Combo = QStringLiteral("cbItem1");

// Empty pieces are dropped here, unlike the plain split used where an empty entry is part of the
// case.
QStringList Split(const char* text) { return QString::fromUtf8(text).split(u'|', Qt::SkipEmptyParts); }

struct Rig {
    MemSurface surface;
    VERSION def;
    ParameterPages pages{surface, def};
};

TEST(ValueCombo, FindDefaultMarker)
{
    // The first entry ending in "(*)" wins. A marker that is not at the end does not count, and a
    // list with no marker gives 0.
    EXPECT_EQ(ParameterPages::FindDefaultMarker(Split("a|b(*)|c(*)")), 1);
    EXPECT_EQ(ParameterPages::FindDefaultMarker(Split("a|b")), 0);
    EXPECT_EQ(ParameterPages::FindDefaultMarker(Split("x(*)y|b")), 0);
    EXPECT_EQ(ParameterPages::FindDefaultMarker({}), 0);

    Rig r;
    r.surface.AddCombo(Combo, Split("a|b|c(*)"), 0);
    // The index is set through SetComboIndex, so the change handler runs and is recorded in
    // changes.
    r.pages.SelectDefaultMarker(Combo);
    EXPECT_EQ(r.surface.At(Combo).index, 2);
    EXPECT_EQ(r.surface.changes, QStringList{Combo});   // selecting runs the change handler
    r.pages.SelectDefaultMarker("cbItem9");               // no such combo: nothing happens
}

TEST(ValueCombo, FillValueCombo)
{
    struct Case {
        const char* what;
        const char* entries;
        int def, cur, max;
        bool enabled;
        const char* after;
        int selected;
        bool comboEnabled;
        bool error;
    };
    const Case cases[] = {
        {"fit to the device", "10%|20%(*)|30%|40%", 2, 1, 2, true, "10%|20%|30%(*)", 1, true, false},
        {"maximum 0", "a(*)|b|c", 0, 0, 0, true, "a(*)", 0, false, false},
        {"maximum -1 keeps the list", "a|b(*)|c", -1, 2, -1, true, "a|b|c", 2, true, true},
        {"list shorter than the maximum", "a|b|c|d", 1, 1, 5, true, "a|b|c|d", 1, true, true},
        {"list as long as the maximum", "a|b|c|d|e", 1, 1, 5, true, "a|b(*)|c|d|e", 1, true, false},
        {"current index at the end of the list", "a|b|c", 1, 3, 2, true, "a|b|c", 1, true, true},
        {"current index below the list", "a|b|c", 2, -1, 2, true, "a|b|c", 2, true, true},
        {"not enabled: a short list is no error", "a|b", 1, 7, 5, false, "a|b(*)", 1, false, false},
        {"not enabled: a missing default is", "a|b", 4, 0, 5, false, "a|b", 0, false, true},
        {"empty default entry", "a||c", 1, 0, 2, true, "a||c", 0, true, true},
        {"marker text after the marker goes", "a|b(*) old|c", 0, 2, 2, true, "a(*)|b|c", 2, true, false},
    };
    for (const Case& c : cases) {
        Rig r;
        r.surface.AddCombo(Combo, QString::fromUtf8(c.entries).split(u'|'), 0);
        // Entries are cut to max + 1 and the marker moves to the default, e.g. four entries with
        // maximum 2 keep three with 30% marked. A current index inside the list is selected;
        // otherwise the default is selected and m_paramError set. Maximum 0 leaves one entry and
        // disables the combo, and -1 keeps every entry but sets the error. Fewer entries than the
        // maximum set the error only for an item the device has. In the error cases no new marker
        // is placed.
        r.pages.FillValueCombo(Combo, c.def, c.cur, c.max, c.enabled);
        const MemSurface::Control& got = r.surface.At(Combo);
        EXPECT_EQ(got.items, QString::fromUtf8(c.after).split(u'|')) << c.what;
        EXPECT_EQ(got.index, c.selected) << c.what;
        EXPECT_EQ(got.enabled, c.comboEnabled) << c.what;
        EXPECT_EQ(r.pages.m_paramError, c.error) << c.what;
        // No case here shows an info text; only a default above the maximum does, as the next
        // check shows.
        EXPECT_TRUE(r.surface.infoTexts.isEmpty()) << c.what;
    }
}

TEST(ValueCombo, DefaultAboveTheMaximum)
{
    for (bool enabled : {true, false}) {
        Rig r;
        r.surface.langTexts["parameter_error"] = "Cannot read the parameters";
        r.surface.AddCombo(Combo, Split("a|b(*)|c"), 1);
        // Default 3 lies above maximum 2, so the list is left as it was and the info text is
        // looked up with the key parameter_error.
        r.pages.FillValueCombo(Combo, 3, 0, 2, enabled);
        EXPECT_EQ(r.surface.infoTexts, QStringList{"Cannot read the parameters"});
        EXPECT_EQ(r.surface.At(Combo).items, Split("a|b(*)|c"));
        EXPECT_EQ(r.surface.At(Combo).index, 1);
        // The combo shows the definition's default, not the device's value:
        // a write from it is refused for an item the device has.
        EXPECT_EQ(r.pages.m_paramError, enabled);
    }
}

TEST(ValueCombo, FillUnitValueCombo)
{
    struct Case {
        const char* what;
        const char* entries;
        int def, cur, max;
        bool enabled;
        const char* after;
        int selected;
        bool error;
    };
    const Case cases[] = {
        {"by value", "5A|15A(*)|25A", 25, 5, 25, true, "5A|15A|25A(*)", 0, false},
        {"5A is not 15A", "15A|5A|25A", 15, 5, 25, true, "15A(*)|5A|25A", 1, false},
        {"value not in the list", "5A|15A|25A", 5, 10, 25, true, "5A(*)|15A|25A", 0, true},
        {"value not in the list, item not on the device", "5A|15A|25A", 5, 10, 25, false, "5A(*)|15A|25A", 0, false},
        {"last value below the maximum", "5A|15A", 5, 5, 30, true, "5A|15A", 0, true},
        {"last value below the current", "5A|15A", 5, 40, 15, true, "5A|15A", 0, true},
        {"default not in the list: no marker", "5A|15A", 7, 15, 15, true, "5A|15A", 1, false},
    };
    for (const Case& c : cases) {
        Rig r;
        r.surface.AddCombo(Combo, Split(c.entries), 0);
        // The entry equal to the current value plus the unit is selected, matching the whole text
        // so 5A is not found in 15A, and the marker goes to the entry for the default. A current
        // value with no entry, or a last entry below the maximum or the current value, sets the
        // error when the item is on the device. A default with no entry gets no marker and no
        // error.
        r.pages.FillUnitValueCombo(Combo, c.def, c.cur, c.max, c.enabled, "A");
        EXPECT_EQ(r.surface.At(Combo).items, Split(c.after)) << c.what;
        EXPECT_EQ(r.surface.At(Combo).index, c.selected) << c.what;
        EXPECT_EQ(r.pages.m_paramError, c.error) << c.what;
    }
}

TEST(ValueCombo, UnitListIsCutToMaxPlusOne)
{
    Rig r;
    r.surface.AddCombo(Combo, Split("0A|1A|2A|3A|4A"), 0);
    // Maximum 2 keeps three entries, 0A to 2A; 2A is selected and 1A is marked.
    r.pages.FillUnitValueCombo(Combo, 1, 2, 2, true, "A");
    EXPECT_EQ(r.surface.At(Combo).items, Split("0A|1A(*)|2A"));
    EXPECT_EQ(r.surface.At(Combo).index, 2);
    EXPECT_FALSE(r.pages.m_paramError);
}

TEST(ValueCombo, LongListIsCutInOneStep)
{
    // A definition's list of ten thousand entries on a device that allows six.
    QStringList entries;
    for (int i = 0; i < MaxValueListEntries; ++i) entries << QString::number(i);
    Rig r;
    r.surface.AddCombo(Combo, entries, 0);
    // The list is cut with a single TruncateComboItems call, which truncations counts, rather than
    // one removal per entry.
    r.pages.FillValueCombo(Combo, 1, 5, 5, true);
    EXPECT_EQ(r.surface.At(Combo).items, Split("0|1(*)|2|3|4|5"));
    // Current value 5 is the last entry kept.
    EXPECT_EQ(r.surface.At(Combo).index, 5);
    EXPECT_EQ(r.surface.truncations, 1);
    EXPECT_FALSE(r.pages.m_paramError);
}

TEST(ValueCombo, EnableItemControls)
{
    Rig r;
    r.def.tabCount = 2;
    r.def.itemCount = 6;
    // Only items listed on a page are touched: "x" and 77 name no item, so cbItem77 stays enabled.
    r.def.tabs[0].group = "0, 1, -, 2";
    r.def.tabs[1].group = "3,4,x,5,77";
    const int modes[] = {0, 1, 4, 5, 10, 9};
    for (int k = 0; k < 6; ++k) r.def.items[static_cast<size_t>(k)].mode = modes[k];
    for (int k : {0, 1, 2, 5}) r.surface.AddCombo(ComboName(k), Split("a|b|c"), 2);
    r.surface.Add("eItem1", ControlKind::SpinBox);
    r.surface.Add("eItem2", ControlKind::TextBox);
    r.surface.Add("eItem3", ControlKind::TrackBar);
    r.surface.Add("eItem4", ControlKind::TextBox);
    r.surface.Add("eItem5", ControlKind::TextBox);
    r.surface.AddCombo("cbItem77", Split("a"), 0);   // not an item of the definition

    // Disabling reaches the combos and their edits for kinds 0, 1, 4 and 9. It leaves the kind 5
    // track bar and the kind 10 text box enabled.
    r.pages.EnableItemControls(false);
    for (const char* name : {"cbItem0", "cbItem1", "eItem1", "cbItem2", "eItem2", "cbItem5", "eItem5"})
        EXPECT_FALSE(r.surface.At(name).enabled) << name;
    for (const char* name : {"eItem3", "eItem4", "cbItem77"}) EXPECT_TRUE(r.surface.At(name).enabled) << name;

    // Curve boxes come back only with their combo on the last (custom) entry.
    r.surface.At("cbItem5").index = 0;
    // cbItem1 and cbItem2 were created on entry 2, the last of three, so eItem1 and eItem2 are
    // enabled again.
    r.pages.EnableItemControls(true);
    EXPECT_TRUE(r.surface.At("eItem2").enabled);
    EXPECT_FALSE(r.surface.At("eItem5").enabled);
    EXPECT_TRUE(r.surface.At("eItem1").enabled);
}

TEST(ValueEntries, LeadingNumberReadsABareNumberWhole)
{
    // The German default locale uses a comma as its decimal separator, which shows that a point in
    // these texts is still read as the decimal separator.
    QLocale::setDefault(QLocale(QLocale::German));
    const struct {
        const char* text;
        std::optional<double> v;
    } cases[] = {
        {"8k", 8.0}, {"0.5k", 0.5}, {"12kHz(*)", 12.0}, {".5k", 0.5}, {" 16k", 16.0},
        {"8", 8.0}, {"12", 12.0}, {"0.5", 0.5}, {"0.5(*)", 0.5}, {"5.", 5.0},   // bare numbers, whole
        {"1474836489k", 1474836489.0}, {"-3k", -3.0},
        {"Fixed(*)", std::nullopt}, {"", std::nullopt}, {".", std::nullopt}, {"k8", std::nullopt},
    };
    // A number is read up to where a unit or marker starts; a leading space or a missing leading
    // zero is accepted, and text that does not start with a number gives nullopt.
    for (const auto& c : cases) EXPECT_EQ(LeadingNumber(QString::fromUtf8(c.text)), c.v) << c.text;
    // Restores the C locale so later checks do not run under German.
    QLocale::setDefault(QLocale::c());
}

} // namespace
