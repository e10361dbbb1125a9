// What a user does on the pages, sent as real mouse, key and focus events to
// the window against the simulated devices: track bars moved by half steps
// and written, clicks on the lists that are dismissed or cut short by a
// dropped connection, and a device that connects after an offline pick.

#include "sectionsfixture.h"

#include "devlink/hotplug.h"
#include "params/definition.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

// Values area of the Corvelle controller behind the program card.
constexpr int kCorvelleValues = 64;
// Its governor P-gain: a track bar over 1-10 in half steps (device value 5).
const QString kPGain = QStringLiteral("eItem7");

class Pages : public SectionsFixture {
protected:
    Pages() { UseShippedFilesIn(0); }

    // The window shown and active, so that focus and keys reach its controls.
    TfrmInterface& Shown()
    {
        TfrmInterface& w = Window();
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }
    void Arrival() { Window().findChild<HotplugMonitor*>()->deviceArrived(); }
    void Removal() { Window().findChild<HotplugMonitor*>()->deviceRemoved(); }
    bool Connected() { return window->m_connected && window->m_paramsRead; }
    // The offline model item of a device section.
    QAction* OfflineItem(const QString& section)
    {
        for (QAction* a : Window().Version1->actions())
            if (a->data().toString() == section) return a;
        return nullptr;
    }
    // The text shown in the help pane.
    QString HelpShown()
    {
        QStringList texts;
        if (auto* layout = Window().findChild<QWidget*>(QStringLiteral("helpLayout")))
            for (QLabel* l : layout->findChildren<QLabel*>()) texts << l->text();
        return texts.join(u'|');
    }
    // The one visible page, 0 when none is.
    int VisiblePage()
    {
        int shown = 0;
        for (size_t n = 1; n <= 14; ++n)
            if (!Window().tabLayout[n]->isHidden()) shown = shown ? -1 : static_cast<int>(n);
        return shown;
    }
    // The entry the navigation list highlights, 0 for none.
    int HighlightedEntry()
    {
        TfrmInterface& w = Window();
        TNavEntry* e = w.ListBox1->item(w.ListBox1->ItemIndex());
        for (size_t n = 1; n <= 12; ++n)
            if (e && e == w.ListBoxItem[n]) return static_cast<int>(n);
        return 0;
    }
    // A click on a list opens it; Escape closes it without a choice.
    void OpenAndDismiss(QComboBox* combo)
    {
        QTest::mouseClick(combo, Qt::LeftButton);
        ASSERT_TRUE(combo->view()->isVisible());
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QApplication::processEvents();
        ASSERT_FALSE(combo->view()->isVisible());
    }
};

} // namespace

TEST_F(Pages, AHalfStepOnATrackBarWritesTheNumberItsLabelShows)
{
    const struct {
        Qt::Key key;
        int presses;
        const char* label;   // 5 is the device's value; a press moves half a step
    } cases[] = {
        {Qt::Key_Right, 1, "6"},   // 5.5
        {Qt::Key_Right, 3, "6"},   // 6.5
        {Qt::Key_Left, 1, "4"},    // 4.5
        {Qt::Key_Right, 2, "6"},   // 6.0
    };
    Plug(QStringLiteral("card-corvelle-a"));
    TfrmInterface& w = Shown();
    ASSERT_TRUE(ConnectDevice());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.presses << " x " << (c.key == Qt::Key_Right ? "right" : "left"));
        ASSERT_TRUE(Reconnect());
        QTest::mouseClick(w.ListBoxItem[2], Qt::LeftButton);
        auto* bar = Control<TTrackBar>(kPGain);
        auto* label = Control<QLabel>(QStringLiteral("l") + kPGain);
        ASSERT_TRUE(bar && label);
        ASSERT_EQ(bar->Value(), 5.0);
        bar->setFocus();
        for (int i = 0; i < c.presses; ++i) QTest::keyClick(bar, c.key);
        EXPECT_EQ(label->text(), QLatin1String(c.label));

        ui.shown.clear();
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QStringLiteral("Settings written to the ESC.")});
        EXPECT_EQ(QString::number(static_cast<uint8_t>(sim::DeviceImage().at(kCorvelleValues + 7))), label->text());
        // Back to 5 for the next case.
        QByteArray image = sim::DeviceImage();
        image[kCorvelleValues + 7] = 5;
        sim::SetDeviceImage(image);
    }
}

