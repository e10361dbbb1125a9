// Page switching through the navigation entries, the context help pane and
// the F1 help document.

#include "windowfixture.h"

#include "shell/widgets.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTextBrowser>

namespace {

// The one visible page, 0 when none is.
int VisiblePageOf(TfrmInterface& w)
{
    // Only pages 1 to 14 of tabLayout are checked; slot 0 is skipped. When two pages are visible,
    // the test fails, and the last visible page found is returned, e.g. pages 3 and 5 give a
    // failure and 5.
    int shown = 0;
    for (int n = 1; n <= 14; ++n) {
        if (w.tabLayout[static_cast<size_t>(n)]->isHidden()) continue;
        EXPECT_EQ(shown, 0) << "pages " << shown << " and " << n << " are both visible";
        shown = n;
    }
    return shown;
}

// findChild searches the window's whole subtree by object name and yields null when no pane has
// been made yet.
QWidget* HelpLayout(TfrmInterface& w) { return w.findChild<QWidget*>(QStringLiteral("helpLayout")); }

// Texts of the labels and the number of pictures in the help pane.
struct Pane {
    QStringList texts;
    int pictures = 0;
};

// A label with a non-null pixmap counts as a picture; every other label adds its text. Without a
// pane, the result is empty texts and zero pictures.
Pane PaneOf(TfrmInterface& w)
{
    Pane p;
    QWidget* layout = HelpLayout(w);
    if (!layout) return p;
    for (QLabel* l : layout->findChildren<QLabel*>()) {
        if (!l->pixmap().isNull())
            ++p.pictures;
        else
            p.texts << l->text();
    }
    return p;
}

} // namespace

using Navigation = WindowFixture;

TEST_F(Navigation, OneEntryShowsOnePageWithItsHelpPane)
{
    TfrmInterface& w = Window();
    const struct {
        int tag;
        const char* model;
        const char* hardware;
        // This member pointer names the menu action to check before the click. The same entry can
        // then lead to different pages, e.g. tag 7 gives page 12 with TRAVOBUS3 but no page with
        // TRAVOBUS5.
        QAction* TfrmInterface::*checked;
        int page;   // 0: none
        bool helpPane;
    } cases[] = {
        {0, "", "", &TfrmInterface::ESCSpeedController1, 1, false},
        {1, "", "", &TfrmInterface::ESCSpeedController1, 2, true},
        {2, "", "", &TfrmInterface::ESCSpeedController1, 3, true},
        {3, "Corvelle_V3", "", &TfrmInterface::ESCSpeedController1, 4, true},
        {3, "my Corvelle_V5 unit", "", &TfrmInterface::ESCSpeedController1, 11, true},
        {3, "KOLVIR_V5", "", &TfrmInterface::ESCSpeedController1, 11, true},
        {3, "S.BUS2 Bridge", "", &TfrmInterface::ESCSpeedController1, 0, true},
        {4, "", "", &TfrmInterface::ESCSpeedController1, 5, true},
        {5, "", "", &TfrmInterface::ESCSpeedController1, 6, true},
        {6, "", "", &TfrmInterface::ESCSpeedController1, 7, true},
        {7, "", "", &TfrmInterface::ESCSpeedController1, 8, true},
        {7, "", "", &TfrmInterface::TRAVOBUS3, 12, true},
        {7, "", "", &TfrmInterface::TRAVOBUS5, 0, true},
        {8, "", "", &TfrmInterface::ESCSpeedController1, 9, false},
        {9, "", "", &TfrmInterface::ESCSpeedController1, 10, true},
        {10, "TRAVOBUS_R8", "", &TfrmInterface::TRAVOBUS5, 13, false},
        {10, "ROAD_ESC", "", &TfrmInterface::TRAVOBUS5, 0, false},
        {11, "", "QX325_V1", &TfrmInterface::LCDProgramCard1, 14, true},
        {11, "", "QX325_V1", &TfrmInterface::ESCSpeedController1, 0, true},
    };
    // Rows run in order on one window, so what a row sets that the next row does not set again
    // carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tag " << c.tag << " model '" << c.model << "'");
        w.m_escInfo.model = c.model;
        w.m_escInfo.hardware = c.hardware;
        (w.*c.checked)->setChecked(true);
        // Entries are numbered from 1, so tag 0 clicks ListBoxItem[1] and tag 11 clicks
        // ListBoxItem[12].
        w.ListBoxItemClick(w.ListBoxItem[static_cast<size_t>(c.tag + 1)]);
        EXPECT_EQ(VisiblePageOf(w), c.page);
        EXPECT_EQ(!w.Panel6->isHidden(), c.helpPane);
        // Whatever page the click shows, the web view stays parked at x 2000, and Panel2 keeps no
        // callout at x 4 with width 215.
        EXPECT_EQ(w.web->x(), 2000);
        EXPECT_EQ(w.Panel2->CalloutLength(), 0);
        EXPECT_EQ(w.Panel2->x(), 4);
        EXPECT_EQ(w.Panel2->width(), 215);
        // The pane is emptied (the rotor page's suggestion is empty without lang.ini).
        ASSERT_NE(HelpLayout(w), nullptr);
        EXPECT_TRUE(HelpLayout(w)->children().isEmpty());
    }
}

