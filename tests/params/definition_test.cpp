/*
 * Tests how a device definition is found and loaded from lang.ini text. ChooseDefinitionSections
 * turns a model, hardware and firmware into four candidate section names: the full text, the
 * longest firmware prefix, the hardware alone, and the model alone. LoadDeviceDefinition reads
 * only the first candidate that exists into a VERSION, fills defaults for missing keys, and
 * refuses counts or numbers the controls cannot hold. When it refuses, the tests expect the counts
 * at 0, an error naming the section, and the old records left as they were. Texts left over from
 * an earlier, larger definition also stay in their records.
 */
#include "printers.h"

#include "params/definition.h"

#include <gtest/gtest.h>

namespace {

// Builds an IniFile straight from literal text, so each test carries its sections inline.
IniFile Ini(const char* text) { return IniFile::FromBytes(QByteArray(text)); }

// Fills only the three EscInfo fields that candidate choice and loading read.
EscInfo Device(const char* model, const char* hardware, const char* firmware)
{
    EscInfo e;
    e.model = model;
    e.hardware = hardware;
    e.firmware = firmware;
    return e;
}

// Each case lists four expected candidates: full text, firmware prefix, hardware, model; "" means
// no section matched. For example, firmware "V1.23" with sections "X HW V1" and "X HW V1.2" picks
// "X HW V1.2", because the longest prefix that names a section wins. A one-character prefix such
// as "V", or a one-character hardware such as "H", is never tried. An empty model gives no
// candidates at all.
TEST(DefinitionSections, CandidateChoice)
{
    struct Case {
        const char* what;
        const char* ini;
        const char* model;
        const char* hardware;
        const char* firmware;
        DefinitionSections expected;
    };
    const Case cases[] = {
        {"hardware prefix found, firmware prefixes not", "[X HW1]\n[X]\n", "X", "HW1", "1.2",
         {"", "", "X HW1", "X"}},
        {"one-character hardware is never a prefix", "[X H]\n[X]\n", "X", "H", "1.0", {"", "", "", "X"}},
        {"longest firmware prefix wins", "[X HW V1]\n[X HW V1.2]\n", "X", "HW", "V1.23", {"", "X HW V1.2", "", ""}},
        {"shorter firmware prefix when the longer is missing", "[X HW V1]\n", "X", "HW", "V1.23",
         {"", "X HW V1", "", ""}},
        {"a one-character firmware prefix is never tried", "[X HW V]\n", "X", "HW", "V1.23", {"", "", "", ""}},
        {"full texts", "[common]\n[X HW V1.23]\n", "X", "HW", "V1.23", {"X HW V1.23", "X HW V1.23", "", ""}},
        {"first section of the file, other case", "[x hw1 1.2]\n[common]\n", "X", "HW1", "1.2",
         {"x hw1 1.2", "x hw1 1.2", "", ""}},
        {"empty model", "[X]\n[ HW 1]\n", "", "HW", "1", {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        const DefinitionSections got = ChooseDefinitionSections(Ini(c.ini), c.model, c.hardware, c.firmware);
        // Compared in lower case, because a match may keep the section's own case, as in "x hw1
        // 1.2" found for X, HW1, 1.2.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(got[i].toLower(), c.expected[i].toLower()) << c.what << ", candidate " << i + 1;
    }
}

// Here the candidates are "X HW1" and "X". Only [X HW1] is read, so item=5, the cname and maxvalue
// from [X] never reach def.
TEST(DefinitionLoader, OnlyTheFirstCandidateIsRead)
{
    const IniFile ini = Ini("[X HW1]\ntab=1\nitem=1\nitem1_ename=From HW1\n"
                            "[X]\nitem=5\nitem1_cname=only in X\nmaxvalue=1\n");
    VERSION def;
    // An empty named section leaves the model alone, which is why setModel is false below.
    const DefinitionLoadResult r = LoadDeviceDefinition(ini, def, Device("X", "HW1", "1.2"), {}, false);
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_EQ(def.itemCount, 1);
    EXPECT_EQ(def.maxItems, 1);   // defaults to the item count
    EXPECT_EQ(def.maxValue, 0);
    EXPECT_EQ(def.items[0].ename, "From HW1");
    // A cname the section lacks takes a numbered Chinese default, just as ename would take "Item
    // n".
    EXPECT_EQ(def.items[0].cname, QString::fromUtf8("项目 1"));
    EXPECT_FALSE(r.setModel);
}

// Checks the default for each key a section omits or leaves empty: max sets maxItems, addon is
// read as hex, and tab names and details get numbered texts. maxnode and advanced follow the item
// mode: mode 8 gives 16 and advanced, mode 9 gives 64, and mode 3 gives 0.
TEST(DefinitionLoader, KeyDefaults)
{
    const IniFile ini = Ini("[M]\ntab=2\nitem=3\nmax=2\naddon=0x10\n"
                            "tab2_group=\nitem1_min=\nitem1_mode=8\nitem2_mode=9\nitem3_mode=3\n"
                            "site_enabled=true\n");
    VERSION def;
    LoadDeviceDefinition(ini, def, Device("M", "", ""), {}, true);
    EXPECT_EQ(def.tabCount, 2);
    EXPECT_EQ(def.maxItems, 2);
    EXPECT_EQ(def.addon, 16);
    // Boolean keys are read as integers, so "true" counts as false.
    EXPECT_FALSE(def.site.enabled);   // "true" is no integer
    EXPECT_EQ(def.tabs[0].ename, "Tab 1");
    EXPECT_EQ(def.tabs[1].cname, QString::fromUtf8("标签 2"));
    EXPECT_EQ(def.tabs[1].edetail, "Detail 2");
    // No page lists items: page 1 lists them all, page 2 stays empty.
    EXPECT_EQ(def.tabs[0].group, "0, 1, 2");
    EXPECT_EQ(def.tabs[1].group, "");

    const ITEM& a = def.items[0];
    EXPECT_EQ(a.min, "");   // present but empty: the empty text
    EXPECT_EQ(a.max, "0");
    EXPECT_EQ(a.mincustom, "0");
    EXPECT_EQ(a.ehelp, "Help 1");
    EXPECT_EQ(a.chelp, QString::fromUtf8("帮助 1"));
    EXPECT_EQ(a.ename, "Item 1");
    EXPECT_EQ(a.maxnode, 16);
    EXPECT_TRUE(a.advanced);
    EXPECT_EQ(def.items[1].maxnode, 64);
    EXPECT_FALSE(def.items[1].advanced);
    EXPECT_EQ(def.items[2].maxnode, 0);
}

// With no item1_mode the mode defaults to 7. Of these values, only "1" and "0x1" switch the site
// on; "0", an empty value and "yes" leave it off.
TEST(DefinitionLoader, ModeDefaultAndBooleans)
{
    struct Case {
        const char* value;
        bool enabled;
    };
    for (const Case& c : {Case{"1", true}, Case{"0x1", true}, Case{"0", false}, Case{"", false}, Case{"yes", false}}) {
        VERSION def;
        LoadDeviceDefinition(Ini((QByteArray("[M]\nitem=1\nsite_enabled=") + c.value).constData()), def,
                             Device("M", "h", "f"), {}, false);
        EXPECT_EQ(def.site.enabled, c.enabled) << c.value;
        EXPECT_EQ(def.items[0].mode, 7);
    }
}

// A group text is kept exactly as written, "2,-,0" included. Because one page lists items, page 1
// no longer gets the all-items default and stays empty.
TEST(DefinitionLoader, GroupsFromTheSectionAreKept)
{
    VERSION def;
    LoadDeviceDefinition(Ini("[M]\ntab=2\nitem=3\ntab2_group=2,-,0\n"), def, Device("M", "", ""), {}, false);
    EXPECT_EQ(def.tabs[0].group, "");
    EXPECT_EQ(def.tabs[1].group, "2,-,0");
}

// The largest counts allowed are 6 tabs and 80 items; 7 tabs or 81 items refuse the section. The
// refusal names the section in quotes and leaves items[0] at "kept", even though the section sets
// item1_ename.
TEST(DefinitionLoader, CountsAboveTheRecordsAreRefused)
{
    for (const char* counts : {"tab=7\nitem=3\n", "tab=1\nitem=81\n"}) {
        VERSION def;
        def.items[0].ename = "kept";
        const DefinitionLoadResult r =
            LoadDeviceDefinition(Ini((QByteArray("[M]\n") + counts + "item1_ename=new\n").constData()), def,
                                 Device("M", "", ""), {}, false);
        EXPECT_FALSE(r.error.isEmpty()) << counts;
        EXPECT_TRUE(r.error.contains("\"M\"")) << r.error.toStdString();
        EXPECT_EQ(def.tabCount, 0);
        EXPECT_EQ(def.itemCount, 0);
        EXPECT_EQ(def.items[0].ename, "kept");
    }
    VERSION def;
    // Exactly at the limits the load succeeds, and item 80 gets its default name.
    EXPECT_TRUE(LoadDeviceDefinition(Ini("[M]\ntab=6\nitem=80\n"), def, Device("M", "", ""), {}, false).error.isEmpty());
    EXPECT_EQ(def.itemCount, 80);
    EXPECT_EQ(def.items[79].ename, "Item 80");
}

// Every kind of number a control or a table entry takes, at the edge of what
// it can hold and past it: what does not fit refuses the whole definition.
TEST(DefinitionLoader, NumbersThatDoNotFitTheControlsRefuseTheDefinition)
{
    // Each case appends the keys of items 1 to 3 to a section with one tab and three items.
    const struct {
        const char* items;       // the keys of items 1 to 3
        const char* refusal;     // part of the error; nullptr: loaded
    } cases[] = {
        // Track bars: ends within a device byte, positions within an int.
        {"item1_mode=5\nitem1_min=0\nitem1_max=255\n", nullptr},
        {"item1_mode=5\nitem1_min=3000000000\nitem1_max=255\n", "item1 (Item 1) has a track-bar range 3000000000..255"},
        {"item1_mode=6\nitem1_min=0\nitem1_max=10000000000\n", "track-bar range 0..10000000000"},
        {"item1_mode=5\nitem1_min=-1\nitem1_max=10\n", "track-bar range -1..10"},
        {"item1_mode=5\nitem1_min=0\nitem1_max=256\n", "track-bar range 0..256"},
        {"item1_mode=5\nitem1_min=0\nitem1_max=inf\n", "track-bar range"},
        {"item1_mode=5\nitem1_evalue=0-255/0.5\n", nullptr},
        {"item1_mode=5\nitem1_evalue=0|1e10\n", "track-bar range 0..10000000000"},
        {"item1_mode=5\nitem1_evalue=0|0.0000000001|255\n", "too many positions"},
        {"item1_mode=5\nitem1_evalue=0|0.0000001|214.7483647\n", nullptr},   // 2^31 - 1 steps
        {"item1_mode=5\nitem1_evalue=0|0.0000001|214.7483648\n", "too many positions"},
        {"item1_mode=5\nitem1_evalue=1-10/1\nitem1_cvalue=1|2|300\n", "track-bar range 1..300"},   // either language
        {"item1_mode=5\nitem1_evalue=Low|High\n", nullptr},   // unreadable: the page builder skips it
        // Custom values travel as 16 bits (kind 2 in tenths).
        {"item1_mode=1\nitem1_evalue=A|Custom\nitem1_mincustom=-32768\nitem1_maxcustom=65535\n", nullptr},
        {"item1_mode=1\nitem1_evalue=A|Custom\nitem1_mincustom=0\nitem1_maxcustom=1e10\n", "custom range 0..10000000000"},
        {"item1_mode=1\nitem1_evalue=A|Custom\nitem1_mincustom=0\nitem1_maxcustom=70000\n", "custom range 0..70000"},
        {"item1_mode=2\nitem1_evalue=A|Custom\nitem1_mincustom=-40000\nitem1_maxcustom=100\n", "custom range -40000..100"},
        // The offset between a list index and the device value.
        {"item1_mode=0\nitem1_evalue=A|B\nitem1_min=-65535\n", nullptr},
        {"item1_mode=0\nitem1_evalue=A|B\nitem1_min=2147483647\n", "value offset of 2147483647"},
        {"item1_mode=2\nitem1_evalue=A|Custom\nitem1_min=-2147483648\n", "value offset of -2147483648"},
        // Rpm tables: their linked lists hold whole rpm from 0 up.
        {"item1_mode=0\nitem1_evalue=0rpm|Off\nitem2_mode=0\nitem2_evalue=2147483647rpm\nitem3_mode=3\n", nullptr},
        {"item1_mode=0\nitem1_evalue=-2147483648rpm|0rpm\nitem2_mode=0\nitem2_evalue=2147483647rpm\nitem3_mode=3\n",
         "item3 (Item 3) has an rpm list entry \"-2147483648rpm\" (item1 (Item 1))"},
        {"item1_mode=0\nitem1_evalue=1000rpm\nitem2_mode=0\nitem2_evalue=3000000000rpm(*)\nitem3_mode=9\n",
         "rpm list entry \"3000000000rpm(*)\""},
        {"item1_mode=0\nitem1_evalue=1000rpm\nitem2_mode=0\nitem2_evalue=-5rpm|0rpm\nitem3_mode=9\nitem3_maxlink=0\n",
         nullptr},   // the linked lists are the ones read, here item 1
        {"item1_mode=0\nitem1_evalue=-5rpm|0rpm\nitem2_mode=7\nitem2_evalue=-5rpm|0rpm\nitem3_mode=9\nitem3_minlink=1\n",
         nullptr},   // item 2 has no list to read
        {"item1_mode=0\nitem1_evalue=-5rpm|0rpm\nitem2_mode=0\nitem2_evalue=5rpm\nitem3_mode=9\nitem3_minlink=0\n",
         "rpm list entry \"-5rpm\""},   // the same list, linked
        // Frequency entries: their 0.5 kHz steps fit a table byte.
        {"item1_mode=12\nitem1_evalue=127.5k|0.5|Fixed|Custom\n", nullptr},
        {"item1_mode=12\nitem1_evalue=1474836489k|Custom\n", "frequency entry \"1474836489k\""},
        {"item1_mode=12\nitem1_evalue=128|Custom\n", "frequency entry \"128\""},
        {"item1_mode=12\nitem1_evalue=-1k|Custom\n", "frequency entry \"-1k\""},
    };
    // A case with no refusal must load all three items without error. A refused case must give the
    // fixed error prefix plus the expected detail, leave tooLarge unset, and leave def as it was.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        VERSION def;
        def.items[0].ename = "kept";
        const QByteArray text = QByteArray("[M]\ntab=1\nitem=3\n") + c.items;
        const DefinitionLoadResult r = LoadDeviceDefinition(Ini(text.constData()), def, Device("M", "", ""), {}, false);
        if (!c.refusal) {
            EXPECT_EQ(r.error, QString());
            EXPECT_EQ(def.itemCount, 3);
            continue;
        }
        // The prefix names the section and says the whole definition was not loaded, not just the
        // item at fault.
        EXPECT_TRUE(r.error.startsWith("The device definition \"M\" was not loaded: ")) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.refusal))) << r.error.toStdString();
        EXPECT_FALSE(r.tooLarge.has_value());
        EXPECT_EQ(def.tabCount, 0);
        EXPECT_EQ(def.itemCount, 0);
        EXPECT_EQ(def.items[0].ename, "kept");
    }
}

