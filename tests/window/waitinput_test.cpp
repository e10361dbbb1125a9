// What lands inside a device conversation's waits, delivered as real events
// with the poll timer firing by itself: a click on Write ESC, F1, a choice
// in the Device menu, the removal of another USB device, and a close.
// Behind a window that looks idle (the keep-alive probe, a set-up's probes,
// a removal's probes) the input takes effect right after the probe, unless
// the probe went on into a set-up that changed the window under it; behind
// one that shows a transfer it is refused and never fires; the removal
// waits for the end; a close ends what may end early and is refused where
// the device is being changed. No conversation runs inside another, and
// every transfer ends as it would have undisturbed.

#include "adapterfixture.h"
#include "filelibraryfixture.h"
#include "insidewaits.h"
#include "programmingfixture.h"

#include "devlink/frames.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <string>

namespace {

enum class Act { Click, F1, DeviceMenu, OtherRemoval, Close };
const char* Name(Act a)
{
    switch (a) {
    case Act::Click: return "click on Write ESC";
    case Act::F1: return "F1";
    case Act::DeviceMenu: return "Device menu choice";
    case Act::OtherRemoval: return "another device removed";
    case Act::Close: return "close";
    }
    return "";
}
const Act kActs[] = {Act::Click, Act::F1, Act::DeviceMenu, Act::OtherRemoval, Act::Close};

bool IsWritePacket(const QByteArray& p) { return p.startsWith(QByteArray::fromHex("A908")); }

int WritePackets()
{
    int n = 0;
    for (const QByteArray& p : HostPayloads()) n += IsWritePacket(p);
    return n;
}

// Opens the Device menu with the mouse and picks an item, as a user does.
void ChooseInDeviceMenu(TfrmInterface& w, QAction* item)
{
    QMenuBar* bar = w.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(w.Device1->menuAction()).center());
    if (w.Device1->isVisible()) {
        QTest::mouseClick(w.Device1, Qt::LeftButton, {}, w.Device1->actionGeometry(item).center());
    }
}

// F1 as the user presses it on the window in front. A progress window shown
// and closed before may have left no window active, where no shortcut
// would match.
void PressF1(TfrmInterface& w)
{
    if (!w.isActiveWindow()) QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_F1);
}

// The user or the system acting: `menuChoice` is the Device-menu item picked.
void DoAct(Act act, TfrmInterface& w, QAction* menuChoice)
{
    switch (act) {
    case Act::Click: QTest::mouseClick(w.btnUpdate, Qt::LeftButton); break;
    case Act::F1: PressF1(w); break;
    case Act::DeviceMenu: ChooseInDeviceMenu(w, menuChoice); break;
    case Act::OtherRemoval: sim::UnplugUnrelatedDevice(); break;
    case Act::Close: w.close(); break;
    }
}

} // namespace

class InsideWaits : public FirmwareWindow {
protected:
    struct Outcome {
        bool acted = false;
        bool keptFor = false;     // at the moment of the act, nothing it asked for had run
        int reportsAfterClose = -1;
        bool visibleAfterAct = false;
    };

    // Delivers `act` once `inWait` holds inside a conversation of the kind
    // asked for; true while the act ran inside it.
    Outcome Deliver(Act act, const std::function<bool()>& inWait, const std::function<void()>& run)
    {
        Outcome o;
        TfrmInterface& w = *window;
        size_t logAtClose = 0;
        AtMoment moment([&] { return w.InConversation() && inWait(); },
                        [&] {
                            o.acted = true;
                            const int writesBefore = WritePackets();
                            DoAct(act, w, w.LCDProgramCard1);
                            if (act == Act::Close) logAtClose = sim::WireLog().size();
                            // Nothing of it ran inside the wait.
                            o.keptFor = WritePackets() == writesBefore && ui.Texts(QStringLiteral("url")).isEmpty() &&
                                        !w.LCDProgramCard1->isChecked();
                            o.visibleAfterAct = w.isVisible();
                        });
        run();
        if (act == Act::Close && o.acted) {
            // Counted before the turns that follow: the window may go then.
            o.reportsAfterClose = 0;
            const auto& log = sim::WireLog();
            for (size_t i = logAtClose; i < log.size(); ++i)
                o.reportsAfterClose += log[i].direction == sim::Direction::HostToDevice;
        }
        return o;
    }

