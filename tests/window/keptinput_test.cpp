// Input kept during a probe acts only where it could have acted when it was
// given. A click or a double-click on a greyed control during a set-up's
// probes, sent to the widget or entering through the window system (where
// Qt picks the widget under the mouse), takes nothing: once the set-up has
// enabled the control nothing goes out, the device keeps what it held and
// no box claims an action. The same for a greyed item of an open menu
// while the adapter goes. A click on an enabled control during a
// keep-alive probe still acts right after it, but never on an adapter
// plugged in place of the one it was aimed at.

#include "adapterfixture.h"
#include "insidewaits.h"
#include "programmingfixture.h"

#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

namespace {

enum class Gesture { Click, DoubleClick };
enum class Route { Widget, WindowSystem };

const char* Name(Gesture g) { return g == Gesture::Click ? "click" : "double-click"; }
const char* Name(Route r) { return r == Route::Widget ? "sent to the widget" : "through the window system"; }

// The user's mouse on `target` at `at` (its centre by default): sent to the
// widget itself, or to its window at that place, where Qt picks the widget.
void Mouse(QWidget* target, Gesture gesture, Route route, QPoint at = QPoint())
{
    if (at.isNull()) at = target->rect().center();
    if (route == Route::Widget) {
        if (gesture == Gesture::Click)
            QTest::mouseClick(target, Qt::LeftButton, {}, at);
        else
            QTest::mouseDClick(target, Qt::LeftButton, {}, at);
        return;
    }
    QWidget* top = target->window();
    QWindow* handle = top->windowHandle();
    ASSERT_NE(handle, nullptr);
    const QPoint inWindow = target->mapTo(top, at);
    if (gesture == Gesture::Click)
        QTest::mouseClick(handle, Qt::LeftButton, {}, inWindow);
    else
        QTest::mouseDClick(handle, Qt::LeftButton, {}, inWindow);
}

bool IsWritePacket(const QByteArray& p) { return p.startsWith(QByteArray::fromHex("A908")); }

int WritePackets()
{
    int n = 0;
    for (const QByteArray& p : HostPayloads()) n += IsWritePacket(p);
    return n;
}

int HostReportsSince(size_t from)
{
    int n = 0;
    const auto& log = sim::WireLog();
    for (size_t i = from; i < log.size(); ++i) n += log[i].direction == sim::Direction::HostToDevice;
    return n;
}

bool AnyMenuOpen()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QMenu*>(w) || w->inherits("QComboBoxPrivateContainer"))) return true;
    return false;
}

void CloseMenus()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && (qobject_cast<QMenu*>(w) || w->inherits("QComboBoxPrivateContainer"))) w->hide();
}

} // namespace

class KeptInput : public FirmwareWindow {
protected:
    ~KeptInput() override { CloseMenus(); }

