// The main window as created: its named controls, its geometry and the
// defaults of its state; the first activation with config.dat; the message
// memo and the information box; closing on the rotor page.

#include "windowfixture.h"

#include "shell/featureswitches.h"
#include "shell/frminfo.h"
#include "shell/widgets.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QImage>
#include <QTest>

namespace {

// Base64 text of a config.dat whose `Data` array holds these `on-off` values
// (JSON texts, so "\"on\"" is the string on and "true" the value true).
QByteArray ConfigDat(const QStringList& values)
{
    // Values are inserted as they are, so callers supply the JSON quotes. Example: {"\"on\""}
    // gives {"Data":[{"on-off":"on"}]} before the Base64 step.
    QStringList elements;
    for (const QString& v : values) elements << QStringLiteral("{\"on-off\":%1}").arg(v);
    return QStringLiteral("{\"Data\":[%1]}").arg(elements.join(u',')).toUtf8().toBase64();
}

QStringList Repeat(const QString& value, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i) out << value;
    return out;
}

// The entries and controls that follow the switches, in switch order.
std::array<bool, FeatureSwitchCount> ShownBySwitches(TfrmInterface& w)
{
    // Menu entries use QAction::isVisible, which is the action's own flag. The colour and rotation
    // controls use isHidden because isVisible on a widget is also false while its page is hidden.
    return {w.ESCSpeedController1->isVisible(),
            w.LCDProgramCard1->isVisible(),
            w.MotorChecker1->isVisible(),
            w.Version1->menuAction()->isVisible(),
            w.TRAVOBUS1->isVisible(),
            w.TRAVOBUS2->isVisible(),
            w.TRAVOBUS3->isVisible(),
            w.TRAVOBUS4->isVisible(),
            w.TRAVOBUS5->isVisible(),
            !w.lbColor->isHidden() && !w.cbRed->isHidden() && !w.cbGreen->isHidden() && !w.cbBlue->isHidden(),
            !w.lbRotation->isHidden() && !w.rbCW->isHidden() && !w.rbCCW->isHidden()};
}

} // namespace

using MainWindow = WindowFixture;