    void Fresh(const QString& personality)
    {
        window.reset();
        sim::Reset();
        ui.shown.clear();
        sim::SetHotplugNotices(true);
        sim::PlugUnrelatedDevice();
        Plug(personality);
        Window().show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Idle after the act: the input the probe kept has run (or, for a close,
    // the window went); the removal was handled.
    void ExpectKeptInputRanAfterwards(Act act, const Outcome& o)
    {
        TfrmInterface& w = *window;
        ASSERT_TRUE(o.acted);
        EXPECT_TRUE(o.keptFor) << "served inside the probe";
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        switch (act) {
        case Act::Click: EXPECT_GT(WritePackets(), 0) << "the click was lost"; break;
        case Act::F1:
            EXPECT_FALSE(ui.Texts(QStringLiteral("url")).isEmpty()) << "F1 was lost";
            break;
        case Act::DeviceMenu:
            // The click on the menu bar came after the probe: the menu is
            // open now, and the user picks in it.
            EXPECT_TRUE(w.Device1->isVisible()) << "the click on the menu was lost";
            if (w.Device1->isVisible())
                QTest::mouseClick(w.Device1, Qt::LeftButton, {}, w.Device1->actionGeometry(w.LCDProgramCard1).center());
            EXPECT_TRUE(w.LCDProgramCard1->isChecked()) << "the choice was lost";
            break;
        case Act::OtherRemoval: break;
        case Act::Close:
            EXPECT_TRUE(o.visibleAfterAct) << "the window went while the probe still ran";
            EXPECT_EQ(o.reportsAfterClose, 0) << "frames went out after the close";
            EXPECT_FALSE(w.isVisible());
            break;
        }
    }

    // Idle after a probe that a set-up followed: nothing the probe kept
    // reached the window.
    void ExpectKeptInputDropped(const Outcome& o)
    {
        TfrmInterface& w = *window;
        ASSERT_TRUE(o.acted);
        EXPECT_TRUE(o.keptFor) << "served inside the probe";
        const int writes = WritePackets();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(WritePackets(), writes) << "the click wrote";
        EXPECT_EQ(WritePackets(), 0);
        EXPECT_TRUE(ui.Texts(QStringLiteral("url")).isEmpty()) << "F1 reached the help";
        EXPECT_FALSE(w.Device1->isVisible()) << "the click on the menu bar opened the menu";
        EXPECT_FALSE(w.LCDProgramCard1->isChecked());
        EXPECT_TRUE(w.isVisible());
    }

    // After a transfer that showed busy: nothing the user did fired, the
    // transfer ended as it would have, a close was refused with its memo line.
    void ExpectRefused(Act act, const Outcome& o, const QString& memoKey)
    {
        TfrmInterface& w = *window;
        ASSERT_TRUE(o.acted);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(ui.Texts(QStringLiteral("url")).isEmpty()) << "F1 reached the help";
        EXPECT_FALSE(w.LCDProgramCard1->isChecked()) << "the menu choice fired";
        EXPECT_TRUE(w.isVisible());
        if (act == Act::Close) {
            EXPECT_TRUE(w.eMessage->toPlainText().contains(w.LangText(memoKey, memoKey)))
                << w.eMessage->toPlainText().toStdString();
        }
        EXPECT_FALSE(w.InConversation());
        EXPECT_TRUE(w.centralWidget()->isEnabled());
    }

};

// The keep-alive probe of a connected controller, and the probes of a set-up.
TEST_F(InsideWaits, ProbesKeepInputForRightAfterThem)
{
    for (const bool connected : {true, false}) {
        for (Act act : kActs) {
            SCOPED_TRACE(std::string(connected ? "keep-alive probe, " : "set-up probes, ") + Name(act));
            Fresh(QStringLiteral("card-road-a"));
            Activate();
            if (connected) {
                ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->m_paramsRead; }));
            }
            const SelfFiringPoll poll(*window);
            TfrmInterface& w = *window;
            sim::ClearWireLog();
            const Outcome o = Deliver(
                act,
                [&] {
                    return w.RunningConversationKind() == TfrmInterface::ConversationKind::Probe && w.Timer1->InHandler() &&
                           !sim::WireLog().empty();
                },
                [&] { Tick(); });
            if (!connected && act != Act::Close && act != Act::OtherRemoval) {
                // The probe was answered and a set-up followed: the window
                // the input was aimed at is gone, and the input with it.
                // Write ESC was greyed at the click besides.
                ExpectKeptInputDropped(o);
                EXPECT_EQ(poll.ReportsFromTicksInside(), 0) << "a tick talked inside the probe";
                continue;
            }
            ExpectKeptInputRanAfterwards(act, o);
            EXPECT_EQ(poll.ReportsFromTicksInside(), 0) << "a tick talked inside the probe";
            if (act != Act::Close) {
                EXPECT_TRUE(TickUntil([&] { return w.m_connected || w.LCDProgramCard1->isChecked(); })) << "the window carries on";
            }
        }
    }
}