    void Fresh(const QString& personality)
    {
        CloseMenus();
        window.reset();
        sim::Reset();
        ui.shown.clear();
        Plug(personality);
        Window().show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // A probe of the timer's tick is waiting for its answer.
    bool InTickProbe() const
    {
        const TfrmInterface& w = *window;
        return w.InConversation() && w.RunningConversationKind() == TfrmInterface::ConversationKind::Probe &&
               w.Timer1->InHandler() && !sim::WireLog().empty();
    }

    // A few turns of the event loop with no tick: whatever was kept is
    // delivered and whatever it starts runs.
    static void Settle()
    {
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    }
};

// Each greyed control of a controller's window, clicked and double-clicked
// while the set-up's probes wait, sent either way.
TEST_F(KeptInput, GreyedControlsClickedDuringASetUpsProbesTakeNothing)
{
    struct Control {
        const char* name;
        std::function<QWidget*(TfrmInterface&)> widget;
        bool firmwarePage;
    };
    const Control controls[] = {
        {"Write ESC", [](TfrmInterface& w) -> QWidget* { return w.btnUpdate; }, false},
        {"Default", [](TfrmInterface& w) -> QWidget* { return w.btnDefault; }, false},
        {"Firmware Upgrade", [](TfrmInterface& w) -> QWidget* { return w.btnUpgrade; }, true},
        {"firmware list", [](TfrmInterface& w) -> QWidget* { return w.cbFirmware; }, true},
    };
    for (const Control& c : controls) {
        for (Gesture gesture : {Gesture::Click, Gesture::DoubleClick}) {
            for (Route route : {Route::Widget, Route::WindowSystem}) {
                SCOPED_TRACE(std::string(c.name) + ", " + Name(gesture) + ", " + Name(route));
                Fresh(QStringLiteral("card-road-a"));
                TfrmInterface& w = *window;
                QWidget* control = c.widget(w);
                if (c.firmwarePage) {
                    // The firmware page is listed once a controller was
                    // connected; the adapter is then replaced under it, and
                    // the page stays with its controls greyed.
                    sim::SetHotplugNotices(true);
                    ASSERT_TRUE(ConnectDevice());
                    QTest::mouseClick(w.ListBoxItem[8], Qt::LeftButton);
                    ASSERT_TRUE(control->isVisible());
                    sim::UnplugAdapterAfterWrites(1, 0, QStringLiteral("card-road-a"));
                    Settle();
                    ASSERT_FALSE(w.m_connected);
                    w.cbFirmware->clear();
                } else {
                    Activate();
                }
                const QByteArray image = sim::DeviceImage();
                // A click in the probes of every tick until one sets the
                // controller up, whenever the control is greyed and on show.
                bool clickedBeforeTheSetUp = false;
                sim::ClearWireLog();
                for (int tick = 0; tick < 20 && !w.m_connected; ++tick) {
                    // The user goes back to the firmware page when a tick
                    // that found only the card has left it.
                    if (c.firmwarePage && !control->isVisible()) QTest::mouseClick(w.ListBoxItem[8], Qt::LeftButton);
                    const AtMoment moment(
                        [&] { return InTickProbe() && !w.m_connected && !control->isEnabled() && control->isVisible(); },
                        [&] { Mouse(control, gesture, route); });
                    Tick();
                    clickedBeforeTheSetUp = moment.Done();
                }
                ASSERT_TRUE(clickedBeforeTheSetUp) << "no click landed in the probes of the tick that set the controller up";
                // The set-up ran and enabled the control the click was aimed at.
                ASSERT_TRUE(w.m_connected);
                EXPECT_TRUE(control->isEnabled());
                const size_t afterSetUp = sim::WireLog().size();
                Settle();
                EXPECT_EQ(HostReportsSince(afterSetUp), 0) << "the kept input sent something";
                EXPECT_EQ(WritePackets(), 0) << "settings were written";
                EXPECT_EQ(sim::DeviceImage(), image);
                const sim::ProgrammedFlash flash = sim::Programmed();
                EXPECT_TRUE(flash.driver.isEmpty() && flash.firmware.isEmpty() && flash.image.isEmpty());
                EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join('|').toStdString();
                EXPECT_FALSE(AnyMenuOpen()) << "a drop-down opened by itself";
                // The window carries on: the next tick is a keep-alive probe.
                Tick();
                EXPECT_TRUE(w.m_connected);
            }
        }
    }
}

// A greyed model item of the Version menu, open while a connected adapter
// is pulled, clicked while the removal's probes run: the removal enables
// the items, and the click must not pick one afterwards.
TEST_F(KeptInput, AGreyedMenuItemClickedWhileTheAdapterGoesPicksNothing)
{
    for (Gesture gesture : {Gesture::Click, Gesture::DoubleClick}) {
        for (Route route : {Route::Widget, Route::WindowSystem}) {
            SCOPED_TRACE(std::string(Name(gesture)) + ", " + Name(route));
            Fresh(QStringLiteral("card-road-a"));
            sim::SetHotplugNotices(true);
            ASSERT_TRUE(ConnectDevice());
            TfrmInterface& w = *window;
            QAction* model = nullptr;
            for (QAction* a : w.Version1->actions())
                if (!model && a->isVisible() && !a->isSeparator() && a->property("Tag").toInt() >= 3) model = a;
            ASSERT_NE(model, nullptr) << "no offline model in the menu";
            ASSERT_FALSE(model->isEnabled());
            QMenuBar* bar = w.menuBar();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w.Version1->menuAction()).center());
            ASSERT_TRUE(w.Version1->isVisible());
            bool greyed = false;
            const AtMoment moment([&] { return w.InConversation() && !w.Timer1->InHandler(); },
                                  [&] {
                                      greyed = !model->isEnabled();
                                      if (w.Version1->isVisible())
                                          Mouse(w.Version1, gesture, route, w.Version1->actionGeometry(model).center());
                                  });
            sim::Unplug();
            for (int i = 0; i < 50 && !moment.Done(); ++i) QCoreApplication::processEvents();
            while (w.InConversation()) QCoreApplication::processEvents();
            ASSERT_TRUE(moment.Done());
            EXPECT_TRUE(greyed);
            Settle();
            // The removal has given the items back ...
            EXPECT_TRUE(model->isEnabled());
            // ... and the click picked none of them.
            EXPECT_FALSE(model->isChecked());
            EXPECT_FALSE(w.Demo1->isChecked()) << "the window switched to the model's offline pages";
            CloseMenus();
        }
    }
}