TEST_F(Pages, AClickOnAListThatEndsWithoutAChoiceDoesNotHoldOffTheNextSetUp)
{
    Plug(QStringLiteral("card-corvelle-a"));
    TfrmInterface& w = Shown();
    ASSERT_TRUE(ConnectDevice());
    QTest::mouseClick(w.ListBoxItem[2], Qt::LeftButton);

    // A list opened and closed, and a click on a track bar, use the click up.
    QComboBox* combo = Combo(0);
    ASSERT_NE(combo, nullptr);
    OpenAndDismiss(combo);
    EXPECT_FALSE(w.m_userClicked);
    QTest::mouseClick(Control<TTrackBar>(kPGain), Qt::LeftButton);
    EXPECT_FALSE(w.m_userClicked);

    // The controller stops answering while a list is open: once it answers
    // again it is set up again.
    QTest::mouseClick(combo, Qt::LeftButton);
    ASSERT_TRUE(w.m_userClicked);
    sim::InjectFault({sim::FaultKind::Silence, 40});
    ASSERT_TRUE(TickUntil([&w] { return !w.m_connected; }));
    sim::ClearFaults();
    EXPECT_TRUE(TickUntil([this] { return Connected(); }));
    QTest::keyClick(combo->view(), Qt::Key_Escape);

    // The adapter is pulled while a list is open: the same.
    QTest::mouseClick(combo, Qt::LeftButton);
    ASSERT_TRUE(w.m_userClicked);
    sim::Unplug();
    Removal();
    EXPECT_FALSE(w.m_connected);
    Plug(QStringLiteral("card-corvelle-a"));
    Arrival();
    EXPECT_TRUE(TickUntil([this] { return Connected(); }));
}

TEST_F(Pages, AChoiceInTheSettingsModeListStillRebuildsThePages)
{
    Plug(QStringLiteral("esc-b"));
    TfrmInterface& w = Shown();
    ASSERT_TRUE(ConnectDevice());
    ASSERT_EQ(Definition().items[0].ename, QStringLiteral("Settings Mode"));
    QTest::mouseClick(w.ListBoxItem[2], Qt::LeftButton);
    ASSERT_EQ(Control<QWidget>(QStringLiteral("eItem8")), nullptr);

    ChooseInList(Combo(0), 2);

    EXPECT_NE(Control<TTrackBar>(QStringLiteral("eItem8")), nullptr);
    EXPECT_EQ(w.m_paramImage[static_cast<size_t>(w.m_layout.m_valuesOffset)], 2);
    EXPECT_FALSE(w.m_userClicked);
}

