#include "shell/inifile.h"

#include <gtest/gtest.h>

namespace {

const QByteArray kSample =
    "\xEF\xBB\xBF"
    "stray=before any section\r\n"
    "[common]\r\n"
    "  ; a comment\r\n"
    "chsTabAbout = \xE5\x85\xB3\xE4\xBA\x8E  \r\n"
    "engTabAbout=About\r\n"
    "url=a=b=c\r\n"
    "empty=\r\n"
    "bare\r\n"
    "dup=first\r\n"
    "\tDUP=second\r\n"
    "[ Model X ]\r\n"
    "item=0x1F\r\n"
    "[COMMON]\r\n"
    "late=yes\r\n";

TEST(IniFile, ReadingRules)
{
    const IniFile ini = IniFile::FromBytes(kSample);
    EXPECT_EQ(ini.ReadString("common", "chstababout", "x"), QString::fromUtf8("\xE5\x85\xB3\xE4\xBA\x8E"));
    EXPECT_EQ(ini.ReadString("Common", "engTabAbout", "x"), "About");
    EXPECT_EQ(ini.ReadString("common", "url", "x"), "a=b=c");
    EXPECT_EQ(ini.ReadString("common", "empty", "x"), "");
    EXPECT_EQ(ini.ReadString("common", "bare", "x"), "x");      // no "=": missing
    EXPECT_EQ(ini.ReadString("common", "dup", "x"), "second");  // last one wins
    EXPECT_EQ(ini.ReadString("common", "late", "x"), "yes");    // a repeated section continues
    EXPECT_EQ(ini.ReadString("common", "stray", "x"), "x");
    EXPECT_EQ(ini.ReadInteger("MODEL X", "item", 0), 31);
    EXPECT_EQ(ini.Sections(), QStringList({"common", "Model X"}));
    // Each key once, as first spelled, in file order; a repeated section adds to its keys.
    EXPECT_EQ(ini.Keys("COMMON"), QStringList({"chsTabAbout", "engTabAbout", "url", "empty", "bare", "dup", "late"}));
    EXPECT_EQ(ini.Keys("none"), QStringList());
}

TEST(IniFile, IntegerSyntax)
{
    struct Case { const char* text; bool ok; int value; };
    const Case cases[] = {
        {"12", true, 12}, {"-7", true, -7}, {"+3", true, 3}, {"0x10", true, 16}, {"0X1f", true, 31},
        {"$10", true, 16}, {"$FFFFFFFF", true, -1}, {"", false, 0}, {"true", false, 0}, {"1.5", false, 0},
        {"0x", false, 0}, {"2147483648", false, 0}, {"12a", false, 0},
    };
    for (const Case& c : cases) {
        int v = 0;
        EXPECT_EQ(IniFile::ParseInteger(c.text, &v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(IniFile, BooleansAreIntegers)
{
    const IniFile ini = IniFile::FromBytes("[common]\nzero=0\none=1\nhex=0x10\nword=true\nblank=\n");
    EXPECT_FALSE(ini.ReadBool("common", "zero", true));
    EXPECT_TRUE(ini.ReadBool("common", "one", false));
    EXPECT_TRUE(ini.ReadBool("common", "hex", false));
    EXPECT_FALSE(ini.ReadBool("common", "word", false));  // not a number: the default
    EXPECT_TRUE(ini.ReadBool("common", "blank", true));
    EXPECT_TRUE(ini.ReadBool("common", "missing", true));
}

TEST(IniFile, SaveRewritesWithoutCommentsOrBom)
{
    IniFile ini = IniFile::FromBytes("\xEF\xBB\xBF; note\n[common]\nexport_a_index=1\n\nbare\n[dev]\nk = v \n");
    ini.WriteInteger("common", "export_a_index", 4);
    ini.WriteInteger("common", "export_b_index", 2);
    EXPECT_EQ(ini.ToBytes(), QByteArray("[common]\r\nexport_a_index=4\r\nbare\r\nexport_b_index=2\r\n\r\n"
                                        "[dev]\r\nk=v\r\n\r\n"));
}

TEST(IniFile, EraseSectionKeepsTheOthersReachable)
{
    IniFile ini = IniFile::FromBytes("[common]\nversion=2\n[Motor]\nx=1\n[servo]\ny=2\n");
    EXPECT_TRUE(ini.EraseSection("MOTOR"));
    EXPECT_FALSE(ini.EraseSection("motor"));
    EXPECT_FALSE(ini.SectionExists("Motor"));
    // The sections after it are still found, and a new one lands after them.
    EXPECT_EQ(ini.ReadString("servo", "y", "d"), "2");
    ini.WriteString("tail", "z", "3");
    EXPECT_EQ(ini.ToBytes(), QByteArray("[common]\r\nversion=2\r\n\r\n[servo]\r\ny=2\r\n\r\n[tail]\r\nz=3\r\n\r\n"));
}

TEST(IniFile, ExactNamesWhenAsked)
{
    const IniFile ini = IniFile::FromBytes("[HW1]\nname=Big\n", IniFile::Names::ExactCase);
    EXPECT_EQ(ini.ReadString("HW1", "name", "d"), "Big");
    EXPECT_EQ(ini.ReadString("hw1", "name", "d"), "d");
    EXPECT_EQ(ini.ReadString("HW1", "Name", "d"), "d");
}

TEST(IniFile, MissingFileIsEmpty)
{
    bool ok = true;
    const IniFile ini = IniFile::Load("/nonexistent/lang.ini", IniFile::Names::IgnoreCase, &ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(ini.Sections().isEmpty());
    EXPECT_EQ(ini.ReadString("common", "x", "def"), "def");
}

} // namespace