// An enabled Write ESC clicked during a keep-alive probe: the write follows
// right after it, on the adapter the click was aimed at, when the probe's
// answer came on time, after a retry or late. When the probe found the
// connection gone, or the adapter was replaced under it, nothing is
// written anywhere, and the device set up afresh holds what it held.
TEST_F(KeptInput, AClickDuringAKeepAliveProbeActsOnlyOnTheConnectionItWasAimedAt)
{
    enum class Probe { OnTime, LostOnce, Late, NeverAnswered, Replaced };
    const struct {
        const char* name;
        Probe probe;
    } rows[] = {{"answered on time", Probe::OnTime},
                {"first answer lost", Probe::LostOnce},
                {"answer 100 ms late", Probe::Late},
                {"never answered", Probe::NeverAnswered},
                {"adapter replaced", Probe::Replaced}};
    for (const auto& row : rows) {
        for (Route route : {Route::Widget, Route::WindowSystem}) {
            SCOPED_TRACE(std::string(row.name) + ", " + Name(route));
            Fresh(QStringLiteral("card-road-a"));
            ASSERT_EQ(sim::PluggedAdapters(), std::vector<int>{1});
            sim::SetHotplugNotices(true);
            ASSERT_TRUE(ConnectDevice());
            TfrmInterface& w = *window;
            ASSERT_TRUE(w.btnUpdate->isEnabled());
            const QByteArray image = sim::DeviceImage();
            switch (row.probe) {
            case Probe::OnTime: break;
            case Probe::LostOnce: sim::InjectFault({sim::FaultKind::Silence}); break;
            case Probe::Late: sim::InjectFault({sim::FaultKind::Late, 1, 100}); break;
            case Probe::NeverAnswered: sim::InjectFault({sim::FaultKind::Silence, 1000000}); break;
            case Probe::Replaced: sim::UnplugAdapterAfterWrites(1, 1, QStringLiteral("card-road-a")); break;
            }
            bool enabled = false;
            const AtMoment moment([&] { return InTickProbe() && w.m_connected; },
                                  [&] {
                                      enabled = w.btnUpdate->isEnabled();
                                      Mouse(w.btnUpdate, Gesture::Click, route);
                                  });
            sim::ClearWireLog();
            Tick();
            ASSERT_TRUE(moment.Done());
            EXPECT_TRUE(enabled);
            Settle();
            int writesToFirst = 0;
            int writesToOthers = 0;
            for (const sim::WireReport& r : sim::WireLog()) {
                if (r.direction != sim::Direction::HostToDevice || !IsWritePacket(r.report.mid(1))) continue;
                (r.adapter == 1 ? writesToFirst : writesToOthers) += 1;
            }
            EXPECT_EQ(writesToOthers, 0) << "the click wrote to the adapter plugged in place of its own";
            const QStringList modal = ui.Texts(QStringLiteral("modal"));
            if (row.probe != Probe::NeverAnswered && row.probe != Probe::Replaced) {
                EXPECT_TRUE(w.m_connected);
                EXPECT_GT(writesToFirst, 0) << "the click was lost";
                ASSERT_FALSE(modal.isEmpty());
                EXPECT_EQ(modal.back(), w.LangText(QStringLiteral("setting_succ"), QString()));
                continue;
            }
            EXPECT_FALSE(w.m_connected);
            EXPECT_EQ(writesToFirst, 0);
            EXPECT_TRUE(modal.isEmpty()) << modal.join('|').toStdString();
            // The device there now is set up afresh and holds what it held.
            sim::ClearFaults();
            EXPECT_TRUE(TickUntil([&] { return w.m_connected && w.m_paramsRead; }));
            if (row.probe == Probe::Replaced) sim::InspectAdapter(2);
            EXPECT_EQ(sim::DeviceImage(), image);
            sim::InspectAdapter(0);
            Settle();
            EXPECT_EQ(WritePackets(), 0);
        }
    }
}