// The probes run for a removal notice (of a device that is not the adapter):
// input waits for their end, a close ends them.
TEST_F(InsideWaits, RemovalProbesKeepInputForRightAfterThem)
{
    for (Act act : {Act::Click, Act::F1, Act::DeviceMenu, Act::Close}) {
        SCOPED_TRACE(Name(act));
        Fresh(QStringLiteral("card-road-a"));
        ASSERT_TRUE(ConnectDevice());
        SelfFiringPoll poll(*window);
        TfrmInterface& w = *window;
        sim::ClearWireLog();
        // A tick falls due as the probes begin.
        const AtMoment due([&] { return w.InConversation() && !w.Timer1->InHandler(); }, [&] { poll.DueNow(); });
        const Outcome o = Deliver(
            act, [&] { return !w.Timer1->InHandler() && !sim::WireLog().empty(); },
            [&] {
                sim::UnplugUnrelatedDevice();
                for (int i = 0; i < 50 && !(w.InConversation() || sim::WireLog().size() > 4); ++i) QTest::qWait(1);
                while (w.InConversation()) QCoreApplication::processEvents();
            });
        ExpectKeptInputRanAfterwards(act, o);
        EXPECT_EQ(poll.ReportsFromTicksInside(), 0) << "a tick talked inside the removal's probes";
        EXPECT_GT(poll.TicksInsideConversations(), 0) << "no tick came while the probes ran";
    }
}

// A settings write and a factory reset: the window shows them busy.
TEST_F(InsideWaits, WriteAndResetRefuseInputAndEndAsTheyWould)
{
    for (QPushButton* TfrmInterface::*button : {&TfrmInterface::btnUpdate, &TfrmInterface::btnDefault}) {
        for (Act act : kActs) {
            SCOPED_TRACE(std::string(button == &TfrmInterface::btnUpdate ? "write, " : "reset, ") + Name(act));
            Fresh(QStringLiteral("card-road-a"));
            ASSERT_TRUE(ConnectDevice());
            const SelfFiringPoll poll(*window);
            TfrmInterface& w = *window;
            sim::ClearWireLog();
            int writesAfter = -1;
            const Outcome o = Deliver(
                act,
                [&] { return w.RunningConversationKind() == TfrmInterface::ConversationKind::Write && !sim::WireLog().empty(); },
                [&] {
                    QTest::mouseClick(w.*button, Qt::LeftButton);
                    writesAfter = WritePackets();
                });
            ExpectRefused(act, o, QStringLiteral("transfer_running"));
            EXPECT_EQ(poll.ReportsFromTicksInside(), 0) << "a tick talked inside the transfer";
            const QString succ = button == &TfrmInterface::btnUpdate ? QStringLiteral("setting_succ") : QStringLiteral("default_succ");
            ASSERT_FALSE(ui.Texts(QStringLiteral("modal")).isEmpty());
            EXPECT_EQ(ui.Texts(QStringLiteral("modal")).back(), w.LangText(succ, succ));
            // The click on Write ESC inside never wrote a second time.
            EXPECT_EQ(WritePackets(), writesAfter);
        }
    }
}

// Firmware upgrades on both protocols.
TEST_F(InsideWaits, UpgradesRefuseInputAndEndAsTheyWould)
{
    const struct {
        const char* personality;
        const char* version;
    } upgrades[] = {{"esc-b", "5.1.0"}, {"card-road-a", "1.3.0"}};
    for (const auto& u : upgrades) {
        for (Act act : kActs) {
            SCOPED_TRACE(std::string(u.personality) + ", " + Name(act));
            Fresh(QString::fromLatin1(u.personality));
            Activate();
            ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpgrade->isEnabled(); }));
            const SelfFiringPoll poll(*window);
            TfrmInterface& w = *window;
            const Outcome o = Deliver(
                act, [&] { return w.m_upgrading && !w.m_progressForm.isNull() && progressValue > 0; },
                [&] { Upgrade(QString::fromLatin1(u.version)); });
            ExpectRefused(act, o, QStringLiteral("upgrade_running"));
            EXPECT_EQ(poll.ReportsFromTicksInside(), 0) << "a tick talked inside the upgrade";
            EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
            EXPECT_EQ(WritePackets(), 0) << "the click on Write ESC fired";
        }
    }
}