TEST_F(Navigation, RotorPageShowsTheSettingSuggestion)
{
    // The ini text uses CRLF line breaks. It holds only the common section with the suggestion
    // that the rotor page puts in the help pane.
    WriteSideFile(QStringLiteral("lang.ini"),
                  "[common]\r\nlang=0\r\nengsetting_suggestion=Keep the governor high.\r\n");
    TfrmInterface& w = Window();
    w.show();
    w.m_escInfo.model = "Corvelle_HV_V4";
    // ListBoxItem[4] is the tag 3 entry, which in the table above shows page 4 for a Corvelle_V3
    // model.
    w.ListBoxItemClick(w.ListBoxItem[4]);
    EXPECT_EQ(PaneOf(w).texts, QStringList{QStringLiteral("Keep the governor high.")});
}

TEST_F(Navigation, HelpPaneShowsTextPicturesPagesAndMissingFiles)
{
    // The Helpy section declares five items. ShowHelp(n) reads itemN+1_ehelp, so index 0 gives the
    // plain text and index 2 gives the [E].htm entry.
    WriteSideFile(QStringLiteral("lang.ini"), "[common]\r\nlang=0\r\n"
                                              "[Helpy]\r\ndemo=1\r\ntab=1\r\nitem=5\r\n"
                                              "item1_ehelp=Plain help text\r\n"
                                              "item2_ehelp=pic.png;;notes.txt\r\n"
                                              "item3_ehelp=[E].htm;;\r\n"
                                              "item4_ehelp=missing.png;;\r\n"
                                              "item5_ehelp=PIC.PNG;;\r\n");
    WriteSideFile(QStringLiteral("help/notes.txt"), "Line one\r\nLine two\r\n");
    WriteSideFile(QStringLiteral("help/Helpy.htm"), "<html><body>Helpy</body></html>");
    // The PNG file with the upper-case extension holds text. Its case expects that text in the
    // pane and no picture.
    WriteSideFile(QStringLiteral("help/PIC.PNG"), "not a picture, read as text");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // A real 8x8 image is saved, so that the pic.png entry loads as a non-null pixmap and counts
    // as one picture.
    ASSERT_TRUE(picture.save(m_folder.file(QStringLiteral("help/pic.png"))));
    const QString help = SideFolder() + QStringLiteral("help/");

    TfrmInterface& w = Window();
    w.LoadDeviceDefinition(QStringLiteral("Helpy"));
    ASSERT_EQ(w.m_escInfo.model, QByteArray("Helpy"));

    const struct {
        const char* what;
        int index;
        QByteArray model;
        QStringList texts;
        int pictures;
        QString page;   // shown in the web view; empty: out of sight
    } cases[] = {
        {"plain text", 0, "Helpy", {QStringLiteral("Plain help text")}, 0, {}},
        {"picture and text file", 1, "Helpy", {QStringLiteral("Line one\nLine two")}, 1, {}},
        {"page named after the model", 2, "Helpy", {}, 0, help + QStringLiteral("Helpy.htm")},
        {"no page for this model", 2, "Other", {help + QStringLiteral("Other.htm")}, 0, {}},
        {"model text leading out of the folder", 2, "../../secret", {help + QStringLiteral("[E].htm")}, 0, {}},
        {"missing picture", 3, "Helpy", {help + QStringLiteral("missing.png")}, 0, {}},
        {"upper-case extension is text", 4, "Helpy", {QStringLiteral("not a picture, read as text")}, 0, {}},
        {"no help", -1, "Helpy", {}, 0, {}},
        {"index past the items", 90, "Helpy", {}, 0, {}},
    };
    // Cases share one window. The "Other" and "../../secret" rows both use index 2. "Other"
    // expects the missing Other.htm path as text. "../../secret" expects the help folder path with
    // [E].htm in place of a page.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.m_escInfo.model = c.model;
        w.ShowHelp(c.index);
        const Pane pane = PaneOf(w);
        EXPECT_EQ(pane.texts, c.texts);
        EXPECT_EQ(pane.pictures, c.pictures);
        // x 800 brings the web view into sight with the page loaded, and x 2000 keeps it out of
        // sight.
        if (c.page.isEmpty()) {
            EXPECT_EQ(w.web->x(), 2000);
        } else {
            EXPECT_EQ(w.web->x(), 800);
            EXPECT_EQ(w.web->source().toLocalFile(), c.page);
        }
        // After every call there is exactly one helpLayout, so repeated help calls do not pile up
        // panes.
        EXPECT_EQ(w.findChildren<QWidget*>(QStringLiteral("helpLayout")).size(), 1);
    }
}