// Loads a larger section and then a smaller one into the same VERSION. The counts follow the last
// load, but item 4 and tab 2 keep their texts from [Big].
TEST(DefinitionLoader, RecordsBeyondTheCountsStay)
{
    VERSION def;
    const IniFile ini = Ini("[Big]\ntab=2\nitem=4\nitem4_ename=Fourth\ntab2_ename=Second\n[Small]\ntab=1\nitem=2\n");
    LoadDeviceDefinition(ini, def, Device("Big", "", ""), {}, false);
    LoadDeviceDefinition(ini, def, Device("Small", "", ""), {}, false);
    EXPECT_EQ(def.itemCount, 2);
    EXPECT_EQ(def.items[3].ename, "Fourth");
    EXPECT_EQ(def.tabs[1].ename, "Second");

    // No model: counts 0 and the site defaults; the records keep their texts.
    def.site.enabled = true;
    // An empty model matches no section, so the counts drop to 0 and the site takes its default
    // again.
    LoadDeviceDefinition(ini, def, Device("", "", ""), {}, false);
    EXPECT_EQ(def.tabCount, 0);
    EXPECT_EQ(def.itemCount, 0);
    EXPECT_FALSE(def.site.enabled);
    EXPECT_EQ(def.items[3].ename, "Fourth");
}