// The card's file library.
class InsideLibraryWaits : public FileLibraryPage {};

TEST_F(InsideLibraryWaits, TransferRefusesInputAndEndsAsItWould)
{
    for (Act act : kActs) {
        SCOPED_TRACE(Name(act));
        window.reset();
        sim::Reset();
        ui.shown.clear();
        WriteLibrary(kConfig, {{QStringLiteral("alpha"), LibraryText(200, 'a')}, {QStringLiteral("beta"), LibraryText(60, 'b')}});
        sim::SetHotplugNotices(true);
        sim::PlugUnrelatedDevice();
        Connect();
        Window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const SelfFiringPoll poll(*window);
        TfrmInterface& w = *window;
        bool acted = false;
        during = [&] {
            if (acted || !w.InConversation() || CountQueries() < 2) return;
            acted = true;
            DoAct(act, w, w.ESCSpeedController1);
        };
        ClickUpdate();
        during = nullptr;
        EXPECT_EQ(poll.ReportsFromTicksInside(), 0) << "a tick talked inside the transfer";
        ASSERT_TRUE(acted);
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
        EXPECT_TRUE(CardHoldsTheLibrary());
        EXPECT_TRUE(ui.Texts(QStringLiteral("url")).isEmpty());
        EXPECT_TRUE(w.LCDProgramCard1->isChecked()) << "the menu choice fired";
        EXPECT_TRUE(w.isVisible());
        if (act == Act::Close) {
            EXPECT_TRUE(w.eMessage->toPlainText().contains(w.LangText(QStringLiteral("upgrade_running"), QString())));
        }
        EXPECT_TRUE(w.centralWidget()->isEnabled());
    }
}

// The multi-channel upgrade of the link adapter, with its own timer running.
class InsideChannelWaits : public AdapterWindow {};

TEST_F(InsideChannelWaits, UpgradeRefusesInputAndEndsAsItWould)
{
    for (Act act : kActs) {
        SCOPED_TRACE(Name(act));
        sim::Reset();
        window.reset();
        ui.shown.clear();
        sim::SetHotplugNotices(true);
        sim::PlugUnrelatedDevice();
        Start();
        ReadyForChannelUpgrade({2, 5, 7}, {5, 7}, QStringLiteral("2.0.3"));
        TfrmInterface& w = *window;
        sim::ClearWireLog();
        w.vgmMessage->clear();
        int images = 0;
        AtMoment moment(
            [&] {
                images = 0;
                for (const sim::WireReport& r : sim::WireLog())
                    images += r.direction == sim::Direction::HostToDevice && r.channel == 2 && r.report.size() > 3 &&
                              uint8_t(r.report[1]) == 0xA9 && uint8_t(r.report[2]) == 12;
                return w.InConversation() && images > 2;
            },
            [&] { DoAct(act, w, w.ESCSpeedController1); });
        Click(w.btnUpgrade2);
        ASSERT_TRUE(moment.Done());
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const QStringList lines = AdapterMemoLines(w);
        EXPECT_TRUE(lines.contains(w.cbChannel[2]->text() + QStringLiteral(": Upgrade successful.")))
            << lines.join('|').toStdString();
        EXPECT_TRUE(ui.Texts(QStringLiteral("url")).isEmpty()) << "F1 reached the help";
        EXPECT_TRUE(w.TRAVOBUS2->isChecked()) << "the menu choice fired";
        EXPECT_EQ(WritePackets(), 0) << "the click on Write ESC fired";
        EXPECT_TRUE(w.isVisible());
        if (act == Act::Close) {
            EXPECT_TRUE(lines.contains(w.LangText(QStringLiteral("upgrade_running"), QString()))) << lines.join('|').toStdString();
        }
        EXPECT_TRUE(w.centralWidget()->isEnabled());
        EXPECT_FALSE(w.InConversation());
    }
}
