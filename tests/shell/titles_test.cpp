/*
 * Checks the text helpers behind the window title, the offline model list and the calculator:
 * WindowTitle joins a title, the version and a reordered database date, ConvertDemoBool reads a
 * demo flag leniently, BuildOfflineModelList turns INI sections into tagged items, and
 * CalculatorStartValues fills defaults. Each IniFile is built from bytes with FromBytes, so no
 * file is read.
 */
#include "shell/titles.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowTitle, LanguageTitleVersionsAndDate)
{
    const IniFile none;
    // The custom file spells its section and key in capitals and its title is still used, so these
    // lookups ignore case; englishOnly has no Chinese title, so Chinese mode falls back to the
    // built-in text.
    const IniFile custom = IniFile::FromBytes("[COMMON]\nENGTITLE=My Tool\nchsTitle=\xE6\x88\x91\n");
    const IniFile englishOnly = IniFile::FromBytes("[common]\nengTitle=My Tool\n");
    struct Case {
        bool chinese;
        const IniFile& lang;
        const char* db;
        QString title;
    };
    // English mode has no check for digits: "23-5" takes "5" after the first "-" and the whole
    // "23-5" as its first four, giving "5-23-5", and an empty date leaves just "-". Chinese mode
    // shows the date text unchanged and drops the format note.
    const Case cases[] = {
        {false, none, "2023-05-12", "Drovaneth ESC System V3.0 V1.0.0      Database: 05-12-2023(MM-DD-YY)"},
        {false, none, "", "Drovaneth ESC System V3.0 V1.0.0      Database: -(MM-DD-YY)"},
        {false, custom, "2023-05-12", "My Tool V1.0.0      Database: 05-12-2023(MM-DD-YY)"},
        // The cut pieces: five characters after the first "-", the first four.
        {false, none, "2023", "Drovaneth ESC System V3.0 V1.0.0      Database: 2023-2023(MM-DD-YY)"},
        {false, none, "23-5", "Drovaneth ESC System V3.0 V1.0.0      Database: 5-23-5(MM-DD-YY)"},
        {false, none, "2023-05-12 b7", "Drovaneth ESC System V3.0 V1.0.0      Database: 05-12-2023(MM-DD-YY)"},
        {false, none, "2023-", "Drovaneth ESC System V3.0 V1.0.0      Database: -2023(MM-DD-YY)"},
        {true, none, "2023-05-12",
         QString::fromUtf8("Drovaneth科技电调调制软件 V3.0 V1.0.0      Database: 2023-05-12")},
        {true, custom, "", QString::fromUtf8("我 V1.0.0      Database: ")},
        {true, englishOnly, "x", QString::fromUtf8("Drovaneth科技电调调制软件 V3.0 V1.0.0      Database: x")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowTitle(c.chinese, c.lang, "V1.0.0", c.db), c.title) << c.db;
}

TEST(ConvertDemoBool, NumbersAndWords)
{
    struct Case {
        const char* text;
        bool ok;
        bool value;
    };
    // A number counts as true when it is nonzero, negatives and fractions included, and the words
    // true and false are read in any letter case; hex, nan, inf, other words and trailing text are
    // refused.
    const Case cases[] = {
        {"0", true, false},      {"1", true, true},     {"-2", true, true},       {"0.0", true, false},
        {"2.5", true, true},     {"TRUE", true, true},  {"tRuE", true, true},     {"False", true, false},
        {"", false, false},      {"yes", false, false}, {"Model X", false, false}, {"0x1", false, false},
        {"nan", false, false},   {"inf", false, false}, {"true1", false, false},
    };
    for (const Case& c : cases) {
        // v starts opposite to the expected value, so a parse that leaves v untouched cannot pass
        // by chance.
        bool v = !c.value;
        EXPECT_EQ(ConvertDemoBool(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

void ExpectItem(const OfflineModelItem& item, const QString& caption, const QString& hint, int tag, bool visible)
{
    EXPECT_EQ(item.caption, caption);
    EXPECT_EQ(item.hint, hint);
    EXPECT_EQ(item.tag, tag);
    EXPECT_EQ(item.visible, visible);
}

TEST(OfflineModelList, OneItemPerDeviceSection)
{
    // Each section except lower-case "common" becomes one item in file order, tagged from 3
    // upward; the caption is the name key or else the section name, the hint is always the section
    // name, and the demo flag decides visibility.
    const IniFile lang = IniFile::FromBytes(
        "[common]\nchsTabAbout=x\n"
        "[Alpha]\nname=Alpha Pro\ndemo=1\n"
        "[Beta]\ndemo=0\n"
        "[Gamma]\nDEMO=TRUE\n"
        "[0]\n"        // no demo: the section name is read, "0" hides it
        "[12]\nname=Twelve\n");
    const OfflineModelList list = BuildOfflineModelList(lang, lang.Sections());
    EXPECT_TRUE(list.unreadableDemo.isEmpty());
    ASSERT_EQ(list.items.size(), 5u);
    ExpectItem(list.items[0], "Alpha Pro", "Alpha", 3, true);
    ExpectItem(list.items[1], "Beta", "Beta", 4, false);
    ExpectItem(list.items[2], "Gamma", "Gamma", 5, true);
    ExpectItem(list.items[3], "0", "0", 6, false);
    ExpectItem(list.items[4], "Twelve", "12", 7, true);
}

TEST(OfflineModelList, ASectionWhoseDemoIsNoBooleanIsHiddenAndTheListGoesOn)
{
    // A section whose demo is missing or not a boolean is listed in unreadableDemo and hidden, but
    // it still takes its tag, so "C" gets 5 rather than 4.
    const IniFile lang = IniFile::FromBytes("[A]\ndemo=1\n[Bad]\nname=B\n[C]\ndemo=1\n[D]\ndemo=yes\n");
    const OfflineModelList list = BuildOfflineModelList(lang, lang.Sections());
    EXPECT_EQ(list.unreadableDemo, (QStringList{"Bad", "D"}));
    ASSERT_EQ(list.items.size(), 4u);
    ExpectItem(list.items[0], "A", "A", 3, true);
    ExpectItem(list.items[1], "B", "Bad", 4, false);
    ExpectItem(list.items[2], "C", "C", 5, true);
    ExpectItem(list.items[3], "D", "D", 6, false);
}

TEST(OfflineModelList, OnlyLowerCaseCommonIsTheOptionsSection)
{
    // Spelled "Common", the options section is taken for a device section:
    // with no demo of its own it becomes a hidden item.
    const IniFile lang = IniFile::FromBytes("[Common]\nengTitle=T\n[A]\ndemo=1\n");
    const OfflineModelList list = BuildOfflineModelList(lang, lang.Sections());
    EXPECT_EQ(list.unreadableDemo, QStringList{"Common"});
    ASSERT_EQ(list.items.size(), 2u);
    ExpectItem(list.items[0], "Common", "Common", 3, false);
    ExpectItem(list.items[1], "A", "A", 4, true);

    // A skipped "common" uses up no tag.
    const IniFile lower = IniFile::FromBytes("[A]\ndemo=1\n[common]\n[B]\ndemo=1\n");
    const OfflineModelList ok = BuildOfflineModelList(lower, lower.Sections());
    ASSERT_EQ(ok.items.size(), 2u);
    EXPECT_EQ(ok.items[1].tag, 4);
}

TEST(CalculatorStartValues, DefaultsAndOverrides)
{
    // Indexes start at 0, so key cacl1 fills slot 0 and cacl16 fills slot 15; a key that is
    // present replaces the default even when its value is empty.
    const auto defaults = CalculatorStartValues(IniFile());
    EXPECT_EQ(defaults[0], "2300");
    EXPECT_EQ(defaults[6], "3.3V");
    EXPECT_EQ(defaults[15], "Governor_High");
    EXPECT_EQ(defaults[16], "77.5%");
    EXPECT_EQ(defaults[18], "87975");

    const auto set = CalculatorStartValues(IniFile::FromBytes("[common]\ncacl1=1800\ncacl16=\nengcacl2=9\n"));
    EXPECT_EQ(set[0], "1800");
    EXPECT_EQ(set[15], "");      // present but empty: not the default
    EXPECT_EQ(set[1], "153");    // no language prefix is read
}

} // namespace
