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
#include <QLabel>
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

    // The connection drops while a list is open: the device is set up again.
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

    QComboBox* mode = Combo(0);
    QTest::mouseClick(mode, Qt::LeftButton);
    QAbstractItemView* list = mode->view();
    ASSERT_TRUE(list->isVisible());
    // An open list takes no release within a double-click time of its opening.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    const QRect entry = list->visualRect(list->model()->index(2, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
    QApplication::processEvents();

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

        QAction* offline = nullptr;
        for (QAction* a : w.Version1->actions())
            if (a->data().toString() == QLatin1String("ROAD_ESC")) offline = a;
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
