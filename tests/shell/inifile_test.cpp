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

// Hundreds of keys in one section (its index grows many times), a section
// continued later, names that differ in letter case beyond ASCII, and copies
// that are written to on their own.
TEST(IniFile, ManyKeysAcrossContinuedSections)
{
    QByteArray text = "[Big]\n";
    for (int i = 0; i < 300; ++i) text += "Key" + QByteArray::number(i) + " = v" + QByteArray::number(i) + "\n";
    text += "[other]\nx=1\n[BIG]\n\xC3\x84pfel=one\nkey7=again\n";
    text += "[big]\n\xC3\xA4PFEL=two\n";
    const IniFile ini = IniFile::FromBytes(text);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(ini.ReadString("bIG", QStringLiteral("KEY%1").arg(i), "d"), i == 7 ? "again" : QStringLiteral("v%1").arg(i));
    EXPECT_EQ(ini.ReadString("big", QString::fromUtf8("\xC3\xA4pfel"), "d"), "two");
    EXPECT_EQ(ini.Sections(), QStringList({"Big", "other"}));

    const IniFile exact = IniFile::FromBytes(text, IniFile::Names::ExactCase);
    EXPECT_EQ(exact.ReadString("BIG", QString::fromUtf8("\xC3\x84pfel"), "d"), "one");
    EXPECT_EQ(exact.ReadString("big", QString::fromUtf8("\xC3\xA4PFEL"), "d"), "two");
    EXPECT_EQ(exact.ReadString("Big", "key7", "d"), "d");
    EXPECT_EQ(exact.Sections(), QStringList({"Big", "other", "BIG", "big"}));

    IniFile copy = ini;
    copy.WriteString("BIG", "key7", "written");
    copy.WriteString("new", "k", "v");
    EXPECT_EQ(copy.ReadString("big", "Key7", "d"), "written");
    EXPECT_EQ(ini.ReadString("big", "Key7", "d"), "again");
    EXPECT_FALSE(ini.SectionExists("new"));
    EXPECT_TRUE(copy.EraseSection("big"));
    EXPECT_EQ(copy.ReadString("other", "x", "d"), "1");
    EXPECT_EQ(copy.ReadString("new", "K", "d"), "v");
    EXPECT_EQ(copy.ToBytes(), QByteArray("[other]\r\nx=1\r\n\r\n[new]\r\nk=v\r\n\r\n"));
    EXPECT_EQ(ini.ReadString("big", "key299", "d"), "v299");
}

// Names are compared a few characters at a time: every printable ASCII
// character at every position of names of one to nine characters, in either
// case, finds its key; the characters around the letters ('@' '[' '`' '{')
// stay themselves; a name beyond ASCII whose folding is plain ASCII (the
// Kelvin sign) finds the ASCII key.
TEST(IniFile, NamesOfEveryLengthAndCharacterFindTheirKeys)
{
    QByteArray text = "[s]\n";
    QStringList names;
    for (int length = 1; length <= 9; ++length)
        for (char c = '!'; c <= '~'; ++c) {
            // Capitals would repeat a name; the lookups below try them.
            if (c == '=' || (c >= 'A' && c <= 'Z')) continue;
            QByteArray name = "k";
            for (int i = 0; i < length; ++i) name += static_cast<char>(i % 2 ? 'q' : c);
            name += QByteArray::number(length);
            names << QString::fromLatin1(name);
            text += name + "=" + QByteArray::number(names.size()) + "\n";
        }
    text += "key=ascii\n";
    const IniFile ini = IniFile::FromBytes(text);
    for (int n = 0; n < names.size(); ++n) {
        const QString expected = QString::number(n + 1);
        EXPECT_EQ(ini.ReadString("S", names[n].toUpper(), "d"), expected) << qPrintable(names[n]);
        EXPECT_EQ(ini.ReadString("s", names[n].toLower(), "d"), expected) << qPrintable(names[n]);
    }
    EXPECT_NE(ini.ReadString("s", "k@q@3", "d"), ini.ReadString("s", "k`q`3", "d"));
    EXPECT_NE(ini.ReadString("s", "k{q{q{5", "d"), ini.ReadString("s", "k[q[q[5", "d"));
    EXPECT_EQ(ini.ReadString("s", "KZQZQZQ7", "d"), ini.ReadString("s", "kzqzqzq7", "d"));
    EXPECT_EQ(ini.ReadString("s", QString::fromUtf8("\xE2\x84\xAA" "EY"), "d"), "ascii");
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