// A named section passed to the loader overrides the device's own model "Other". The result
// reports the chosen model and the sections it used.
TEST(DefinitionLoader, NamedSectionAndIcons)
{
    const IniFile ini = Ini("[Demo ESC]\ntab=1\nitem=1\nabouticon=img/a.png\ncalcicon=img/c.png\n");
    VERSION def;
    DefinitionLoadResult r = LoadDeviceDefinition(ini, def, Device("Other", "h", "f"), "Demo ESC", false);
    EXPECT_TRUE(r.setModel);
    EXPECT_EQ(r.model, QByteArray("Demo ESC"));
    EXPECT_EQ(r.sections[0], "Demo ESC");
    // The icons sit at fixed positions: abouticon at 0 and calcicon at 3. A slot the section
    // leaves out stays empty.
    EXPECT_EQ(r.icons[0], "img/a.png");
    EXPECT_EQ(r.icons[1], "");
    EXPECT_EQ(r.icons[3], "img/c.png");
    EXPECT_EQ(def.itemCount, 1);

    // A missing section still becomes the model; everything takes its default.
    r = LoadDeviceDefinition(ini, def, Device("Other", "h", "f"), "Missing", false);
    EXPECT_TRUE(r.setModel);
    EXPECT_EQ(r.model, QByteArray("Missing"));
    EXPECT_EQ(def.tabCount, 0);
    EXPECT_EQ(def.itemCount, 0);
}

} // namespace