// A press kept in a tick's probes whose release comes once the set-up has
// begun: the set-up changed the window, and press and release are dropped
// together; the menu item under them is never picked, and no half of the
// click reaches the menu.
TEST_F(KeptInput, APressAndItsReleaseAcrossTheSetUpsStartAreDroppedTogether)
{
    for (Route route : {Route::Widget, Route::WindowSystem}) {
        SCOPED_TRACE(Name(route));
        Fresh(QStringLiteral("card-road-a"));
        TfrmInterface& w = *window;
        Activate();
        QMenuBar* bar = w.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w.Device1->menuAction()).center());
        ASSERT_TRUE(w.Device1->isVisible());
        QAction* item = w.LCDProgramCard1;
        ASSERT_TRUE(item->isEnabled() && !item->isChecked());
        const QPoint at = w.Device1->actionGeometry(item).center();
        // Mouse buttons on the menu from now on, as they reach it.
        int pressesServed = 0;
        int releasesServed = 0;
        struct Counter : QObject {
            int& presses;
            int& releases;
            Counter(int& p, int& r) : presses(p), releases(r) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                presses += e->type() == QEvent::MouseButtonPress;
                releases += e->type() == QEvent::MouseButtonRelease;
                return false;
            }
        } counter(pressesServed, releasesServed);
        auto send = [&](QEvent::Type type) {
            if (route == Route::Widget) {
                if (type == QEvent::MouseButtonPress) QTest::mousePress(w.Device1, Qt::LeftButton, {}, at);
                else QTest::mouseRelease(w.Device1, Qt::LeftButton, {}, at);
                return;
            }
            QWindow* handle = w.Device1->windowHandle();
            ASSERT_NE(handle, nullptr);
            if (type == QEvent::MouseButtonPress) QTest::mousePress(handle, Qt::LeftButton, {}, at);
            else QTest::mouseRelease(handle, Qt::LeftButton, {}, at);
        };
        const AtMoment press([&] { return InTickProbe() && !w.m_connected; },
                             [&] {
                                 w.Device1->installEventFilter(&counter);
                                 send(QEvent::MouseButtonPress);
                             });
        const AtMoment release(
            [&] { return press.Done() && w.RunningConversationKind() == TfrmInterface::ConversationKind::Read; },
            [&] { send(QEvent::MouseButtonRelease); });
        sim::ClearWireLog();
        Tick();
        ASSERT_TRUE(press.Done());
        ASSERT_TRUE(release.Done());
        Settle();
        w.Device1->removeEventFilter(&counter);
        EXPECT_FALSE(item->isChecked()) << "the menu item was picked";
        EXPECT_EQ(pressesServed, 0);
        EXPECT_EQ(releasesServed, 0) << "half a click reached the menu";
        CloseMenus();
    }
}

