/*
 * Tests the help lookup. HelpText picks the help for a numeric index, either from a DefinitionHelp
 * callback or from language-file keys. PlanHelp turns a help string into a plan of files under a
 * help folder. HelpDocumentPath builds the path of the main help page. A help string is shown as
 * plain text unless it lists names ended by ";;". Each name then becomes a part of kind Missing,
 * Picture, TextFile, Page or Refused, and the plan gathers pane text, one page path and whether
 * pictures are present. HelpPlanTest lays out a fixed help folder before each test, with one file
 * placed outside it.
 */
#include "shell/helptext.h"

#include "support/testsupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(HelpText, IndexSelectsTheSource)
{
    // Keys are a language prefix ("chs" or "eng"), an optional "lcd_" and a topic; the table below
    // shows which topic each index from 100 up reads.
    const IniFile lang = IniFile::FromBytes(
        "[common]\n"
        "engupgrade_controller_help=ctl\nenglcd_upgrade_controller_help=lcd ctl\n"
        "chsupgrade_hardware_help=hw zh\nengupgrade_hardware_help=hw\nenglcd_upgrade_hardware_help=lcd hw\n"
        "engupgrade_firmware_help=fw\nenglcd_upgrade_version_help=lcd ver\n"
        "engcalc_help=calc\nchssetting_suggestion=suggest zh\n");
    // The callback's text holds the index and language, so each expected string shows which call
    // produced it.
    const DefinitionHelp definition = [](int index, bool chinese) {
        return QStringLiteral("def %1 %2").arg(index).arg(chinese ? "zh" : "en");
    };
    struct Case {
        int index;
        bool chinese;
        bool lcd;
        QString text;
    };
    // The rows probe the edges: 79 and 99 still go to the callback, while 80, 98, -1 and 106 give
    // nothing. From 100 up the language file is used, e.g. 101 in Chinese reads
    // chsupgrade_hardware_help ("hw zh") and with lcd reads englcd_upgrade_hardware_help. 104 has
    // only an eng key, so asking in Chinese gives empty text rather than the English one.
    const Case cases[] = {
        {-1, false, false, ""},
        {0, false, false, "def 0 en"},
        {79, true, false, "def 79 zh"},
        {80, false, false, ""},
        {98, false, false, ""},
        {99, true, false, "def 99 zh"},
        {100, false, false, "ctl"},
        {100, false, true, "lcd ctl"},
        {101, true, false, "hw zh"},
        {101, false, true, "lcd hw"},
        {102, false, false, "fw"},
        {102, false, true, ""},   // no lcd_ text: empty, not the other one
        {103, false, true, "lcd ver"},
        {104, false, true, "calc"},
        {104, true, false, ""},
        {105, true, false, "suggest zh"},
        {106, false, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpText(c.index, definition, c.chinese, c.lcd, lang), c.text) << c.index;
    // An empty DefinitionHelp yields empty text instead of being called.
    EXPECT_EQ(HelpText(5, DefinitionHelp(), false, false, lang), "");   // no definition loaded
}

class HelpPlanTest : public ::testing::Test {
protected:
    // The folder holds a name with a space, an upper-case extension, a text file with CRLF line
    // ends, one starting with a UTF-8 byte order mark, and a page in a subfolder; secret.htm sits
    // beside the help folder for the escape tests.
    void SetUp() override
    {
        help = dir.path() + "/help";
        dir.write("help/model.png", "png");
        dir.write("help/notes.txt", "line1\r\nline2\r\n");
        dir.write("help/Road X.htm", "<p/>");
        dir.write("help/M1_H2_F3.html", "<p/>");
        dir.write("help/page.html", "<p/>");
        dir.write("help/UPPER.PNG", "upper text");
        dir.write("help/bom.txt", "\xEF\xBB\xBF" "caf\xC3\xA9");
        dir.write("secret.htm", "outside the help folder");
        dir.write("help/sub/page.htm", "<p/>");
    }
    // Paths the plan reports are expected in this help + "/" + name form.
    QString Path(const QString& name) const { return help + "/" + name; }

    TempFolder dir;
    QString help;
};

TEST_F(HelpPlanTest, PlainTextIsShownUnchanged)
{
    const HelpPlan plan = PlanHelp("Sets the brake; 0 is off.", help, "M", "H", "F");
    EXPECT_FALSE(plan.isFileList);
    // Text without ";;" entries yields no parts, no page, and the pane shows it unchanged.
    EXPECT_TRUE(plan.parts.empty());
    EXPECT_EQ(plan.paneText, "Sets the brake; 0 is off.");
    EXPECT_TRUE(plan.pagePath.isEmpty());
}

TEST_F(HelpPlanTest, ListEntriesByKindInOrder)
{
    const HelpPlan plan = PlanHelp("missing.txt;;model.png;;notes.txt;;page.html;;UPPER.PNG;;bom.txt;;", help,
                                   "M", "H", "F");
    EXPECT_TRUE(plan.isFileList);
    // Six parts, in list order. The pane strings together the missing file's path and the text
    // files' contents, with CRLF turned into LF and the byte order mark dropped; the picture and
    // the page add nothing to it.
    ASSERT_EQ(plan.parts.size(), 6u);
    const HelpPartKind kinds[] = {HelpPartKind::Missing, HelpPartKind::Picture,  HelpPartKind::TextFile,
                                  HelpPartKind::Page,    HelpPartKind::TextFile, HelpPartKind::TextFile};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(plan.parts[i].kind, kinds[i]) << i;
    EXPECT_EQ(plan.parts[1].path, Path("model.png"));
    EXPECT_TRUE(plan.HasPictures());
    EXPECT_EQ(plan.pagePath, Path("page.html"));
    // An upper-case extension is neither picture nor page: its text is shown.
    EXPECT_EQ(plan.paneText, Path("missing.txt") + "\nline1\nline2\nupper text\n" + QString::fromUtf8("café"));
}

TEST_F(HelpPlanTest, DeviceTextsNameThePage)
{
    struct Case {
        const char* text;
        QByteArray model, hardware, firmware;
        HelpPartKind kind;
        QString path;
    };
    // [E], [H] and [F] in a page name are replaced by the model, hardware and firmware texts
    // before the existence check, so "Nope.htm" is Missing under its replaced name; in a .txt
    // name, "[E]" stays as written.
    const Case cases[] = {
        {"[E].htm;;", "Road X", "", "", HelpPartKind::Page, "Road X.htm"},
        {"[E]_[H]_[F].html;;", "M1", "H2", "F3", HelpPartKind::Page, "M1_H2_F3.html"},
        {"[E].htm;;", "Nope", "", "", HelpPartKind::Missing, "Nope.htm"},
        // Only page names take device texts.
        {"[E].txt;;", "notes", "", "", HelpPartKind::Missing, "[E].txt"},
        {"sub/[E].htm;;", "page", "", "", HelpPartKind::Page, "sub/page.htm"},
    };
    for (const Case& c : cases) {
        const HelpPlan plan = PlanHelp(c.text, help, c.model, c.hardware, c.firmware);
        ASSERT_EQ(plan.parts.size(), 1u) << c.text;
        EXPECT_EQ(plan.parts[0].kind, c.kind) << c.text;
        EXPECT_EQ(plan.parts[0].path, Path(c.path)) << c.text;
        // A page that is found goes to pagePath and leaves the pane empty; anything else shows its
        // path in the pane.
        if (c.kind == HelpPartKind::Page) {
            EXPECT_EQ(plan.pagePath, Path(c.path));
            EXPECT_EQ(plan.paneText, "");
        } else {
            EXPECT_EQ(plan.paneText, Path(c.path));
        }
    }
}

TEST_F(HelpPlanTest, DeviceTextsNeverLeaveTheHelpFolder)
{
    struct Case {
        const char* text;
        QByteArray model, hardware;
    };
    // Each device text would move the path: "..", a slash, a backslash, an embedded NUL (the
    // 6-byte "page\0x"), or "/../.." in the hardware text. "sub/[E].htm" with "page" was allowed
    // above, but "sub/page" as a device text is refused: a separator may come only from the help
    // string.
    const Case cases[] = {
        {"[E].htm;;", "../secret", ""},
        {"[E].htm;;", "..", ""},
        {"[E].htm;;", "sub/page", ""},
        {"[E].htm;;", "sub\\page", ""},
        {"[E].htm;;", QByteArray("page\0x", 6), ""},
        {"[E][H].htm;;", "Road", "/../../secret"},
    };
    for (const Case& c : cases) {
        const HelpPlan plan = PlanHelp(c.text, help, c.model, c.hardware, "F");
        ASSERT_EQ(plan.parts.size(), 1u) << c.model.constData();
        EXPECT_EQ(plan.parts[0].kind, HelpPartKind::Refused) << c.model.constData();
        EXPECT_EQ(plan.pagePath, "");
        // chopped(2) removes the trailing ";;", so the pane shows the name before replacement,
        // e.g. Path("[E].htm").
        EXPECT_EQ(plan.paneText, Path(QString::fromLatin1(c.text).chopped(2))) << c.model.constData();
    }
    // A device text that is not used does not matter.
    EXPECT_EQ(PlanHelp("page.html;;", help, "../x", "", "").pagePath, Path("page.html"));
}

TEST_F(HelpPlanTest, UnreadableFileShowsItsPath)
{
    const QString locked = dir.write("help/locked.txt", "secret");
    // With only WriteOwner left, reading is denied, except to a user such as root who ignores
    // permissions; the probe detects that and skips.
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    QFile probe(locked);
    if (probe.open(QIODevice::ReadOnly)) GTEST_SKIP() << "file permissions do not apply to this user";
    const HelpPlan plan = PlanHelp("locked.txt;;", help, "", "", "");
    ASSERT_EQ(plan.parts.size(), 1u);
    // A file that exists but cannot be read is reported like a missing one, showing its path.
    EXPECT_EQ(plan.parts[0].kind, HelpPartKind::Missing);
    EXPECT_EQ(plan.paneText, Path("locked.txt"));
}

TEST(HelpDocumentPath, ByLanguage)
{
    // true selects help_gb.htm and false help.htm; a trailing slash on the base folder does not
    // double the separator.
    EXPECT_EQ(HelpDocumentPath("/opt/escdesk", true), "/opt/escdesk/help/help_gb.htm");
    EXPECT_EQ(HelpDocumentPath("/opt/escdesk/", false), "/opt/escdesk/help/help.htm");
}

} // namespace