TEST_F(MainWindow, EveryNamedControlExistsInItsRegion)
{
    TfrmInterface& w = Window();
    // Region -> controls the other parts of the program find by name there.
    const struct {
        const char* region;
        QStringList names;
    } regions[] = {
        {"Panel1", {"ListBox1", "ListBox2", "ListBoxItem1", "tabImage1", "tabLabel1"}},
        {"Panel3", {"tabLayout1", "imgLogo", "tabLayout8", "eMessage", "Label3", "Label4", "Label5", "Label6",
                    "Label7", "Label8", "eController", "eHardware", "eFirmware", "cbFirmware", "lVersion",
                    "btnUpgrade", "tabLayout9", "tabLayout10", "calcLabel1", "calcLabel7", "calcLabel10",
                    "calcLabel13", "calcLabel16", "tabLayout11", "lblTH", "lblRPM", "lblPoles", "lblZC", "lblReRPM",
                    "lblReTH", "rbCB", "rbDJC", "gbSelect", "tabLayout12", "vgmMessage", "lbLabel3", "lbLabel4",
                    "lbLabel5", "lbLabel6", "lbLabel7", "lbVersion", "tbController", "tbHardware", "tbFirmware",
                    "scbFirmware", "btnUpgrade2", "btnScan", "tabLayout13", "lbColor", "lbRotation", "rbCW",
                    "rbCCW", "cbRed", "cbGreen", "cbBlue", "btnRead", "btnWrite", "sMessage", "tabLayout14",
                    "btnUpdateFile", "lCurrentVersion", "lAvailableVersion", "lStatus", "mCurrentVersion",
                    "mAvailableVersion", "mMessage"}},
        {"Panel4", {"GroupBox1", "Label1", "Label2", "Circle1", "Circle2", "btnConnect", "GroupBox2", "btnUpdate",
                    "btnDefault", "Label9", "Label10"}},
        {"Panel6", {"Panel2", "helpLayout"}},
    };
    for (const auto& r : regions) {
        // Every region and every control must exist; a null pointer ends the test before
        // isAncestorOf is called.
        auto* region = Find<QWidget>(QString::fromLatin1(r.region));
        ASSERT_NE(region, nullptr) << r.region;
        for (const QString& name : r.names) {
            auto* control = Find<QWidget>(name);
            ASSERT_NE(control, nullptr) << name.toStdString();
            // isAncestorOf accepts a control at any depth below the region.
            EXPECT_TRUE(region->isAncestorOf(control)) << name.toStdString() << " not in " << r.region;
        }
    }
    // Numbered families.
    QStringList numbered;
    // tabLayout 1 to 14, the navigation families 1 to 12, the channels 1 to 8 and calcTextBox 1 to
    // 19 need only exist; their region is not checked.
    for (int n = 1; n <= 14; ++n) numbered << QStringLiteral("tabLayout%1").arg(n);
    for (int n = 1; n <= 12; ++n)
        numbered << QStringLiteral("ListBoxItem%1").arg(n) << QStringLiteral("tabLabel%1").arg(n)
                 << QStringLiteral("tabImage%1").arg(n);
    for (int n = 1; n <= 8; ++n) numbered << QStringLiteral("cbChannel%1").arg(n) << QStringLiteral("rbChannel%1").arg(n);
    for (int n = 1; n <= 19; ++n) numbered << QStringLiteral("calcTextBox%1").arg(n);
    for (const QString& name : numbered) EXPECT_NE(Find<QWidget>(name), nullptr) << name.toStdString();

    // Entries 2 to 12 are parked in the hidden list until a page builder shows them.
    EXPECT_EQ(w.ListBox1->count(), 1);
    EXPECT_EQ(w.ListBox1->item(0), Find<TNavEntry>(QStringLiteral("ListBoxItem1")));
    EXPECT_EQ(w.ListBox2->count(), 11);
    EXPECT_TRUE(w.ListBox2->isHidden());
    // ListBoxItem is indexed from 1, and entry n carries the tag n-1, so ListBoxItem[1] has tag 0.
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(TagOf(w.ListBoxItem[static_cast<size_t>(n)]), n - 1);

    // Not shown: the device list and the two timers.
    EXPECT_TRUE(Find<QListWidget>(QStringLiteral("DevListBox"))->isHidden());
    // The named timers are the same objects as the members, not copies.
    EXPECT_EQ(w.findChild<PollTimer*>(QStringLiteral("Timer1")), w.Timer1);
    EXPECT_EQ(w.findChild<PollTimer*>(QStringLiteral("ttMyThread")), w.ttMyThread);
    EXPECT_NE(Find<QTextBrowser>(QStringLiteral("web")), nullptr);
    EXPECT_NE(Find<QStatusBar>(QStringLiteral("StatusBar1")), nullptr);

    // The main menu with every item the program names.
    for (const char* name :
         {"File1", "English1", "Chinese1", "N1", "Export1", "Import1", "Print1", "Style1", "Default1", "Modern1",
          "Vista1", "AIR1", "Blend1", "Extreme1", "N2", "Exit1", "Device1", "ESCSpeedController1", "MotorChecker1",
          "LCDProgramCard1", "TRAVOBUS1", "TRAVOBUS2", "TRAVOBUS3", "TRAVOBUS4", "TRAVOBUS5", "Receiver1",
          "Version1", "Demo1", "N3", "Help1", "Help2", "About1", "History1", "Update1", "DBUpdate", "test1"})
        EXPECT_NE(w.findChild<QObject*>(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(MainWindow, FixedSizeWithTheStoredRegions)
{
    TfrmInterface& w = Window();
    w.show();
    // Client area 1024 x 768 below the menu bar; the status bar is part of it.
    EXPECT_EQ(w.width(), 1024);
    // The 768 pixels exclude the menu bar but include the status bar.
    EXPECT_EQ(w.height() - w.menuBar()->height(), 768);
    EXPECT_EQ(w.centralWidget()->height() + w.StatusBar1->height(), 768);
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);

    EXPECT_EQ(w.Panel1->x(), 0);
    EXPECT_EQ(w.Panel1->width(), 200);
    EXPECT_EQ(w.Panel6->width(), 230);
    // right() is x + width - 1, so 1023 puts the panel against the right edge. With a width of 230
    // its x is 794, so Panel3 runs from 200 to 793 (594 wide).
    EXPECT_EQ(w.Panel6->geometry().right(), 1023);
    EXPECT_EQ(w.Panel3->x(), 200);
    EXPECT_EQ(w.Panel3->geometry().right() + 1, w.Panel6->x());
    EXPECT_EQ(w.Panel4->geometry().bottom(), w.centralWidget()->height() - 1);
    EXPECT_EQ(w.Panel4->x(), w.Panel3->x());

    // Two status panels, 500 and 262 wide, the second right-aligned.
    const QList<QLabel*> panels = w.StatusBar1->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(panels[0]->width(), 500);
    EXPECT_EQ(panels[1]->width(), 262);
    EXPECT_TRUE(panels[1]->alignment() & Qt::AlignRight);
    EXPECT_GT(panels[1]->x(), panels[0]->x());

    // The help web view waits out of sight.
    EXPECT_EQ(w.web->x(), 2000);
}

TEST_F(MainWindow, CreationSetsTheDefaults)
{
    TfrmInterface& w = Window();
    EXPECT_TRUE(w.m_protocolA);
    EXPECT_EQ(w.m_frameHeader, 0xAB);
    EXPECT_EQ(w.m_frameTrailer, 0xBA);
    EXPECT_EQ(w.m_deviceAddress, 'd');
    EXPECT_TRUE(w.m_autoConnect);
    EXPECT_TRUE(w.m_configPending);
    EXPECT_EQ(w.m_featureSwitches, DefaultFeatureSwitches);
    EXPECT_FALSE(w.m_hasModeTable || w.m_countLayout || w.m_advancedCurves || w.m_userClicked);
    EXPECT_FALSE(w.m_upgrading || w.m_hSending || w.m_connected || w.m_connecting || w.m_snapshotMode);
    EXPECT_EQ(w.m_upgradeIndex, 0);
    EXPECT_EQ(w.m_readAttempts, 0);
    EXPECT_EQ(w.m_probeCount, 0);
    EXPECT_TRUE(w.m_statusKey.isEmpty());
    EXPECT_TRUE(w.m_progressForm.isNull());
    for (const EscInfo* info : {&w.m_escInfo, &w.m_cardInfo})
        EXPECT_TRUE(info->model.isEmpty() && info->hardware.isEmpty() && info->firmware.isEmpty() &&
                    info->boot.isEmpty());
    EXPECT_EQ(w.m_infobuf, (std::array<uint8_t, 16>{}));
    EXPECT_EQ(w.m_idbuf, (std::array<uint8_t, 16>{}));
    EXPECT_EQ(w.m_maxValues, (std::array<uint8_t, 32>{}));
    // The key point table starts filled with 0xFF, not with zeros.
    std::array<uint8_t, 256> noKeyPoints;
    noKeyPoints.fill(0xFF);
    EXPECT_EQ(w.m_curvePoints, noKeyPoints);

    // The polling timer runs from creation; the thread timer never does.
    EXPECT_EQ(w.Timer1->Interval(), 200);
    EXPECT_TRUE(w.Timer1->Enabled());
    EXPECT_EQ(w.ttMyThread->Interval(), 2500);
    EXPECT_FALSE(w.ttMyThread->Enabled());

    EXPECT_FALSE(w.btnUpdate->isEnabled());
    EXPECT_FALSE(w.btnDefault->isEnabled());
    EXPECT_TRUE(w.ESCSpeedController1->isChecked());
    // The About page alone, selected in the list, without the help pane.
    for (int n = 1; n <= 14; ++n) EXPECT_EQ(!w.tabLayout[static_cast<size_t>(n)]->isHidden(), n == 1) << n;
    EXPECT_EQ(w.ListBox1->ItemIndex(), 0);
    EXPECT_TRUE(w.Panel6->isHidden());
    // No device notices, no enumeration and no config.dat before the first activation.
    EXPECT_FALSE(w.m_notifyRegistered);
    EXPECT_EQ(w.m_deviceList, nullptr);
}

TEST_F(MainWindow, FileLibraryVersionComesFromTheCardFolder)
{
    WriteSideFile(QStringLiteral("Lcd/config.ini"), "[common]\r\nversion = 2.07\r\n");
    // The spaces around "=" are not part of the version text.
    EXPECT_EQ(Window().mAvailableVersion->text(), QStringLiteral("2.07"));
}

TEST_F(MainWindow, SwitchesFromConfigDatDecideTheEntriesShown)
{
    using Shown = std::array<bool, FeatureSwitchCount>;
    // The shown defaults for the eleven entries, in the order of ShownBySwitches.
    const Shown defaults{true, true, false, true, false, false, false, false, false, false, false};
    const struct {
        const char* what;
        QByteArray file;   // empty: no config.dat
        Shown shown;
    } cases[] = {
        {"no file", {}, defaults},
        {"eleven on", ConfigDat(Repeat(QStringLiteral("\"on\""), 11)), Shown{true, true, true, true, true, true,
                                                                              true, true, true, true, true}},
        {"three: off off on, the rest unchanged",
         ConfigDat({QStringLiteral("\"off\""), QStringLiteral("\"off\""), QStringLiteral("\"on\"")}),
         Shown{false, false, true, true, false, false, false, false, false, false, false}},
        {"twenty: only eleven count", ConfigDat(Repeat(QStringLiteral("\"on\""), 11) + Repeat(QStringLiteral("\"off\""), 9)),
         Shown{true, true, true, true, true, true, true, true, true, true, true}},
        {"none counts as on, ON and true as off",
         ConfigDat({QStringLiteral("\"none\""), QStringLiteral("\"ON\""), QStringLiteral("true")}),
         Shown{true, false, false, true, false, false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        // Removed so that the first case really has no config.dat.
        QFile::remove(m_folder.file(QStringLiteral("config.dat")));
        if (!c.file.isEmpty()) WriteSideFile(QStringLiteral("config.dat"), c.file);
        TfrmInterface& w = Window();
        // Before the first activation the stored defaults are shown.
        EXPECT_EQ(ShownBySwitches(w), defaults);
        Activate();
        // Cleared after reading, even when there was no file.
        EXPECT_FALSE(w.m_configPending);
        EXPECT_EQ(ShownBySwitches(w), c.shown);
    }
}

TEST_F(MainWindow, MalformedConfigDatIsReadAgainUntilItSucceeds)
{
    // The text of a switch file, not Base64: the defaults apply and the next
    // activation reads the file again.
    WriteSideFile(QStringLiteral("config.dat"), "{\"Data\":[{\"on-off\":\"on\"}]}");
    TfrmInterface& w = Window();
    Activate();
    // Still pending, so the next activation reads the file again.
    EXPECT_TRUE(w.m_configPending);
    EXPECT_EQ(w.m_featureSwitches, DefaultFeatureSwitches);
    EXPECT_FALSE(w.TRAVOBUS1->isVisible());

    // Valid Base64, but no `Data` array.
    WriteSideFile(QStringLiteral("config.dat"), QByteArray("{\"data\":[]}").toBase64());
    Activate();
    EXPECT_TRUE(w.m_configPending);
    EXPECT_EQ(w.m_featureSwitches, DefaultFeatureSwitches);

    WriteSideFile(QStringLiteral("config.dat"), ConfigDat(Repeat(QStringLiteral("\"on\""), 11)));
    Activate();
    // The first successful read clears the flag and applies the switches.
    EXPECT_FALSE(w.m_configPending);
    EXPECT_TRUE(w.TRAVOBUS1->isVisible());
    EXPECT_TRUE(w.MotorChecker1->isVisible());
}

TEST_F(MainWindow, SecondActivationWithTheSwitchesReadDoesNothing)
{
    WriteSideFile(QStringLiteral("lang.ini"), "[common]\r\nlang=0\r\nengTitle=First\r\n");
    TfrmInterface& w = Window();
    Activate();
    // With no config.dat the first activation already clears the flag, so later activations skip
    // both files.
    ASSERT_FALSE(w.m_configPending);
    const QString title = w.windowTitle();
    ASSERT_TRUE(title.startsWith(QStringLiteral("First ")));

    // Neither a new switch file nor a changed language file is looked at.
    WriteSideFile(QStringLiteral("config.dat"), ConfigDat(Repeat(QStringLiteral("\"on\""), 11)));
    WriteSideFile(QStringLiteral("lang.ini"), "[common]\r\nlang=0\r\nengTitle=Second\r\n");
    Activate();
    EXPECT_EQ(w.windowTitle(), title);
    // Still the defaults: the all-on file written after the first activation is never read.
    EXPECT_EQ(w.m_featureSwitches, DefaultFeatureSwitches);
    EXPECT_FALSE(w.TRAVOBUS1->isVisible());
}

TEST_F(MainWindow, MessageModesWriteTheMemoTheBoxOrBoth)
{
    WriteSideFile(QStringLiteral("lang.ini"),
                  "[common]\r\nlang=0\r\nengInfoTitle=Notice\r\nengbtn_Ok=Close\r\n");
    TfrmInterface& w = Window();
    const struct {
        int mode;
        bool memo;
        bool box;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {-1, true, false}, {3, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // Seeds the memo so the first line shows whether the new text was put on top.
        w.eMessage->setPlainText(QStringLiteral("earlier"));
        // ui.shown records the dialogs the window asked to show.
        ui.shown.clear();
        const QString text = QStringLiteral("message %1").arg(c.mode);
        w.ShowMessageText(text, c.mode);
        const QString firstLine = w.eMessage->document()->firstBlock().text();
        EXPECT_EQ(firstLine, c.memo ? text : QStringLiteral("earlier"));
        // The adapter memo stays empty while no adapter entry is checked.
        EXPECT_TRUE(w.vgmMessage->toPlainText().isEmpty());
        if (c.box) {
            ASSERT_EQ(ui.shown.size(), 1u);
            EXPECT_EQ(ui.shown[0].kind, QStringLiteral("modal"));
            EXPECT_EQ(ui.shown[0].text, text);
            // The caption comes from engInfoTitle and the button text from engbtn_Ok.
            EXPECT_EQ(ui.shown[0].caption, QStringLiteral("Notice"));
            ASSERT_NE(w.m_infoForm, nullptr);
            EXPECT_EQ(w.m_infoForm->btnOk->text(), QStringLiteral("Close"));
        } else {
            EXPECT_TRUE(ui.shown.empty());
        }
    }
    // The box is made once and kept.
    TfrmInfo* box = w.m_infoForm;
    w.ShowMessageText(QStringLiteral("again"), 1);
    // The same pointer after another mode-1 call: the box is reused, not rebuilt.
    EXPECT_EQ(w.m_infoForm, box);
}

TEST_F(MainWindow, NewestMessageStandsOnTopOfTheAdapterMemoInAdapterMode)
{
    TfrmInterface& w = Window();
    // Checking an adapter entry sends messages to the adapter memo instead of eMessage.
    w.TRAVOBUS3->setChecked(true);
    w.ShowMessageText(QStringLiteral("first"), 0);
    w.ShowMessageText(QStringLiteral("second"), 0);
    EXPECT_EQ(w.vgmMessage->toPlainText(), QStringLiteral("second\nfirst"));
    EXPECT_TRUE(w.eMessage->toPlainText().isEmpty());
    // The cursor stays at the start, where the newest line is.
    EXPECT_EQ(w.vgmMessage->textCursor().position(), 0);
}

TEST_F(MainWindow, InfoBoxUsesTheBuiltInTextsWithoutLangIni)
{
    TfrmInterface& w = Window();
    w.ShowMessageText(QStringLiteral("x"), 1);
    ASSERT_EQ(ui.shown.size(), 1u);
    // The built-in caption and button text are used when no lang.ini exists.
    EXPECT_EQ(ui.shown[0].caption, QStringLiteral("Information"));
    EXPECT_EQ(w.m_infoForm->btnOk->text(), QStringLiteral("Ok"));
}

TEST_F(MainWindow, ClosingOnTheRotorPageReturnsToAboutFirst)
{
    TfrmInterface& w = Window();
    w.show();
    w.m_escInfo.model = "Corvelle_V5";
    w.ListBox1->SetItemIndex(3);
    w.ListBoxItemClick(w.ListBoxItem[4]);
    // Selecting index 3 and clicking entry 4 with this model set shows page 11.
    ASSERT_TRUE(w.tabLayout[11]->isVisible());

    ui.shown.clear();
    // Closing from the menu; the window must hide, the About page must be shown and no dialog must
    // be asked for.
    w.Exit1->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.ListBox1->ItemIndex(), 0);
    EXPECT_TRUE(w.tabLayout[11]->isHidden());
    EXPECT_FALSE(w.tabLayout[1]->isHidden());
    // No question is asked on the way out.
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(MainWindow, ClosingElsewhereKeepsThePage)
{
    TfrmInterface& w = Window();
    w.show();
    // The calculator page, for contrast with the rotor page: closing leaves it shown and About
    // stays hidden.
    w.ListBoxItemClick(w.ListBoxItem[10]);   // head-speed calculator
    w.close();
    EXPECT_FALSE(w.tabLayout[10]->isHidden());
    EXPECT_TRUE(w.tabLayout[1]->isHidden());
}

// The selected navigation entry stands on a band of its own colour, the
// others show the panel behind them; a click on an entry moves the band.
TEST_F(MainWindow, TheSelectedEntryStandsOnItsBand)
{
    TfrmInterface& w = Window();
    Activate();
    // Adds entry 2 to the visible list so that an unselected entry can be sampled.
    w.ListBox1->Append(w.ListBoxItem[2]);
    w.ListBox1->SetItemIndex(0);
    // The band colour of the selected entry and the colour of the panel behind the others.
    const QColor band(0xcf, 0xe3, 0xf7);
    const QColor panel(0xe9, 0xef, 0xf6);
    // Between the entry's picture and its caption.
    auto colourOf = [&](int n) {
        const TNavEntry* entry = w.ListBoxItem[static_cast<size_t>(n)];
        const QImage image = w.Panel1->grab().toImage();
        // Panel1 is rendered again on each call, so the sample after the click shows the new
        // state; x = 44 falls between the picture and the caption of the entry.
        return image.pixelColor(entry->mapTo(w.Panel1, QPoint(44, entry->height() / 2)));
    };
    EXPECT_EQ(colourOf(1), band);
    EXPECT_EQ(colourOf(2), panel);

    // A real mouse click at the entry's centre, so selection goes through the click path, not
    // SetItemIndex.
    QTest::mouseClick(w.ListBoxItem[2], Qt::LeftButton);
    EXPECT_EQ(w.ListBox1->item(w.ListBox1->ItemIndex()), w.ListBoxItem[2]);
    EXPECT_EQ(colourOf(1), panel);
    EXPECT_EQ(colourOf(2), band);
}