// The handlers that change the device run only while their button is
// enabled: a clicked signal that reaches a greyed button (replayed onto it)
// sends nothing.
TEST_F(KeptInput, DeviceChangingHandlersRefuseWhileTheirButtonIsGreyed)
{
    Fresh(QStringLiteral("card-road-a"));
    ASSERT_TRUE(ConnectDevice());
    TfrmInterface& w = *window;
    const QByteArray image = sim::DeviceImage();
    for (QPushButton* button : {w.btnUpdate, w.btnDefault, w.btnUpgrade}) {
        SCOPED_TRACE(button->objectName().toStdString());
        button->setEnabled(false);
        sim::ClearWireLog();
        emit button->clicked();
        Settle();
        EXPECT_TRUE(HostPayloads().empty());
        EXPECT_TRUE(Boxes().isEmpty()) << Boxes().join('|').toStdString();
        button->setEnabled(true);
    }
    EXPECT_EQ(sim::DeviceImage(), image);
}

// The link adapter's page after a scan stopped: its greyed Upgrade button,
// clicked while the set-up of the first channel found probes, upgrades
// nothing once the set-up has enabled it.
class KeptChannelInput : public AdapterWindow {};

TEST_F(KeptChannelInput, TheGreyedChannelUpgradeClickedDuringTheSetUpUpgradesNothing)
{
    for (Gesture gesture : {Gesture::Click, Gesture::DoubleClick}) {
        for (Route route : {Route::Widget, Route::WindowSystem}) {
            SCOPED_TRACE(std::string(Name(gesture)) + ", " + Name(route));
            sim::Reset();
            window.reset();
            ui.shown.clear();
            Start();
            TfrmInterface& w = *window;
            ASSERT_TRUE(ChooseAndConnect(w.TRAVOBUS2, "TRAVOBUS"));
            Click(w.ListBoxItem[8]);
            Click(w.btnScan);
            ASSERT_TRUE(PumpUntil([&] { return CheckedChannels(w) == std::vector<int>{2, 5, 7}; }));
            bool greyed = false;
            const AtMoment moment(
                [&] {
                    return !w.isScan && w.InConversation() &&
                           w.RunningConversationKind() == TfrmInterface::ConversationKind::Probe &&
                           w.Timer1->InHandler() && !w.m_connected && w.btnUpgrade2->isVisible();
                },
                [&] {
                    greyed = !w.btnUpgrade2->isEnabled();
                    Mouse(w.btnUpgrade2, gesture, route);
                });
            Click(w.btnScan);
            ASSERT_TRUE(PumpUntil([&] {
                return moment.Done() && w.m_connected && !w.m_connecting && w.m_escInfo.model == "MARINE_ESC" &&
                       w.btnUpgrade2->isEnabled();
            }));
            EXPECT_TRUE(greyed) << "the button was not greyed at the click";
            sim::ClearWireLog();
            QTest::qWait(300);
            for (int n = 1; n <= 8; ++n) {
                const sim::ProgrammedFlash flash = sim::ChannelProgrammed(n);
                EXPECT_TRUE(flash.driver.isEmpty() && flash.firmware.isEmpty() && flash.image.isEmpty()) << "channel " << n;
            }
            EXPECT_FALSE(w.vgmMessage->toPlainText().contains(QStringLiteral("Upgrade successful.")));
            int firmwarePackets = 0;
            for (const QByteArray& p : Sent()) firmwarePackets += p.size() > 2 && uint8_t(p[0]) == 0xA9 && uint8_t(p[1]) == 12;
            EXPECT_EQ(firmwarePackets, 0) << "firmware went out";
        }
    }
}