TEST_F(Navigation, F1OpensTheHelpDocumentOfTheLanguage)
{
    WriteSideFile(QStringLiteral("help/help.htm"), "<html>en</html>");
    WriteSideFile(QStringLiteral("help/help_gb.htm"), "<html>zh</html>");
    const struct {
        const char* lang;
        const char* document;
    } cases[] = {{"[common]\r\nlang=0\r\n", "help/help.htm"}, {"[common]\r\nlang=1\r\n", "help/help_gb.htm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        // A fresh window is made each round, after lang.ini is rewritten. Clearing ui.shown leaves
        // only this round's url.
        window.reset();
        ui.shown.clear();
        WriteSideFile(QStringLiteral("lang.ini"), c.lang);
        Window().Help2Click();
        EXPECT_EQ(ui.Texts(QStringLiteral("url")),
                  QStringList{QUrl::fromLocalFile(SideFolder() + QString::fromLatin1(c.document)).toString()});
    }

    // Without the document nothing opens.
    window.reset();
    ui.shown.clear();
    // lang.ini still says lang=1 from the last round, so the window looks for help_gb.htm. With
    // that file removed, nothing is shown.
    QFile::remove(m_folder.file(QStringLiteral("help/help_gb.htm")));
    Window().Help2Click();
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(Navigation, F1KeyReachesHelpWithTheHelpMenuHidden)
{
    WriteSideFile(QStringLiteral("lang.ini"), "[common]\r\nlang=0\r\n");
    WriteSideFile(QStringLiteral("help/help.htm"), "<html>en</html>");
    TfrmInterface& w = Window();
    w.show();
    // The window is made active so that the F1 key event reaches it. The assertion that follows
    // shows F1 still works while the Help menu entry is hidden.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_FALSE(w.Help1->menuAction()->isVisible());
    ui.shown.clear();

    QTest::keyClick(&w, Qt::Key_F1);

    EXPECT_EQ(ui.Texts(QStringLiteral("url")),
              QStringList{QUrl::fromLocalFile(SideFolder() + QStringLiteral("help/help.htm")).toString()});
    // A document that opens produces no modal message.
    EXPECT_TRUE(ui.Texts(QStringLiteral("modal")).isEmpty());

    // No desktop program takes the document: the user is told so.
    ui.desktopOpensUrls = false;
    // ui.shown is not cleared between the two presses. The url list therefore holds both attempts,
    // and only the second press adds the modal message.
    QTest::keyClick(&w, Qt::Key_F1);
    EXPECT_EQ(ui.Texts(QStringLiteral("url")).size(), 2);
    EXPECT_EQ(ui.Texts(QStringLiteral("modal")),
              QStringList{QStringLiteral("The help document could not be opened: no program to show it was found on "
                                         "this computer.")});
}