TEST_F(Pages, ADeviceConnectsAfterAnOfflinePick)
{
    const struct {
        const char* what;
        bool pluggedBefore;   // else it arrives after the pick
    } cases[] = {{"device arrives", false}, {"device menu chosen", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window.reset();
        sim::Reset();
        if (c.pluggedBefore) Plug(QStringLiteral("card-corvelle-a"));
        TfrmInterface& w = Window();
        Activate();

        QAction* offline = OfflineItem(QStringLiteral("ROAD_ESC"));
        ASSERT_NE(offline, nullptr);
        offline->trigger();
        ASSERT_TRUE(w.Demo1->isChecked());
        Tick(3);
        EXPECT_FALSE(w.m_connected);

        if (c.pluggedBefore) {
            w.ESCSpeedController1->trigger();
        } else {
            Plug(QStringLiteral("card-corvelle-a"));
            Arrival();
        }
        EXPECT_FALSE(w.Demo1->isChecked());
        EXPECT_FALSE(offline->isChecked());
        EXPECT_TRUE(TickUntil([this] { return Connected(); }));
        EXPECT_EQ(w.m_escInfo.model, QByteArray("Corvelle_V4"));
        EXPECT_EQ(w.ListBoxItem[2]->label()->text(), Definition().tabs[0].ename);
    }
}

TEST_F(Pages, FirmwareFileLibraryAndCalculatorBoxesShowTheirHelpOnFocus)
{
    Plug(QStringLiteral("card-road-a"));
    TfrmInterface& w = Shown();
    ASSERT_TRUE(ConnectDevice());
    const QString calc = QStringLiteral("Enter the head speed you want, the gears, the motor and the battery to get "
                                        "the governor range and throttle to set.");
    const struct {
        const char* box;
        int entry;       // navigation entry of its page
        bool card;       // LCDProgramCard1 checked
        QString help;
    } cases[] = {
        {"eController", 8, false, QStringLiteral("The model of the connected ESC.")},
        {"eHardware", 8, false, QStringLiteral("The hardware version of the ESC.")},
        {"eFirmware", 8, false, QStringLiteral("The firmware version the ESC runs now.")},
        {"cbFirmware", 8, false,
         QStringLiteral("Firmware versions that can be programmed. Pick one and press Upgrade.")},
        {"calcTextBox1", 10, false, calc},
        {"calcTextBox16", 10, false, calc},   // a caption-and-value box
        {"calcTextBox10", 10, false, calc},
        {"mCurrentVersion", 12, true, QStringLiteral("The model of the connected program card.")},
        {"mAvailableVersion", 12, true,
         QStringLiteral("The hardware version of the program card.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        auto* box = w.findChild<QWidget*>(QLatin1String(c.box));
        ASSERT_NE(box, nullptr);
        w.LCDProgramCard1->setChecked(c.card);
        w.ESCSpeedController1->setChecked(!c.card);
        if (c.card) w.m_escInfo.hardware = "QX325_V1";
        w.ListBoxItemClick(w.ListBoxItem[static_cast<size_t>(c.entry)]);
        ASSERT_TRUE(box->isVisible());
        box->setEnabled(true);
        // The progress window of the set-up took the activation for a while.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.ShowHelp(-1);

        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));
        if (auto* combo = qobject_cast<QComboBox*>(box)) QTest::keyClick(combo->view(), Qt::Key_Escape);

        EXPECT_EQ(HelpShown(), c.help);
        EXPECT_EQ(w.Panel2->CalloutLength(), 11);
        EXPECT_EQ(w.Panel2->CalloutOffset(), box->parentWidget()->y() + box->y() - 5);
        EXPECT_FALSE(w.m_userClicked);
    }
}

TEST_F(Pages, ALinkedCurveItemOnItsLastEntryKeepsItsTableEnabledAfterTheSetUp)
{
    // The road controller's boost (item 18) enables the boost curve (item 21)
    // unless it is off; the curve's table box follows its last entry.
    Plug(QStringLiteral("card-road-a"));
    QByteArray image = sim::DeviceImage();
    const int values = 64;
    const int maxima = 1424;
    image[values + 18] = image[maxima + 18];
    image[values + 21] = image[maxima + 21];
    sim::SetDeviceImage(image);
    ASSERT_TRUE(ConnectDevice());

    QComboBox* curve = Combo(21);
    auto* table = Control<QLineEdit>(QStringLiteral("eItem21"));
    ASSERT_TRUE(curve && table);
    ASSERT_NE(Combo(18)->currentIndex(), 0);
    ASSERT_EQ(curve->currentIndex(), curve->count() - 1);
    EXPECT_TRUE(curve->isEnabled());
    EXPECT_TRUE(table->isEnabled());

    // And after the next set-up too.
    ASSERT_TRUE(Reconnect());
    auto* tableAfter = Control<QLineEdit>(QStringLiteral("eItem21"));
    ASSERT_TRUE(tableAfter);
    EXPECT_TRUE(tableAfter->isEnabled());
}

TEST_F(Pages, TheHighlightedEntryIsThePageShownAfterTheSetUp)
{
    const struct {
        const char* personality;
        int entry;   // and page tabLayout<entry>
    } cases[] = {{"card-corvelle-a", 2}, {"card-aero-a", 8}};   // the aero unit shows its firmware page
    for (const auto& c : cases) {
        SCOPED_TRACE(c.personality);
        window.reset();
        sim::Reset();
        Plug(QString::fromLatin1(c.personality));
        ASSERT_TRUE(ConnectDevice());
        EXPECT_EQ(VisiblePage(), c.entry);
        EXPECT_EQ(HighlightedEntry(), c.entry);
    }
}

TEST_F(Pages, ChangingTheSettingsModeOfflineKeepsThePageShown)
{
    TfrmInterface& w = Shown();
    Activate();
    QAction* offline = OfflineItem(QStringLiteral("Corvelle_V5"));
    ASSERT_NE(offline, nullptr);
    offline->trigger();
    QTest::mouseClick(w.ListBoxItem[2], Qt::LeftButton);
    ASSERT_EQ(VisiblePage(), 2);
    ASSERT_EQ(Definition().items[0].ename, QStringLiteral("Settings Mode"));

    ChooseInList(Combo(0), 2);

    EXPECT_EQ(VisiblePage(), 2);
    EXPECT_EQ(HighlightedEntry(), 2);
    ASSERT_NE(Combo(0), nullptr);
    EXPECT_EQ(Combo(0)->currentIndex(), 2);
}

TEST_F(Pages, ARefusedWriteSaysWhyInTheUsersLanguage)
{
    const struct {
        int lang;
        const char* failed;
        const char* why;   // %1 the item's name, %2 the table's size
    } cases[] = {
        {0, "Writing the settings failed.", "The settings were not written: the curve table of \"%1\" is damaged (%2 bytes expected)."},
        {1, "参数写入失败。", "参数未写入：“%1”的曲线数据已损坏（应为 %2 字节）。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        window.reset();
        sim::Reset();
        UseShippedFilesIn(c.lang);
        Plug(QStringLiteral("card-road-a"));
        TfrmInterface& w = Shown();
        ASSERT_TRUE(ConnectDevice());
        const QByteArray before = sim::DeviceImage();

        // The first curve item's table, cut short.
        int curve = -1;
        for (const int k : PageItems())
            if (Definition().items[static_cast<size_t>(k)].mode == 4 && curve < 0) curve = k;
        ASSERT_GE(curve, 0);
        auto* table = Control<QLineEdit>(QStringLiteral("eItem%1").arg(curve));
        ASSERT_NE(table, nullptr);
        table->setText(table->text().chopped(2));

        ui.shown.clear();
        QTest::mouseClick(w.btnUpdate, Qt::LeftButton);
        const ITEM& it = Definition().items[static_cast<size_t>(curve)];
        const QString why = QString::fromUtf8(c.why).arg(c.lang ? it.cname : it.ename).arg(256);
        EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QString::fromUtf8(c.failed) + u'\n' + why});
        EXPECT_EQ(sim::DeviceImage(), before);
    }
}

TEST_F(Pages, ADefinitionWithTooManyPagesIsShownToTheUser)
{
    const struct {
        int lang;
        const char* text;
    } cases[] = {
        {0, "The device definition \"Big\" lists 7 pages and 2 items, but at most 6 pages and 80 items are "
            "supported. The definition was not loaded."},
        {1, "设备定义“Big”有 7 个页面和 2 个参数项，但最多只支持 6 个页面和 80 个参数项，未能载入。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        window.reset();
        UseShippedFilesIn(c.lang);
        QFile lang(m_folder.file(QStringLiteral("lang.ini")));
        ASSERT_TRUE(lang.open(QIODevice::Append));
        lang.write("\r\n[Big]\r\ndemo=1\r\ntab=7\r\nitem=2\r\n");
        lang.close();
        TfrmInterface& w = Window();
        Activate();
        ui.shown.clear();
        QAction* big = OfflineItem(QStringLiteral("Big"));
        ASSERT_NE(big, nullptr);
        big->trigger();
        EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{QString::fromUtf8(c.text)});
        EXPECT_EQ(w.m_definition->tabCount, 0);
    }
}
