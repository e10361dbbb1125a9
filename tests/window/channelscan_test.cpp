// The channel scan through the real window against the simulated link
// adapter: controllers on channels 2 (protocol A), 5 (protocol B) and 7,
// receivers on 3 and 6. Clicks on btnScan and the menus, ticks of the poll
// timer itself.

#include "adapterfixture.h"

#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

using Item = QAction* TfrmInterface::*;

const QByteArray kScanUart = Hex("A811000000 5A45 8A");
const QByteArray kScanCanToEsc = Hex("B611000001 899E 6B");
const QByteArray kRouteUart2 = Hex("A812000002 C4FE 8A");
const QByteArray kRouteCan2 = Hex("B612000002 3635 6B");
const QByteArray kScanCan = Hex("B611000000");
const QByteArray kProbeEsc = Hex("A900FF9A");
const QByteArray kProbeAdapter = Hex("A800FF8A");
const QByteArray kDisconnectEsc = Hex("A905");

class ChannelScan : public AdapterWindow {
protected:
    // The adapter's page with the scan, after choosing the mode and letting
    // the handshake find the adapter itself.
    void OnAdapterPage(Item mode)
    {
        Start();
        ASSERT_TRUE(ChooseAndConnect(window.get()->*mode, "TRAVOBUS"));
        Click(window->ListBoxItem[8]);
        ASSERT_FALSE(window->tabLayout[12]->isHidden());
        ASSERT_TRUE(window->btnScan->isVisible());
    }

    // Starts the scan and waits until the boxes show what the adapter reports.
    void ScanFound(const std::vector<int>& channels)
    {
        Click(window->btnScan);
        ASSERT_TRUE(window->isScan);
        ASSERT_TRUE(PumpUntil([&] { return CheckedBoxes() == channels; }));
    }

    std::vector<int> CheckedBoxes() const
    {
        std::vector<int> on;
        for (int i = 1; i <= 8; ++i) {
            QCheckBox* box = window->cbChannel[size_t(i)];
            // The box's own state: the group around it is disabled while the scan runs.
            EXPECT_EQ(box->isChecked(), box->isEnabledTo(window->gbChannel)) << "channel " << i;
            if (box->isChecked()) on.push_back(i);
        }
        return on;
    }

    void ExpectModeMenus(bool enabled)
    {
        TfrmInterface& w = *window;
        // The language items are hidden, and a hidden action is never enabled.
        for (QAction* a : {w.ESCSpeedController1, w.MotorChecker1, w.LCDProgramCard1, w.Receiver1, w.TRAVOBUS1,
                           w.TRAVOBUS2, w.TRAVOBUS3, w.TRAVOBUS4, w.TRAVOBUS5})
            EXPECT_EQ(a->isEnabled(), enabled) << a->objectName().toStdString();
        EXPECT_EQ(w.gbChannel->isEnabled(), enabled);
    }

    void ExpectStopped()
    {
        EXPECT_FALSE(window->isScan);
        EXPECT_FALSE(window->m_hSending);
        EXPECT_EQ(window->btnScan->text(), QStringLiteral("Scan"));
        ExpectModeMenus(true);
    }
};

TEST_F(ChannelScan, FindsTheControllersAndTheHandshakeIdentifiesTheFirst)
{
    OnAdapterPage(&TfrmInterface::TRAVOBUS2);
    TfrmInterface& w = *window;
    sim::ClearWireLog();
    Click(w.btnScan);

    EXPECT_TRUE(w.isScan);
    EXPECT_TRUE(w.m_hSending);
    EXPECT_EQ(w.btnScan->text(), QStringLiteral("Stop"));
    ExpectModeMenus(false);
    EXPECT_FALSE(w.btnUpgrade2->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return CheckedBoxes() == std::vector<int>{2, 5, 7}; }));
    // Every tick asks with command 17 on the UART pair, and nothing else goes out.
    const int scans = SentCount(kScanUart);
    EXPECT_GE(scans, 1);
    EXPECT_EQ(int(Sent().size()), scans);
    EXPECT_EQ(CheckedBoxes(), (std::vector<int>{2, 5, 7}));

    // The family items are disabled: a click on one changes nothing.
    ClickMenu(w.Device1, w.ESCSpeedController1);
    EXPECT_TRUE(w.isScan);
    EXPECT_TRUE(w.TRAVOBUS2->isChecked());

    sim::ClearWireLog();
    Click(w.btnScan);
    ExpectStopped();
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().front(), kRouteUart2);
    EXPECT_EQ(sim::RoutedChannel(), 2);
    EXPECT_EQ(w.m_frameHeader, 0xA9);
    EXPECT_TRUE(w.Timer1->Enabled());

    // The next ticks identify the controller on channel 2 on the controller's pair.
    ASSERT_TRUE(PumpUntil([&] { return w.m_connected && !w.m_connecting && w.m_escInfo.model == "MARINE_ESC"; }));
    EXPECT_GE(SentCount(kProbeEsc), 1);
    EXPECT_EQ(SentCount(kScanUart), 0);
    EXPECT_TRUE(w.m_paramsRead);
    EXPECT_EQ(CheckedBoxes(), (std::vector<int>{2, 5, 7}));
}

TEST_F(ChannelScan, CanToEscScansOnTheSecondPairAndProbesTwentyTimesAfterRouting)
{
    OnAdapterPage(&TfrmInterface::TRAVOBUS4);
    TfrmInterface& w = *window;
    sim::ClearWireLog();
    ScanFound({2, 5, 7});
    EXPECT_GE(SentCount(kScanCanToEsc), 1);
    EXPECT_EQ(SentCount(kScanUart), 0);

    sim::ClearWireLog();
    // A second click while the stop still probes (three read time-outs a
    // probe) starts no new scan.
    bool clickedAgain = false;
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!clickedAgain && !w.isScan && SentCount(kProbeEsc) == 5) {
            clickedAgain = true;
            Click(w.btnScan);
        }
    });
    user.start();
    Click(w.btnScan);
    user.stop();
    EXPECT_TRUE(clickedAgain);
    ExpectStopped();
    // The routing and its confirmation, then the probes.
    const auto sent = Sent();
    ASSERT_EQ(sent.size(), 22u);
    EXPECT_EQ(sent[0], kRouteCan2);
    EXPECT_EQ(sent[1], kRouteCan2);
    for (size_t i = 2; i < sent.size(); ++i) EXPECT_EQ(sent[i], kProbeEsc) << "probe " << i;
    ASSERT_TRUE(PumpUntil([&] { return w.m_connected && !w.m_connecting && w.m_escInfo.model == "MARINE_ESC"; }));
}

TEST_F(ChannelScan, ScansAlsoWhileProtocolBIsActive)
{
    Start();
    TfrmInterface& w = *window;
    // With the speed controller chosen nothing answers the probes, and each
    // failed tick tries the other protocol: wait for protocol B, then keep it
    // by switching the automatic connection off.
    ASSERT_TRUE(PumpUntil([&] { return !w.m_protocolA && !w.m_connecting; }));
    Click(w.btnConnect);
    ASSERT_FALSE(w.m_autoConnect);
    ClickMenu(w.Device1, w.TRAVOBUS2);
    Click(w.ListBoxItem[8]);
    ASSERT_FALSE(w.m_protocolA);
    sim::ClearWireLog();
    ScanFound({2, 5, 7});
    EXPECT_GE(SentCount(kScanUart), 1);
    EXPECT_FALSE(w.m_protocolA);
}

TEST_F(ChannelScan, StopWithNothingFoundRestartsTheTimerOnTheScanPair)
{
    OnAdapterPage(&TfrmInterface::TRAVOBUS2);
    TfrmInterface& w = *window;
    // The adapter never answers the scan.
    sim::InjectFault({sim::FaultKind::Silence, 1000});
    Click(w.btnScan);
    ASSERT_TRUE(PumpUntil([&] { return SentCount(kScanUart) >= 3; }));
    EXPECT_TRUE(CheckedBoxes().empty());

    sim::ClearWireLog();
    Click(w.btnScan);
    ExpectStopped();
    EXPECT_TRUE(Sent().empty()) << "no channel to route to";
    EXPECT_EQ(w.m_frameHeader, 0xA8);
    EXPECT_TRUE(w.Timer1->Enabled());
    // The handshake goes on: it probes the adapter on the pair the scan left.
    ASSERT_TRUE(PumpUntil([&] { return SentCount(kProbeAdapter) >= 1; }));
}

TEST_F(ChannelScan, UnacknowledgedRoutingEndsAfterSixTriesWithTheTimerRunning)
{
    OnAdapterPage(&TfrmInterface::TRAVOBUS2);
    TfrmInterface& w = *window;
    ScanFound({2, 5, 7});
    // The presence packets keep coming; the six acknowledgements do not.
    sim::InjectFault({sim::FaultKind::Silence, 6});
    sim::ClearWireLog();
    Click(w.btnScan);
    ExpectStopped();
    EXPECT_EQ(SentCount(kRouteUart2), 6);
    EXPECT_EQ(int(Sent().size()), 6);
    EXPECT_EQ(sim::PendingFaults(), 0);
    EXPECT_EQ(w.m_frameHeader, 0xA8) << "the adapter was not routed";
    EXPECT_TRUE(w.Timer1->Enabled());
    // The user reads it, not only the log.
    EXPECT_EQ(w.vgmMessage->toPlainText().section(QLatin1Char('\n'), 0, 0).toStdString(),
              (w.cbChannel[2]->text() + QStringLiteral(": the adapter did not confirm the switch to this channel; scan again"))
                  .toStdString());
    EXPECT_TRUE(ui.shown.empty()) << "no box in the middle of the stop";
    ASSERT_TRUE(PumpUntil([&] { return SentCount(kProbeAdapter) >= 1; }));
    // The scan can be run again and then routes.
    ScanFound({2, 5, 7});
    sim::ClearWireLog();
    Click(w.btnScan);
    EXPECT_EQ(Sent().front(), kRouteUart2);
    EXPECT_EQ(sim::RoutedChannel(), 2);
}

TEST_F(ChannelScan, FamilyChoiceStopsARunningScanAndNeverStartsOne)
{
    OnAdapterPage(&TfrmInterface::TRAVOBUS2);
    TfrmInterface& w = *window;
    // Without a scan: a family click does not start one.
    ClickMenu(w.Device1, w.TRAVOBUS3);
    EXPECT_TRUE(w.TRAVOBUS3->isChecked());
    EXPECT_FALSE(w.isScan);
    EXPECT_EQ(w.btnScan->text(), QStringLiteral("Scan"));
    sim::ClearWireLog();
    ASSERT_TRUE(PumpUntil([&] { return w.m_connected && !w.m_connecting && w.m_escInfo.model == "TRAVOBUS"; }));
    EXPECT_EQ(SentCount(Hex("B611")), 0);
    EXPECT_EQ(SentCount(kScanUart), 0);

    // During a scan the family items are disabled, so only the program itself
    // chooses a family then: the choice stops the scan first, which routes
    // the adapter from the scan's pair.
    Click(w.ListBoxItem[8]);
    ScanFound({2, 5, 7});
    sim::ClearWireLog();
    w.DeviceMenuClick(w.TRAVOBUS2);
    ExpectStopped();
    EXPECT_TRUE(w.TRAVOBUS2->isChecked());
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().front(), kRouteCan2);
    EXPECT_EQ(sim::RoutedChannel(), 2);
    // The choice then drops the channel boxes and the connection, as it always does.
    EXPECT_TRUE(CheckedBoxes().empty());
    EXPECT_EQ(w.m_frameHeader, 0xA8);
}

TEST_F(ChannelScan, RemovalOfTheAdapterDuringAScanEndsIt)
{
    OnAdapterPage(&TfrmInterface::TRAVOBUS2);
    TfrmInterface& w = *window;
    ScanFound({2, 5, 7});
    sim::Unplug();
    sim::ClearWireLog();
    // The notice is not held back by the scan's claim on the device.
    w.OnDeviceNotice(false);
    ExpectStopped();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(w.DevListBox->count(), 0);
    EXPECT_FALSE(w.Timer1->Enabled()) << "a removal ends the stop without the timer";
    for (int i = 1; i <= 8; ++i) EXPECT_FALSE(w.cbChannel[size_t(i)]->isChecked());
}

TEST_F(ChannelScan, CaptionsComeFromTheLanguageFileInChinese)
{
    const QString lang = m_folder.file(QStringLiteral("lang.ini"));
    QByteArray text = ReadFileBytes(lang);
    ASSERT_TRUE(text.contains("lang=0\r\n") || text.contains("lang=0\n"));
    text.replace("lang=0", "lang=1");
    text.replace("chsStopScan=", "chsStopScan=\xE5\x81\x9C!");   // a text of its own, not the built-in one
    WriteSideFile(QStringLiteral("lang.ini"), text);
    OnAdapterPage(&TfrmInterface::TRAVOBUS2);
    TfrmInterface& w = *window;
    ASSERT_TRUE(w.IsChinese());
    EXPECT_EQ(w.btnScan->text(), QString::fromUtf8("扫描"));
    Click(w.btnScan);
    EXPECT_EQ(w.btnScan->text(), QString::fromUtf8("停!停止"));
    Click(w.btnScan);
    EXPECT_EQ(w.btnScan->text(), QString::fromUtf8("扫描"));
}

TEST_F(ChannelScan, ArrivalNoticedDuringAScanWaitsForItsEnd)
{
    OnAdapterPage(&TfrmInterface::TRAVOBUS2);
    TfrmInterface& w = *window;
    ScanFound({2, 5, 7});
    w.OnDeviceNotice(true);
    // The scan goes on undisturbed.
    sim::ClearWireLog();
    ASSERT_TRUE(PumpUntil([&] { return SentCount(kScanUart) >= 2; }));
    EXPECT_TRUE(w.isScan);
    EXPECT_TRUE(w.m_hSending);
    EXPECT_EQ(w.btnScan->text(), QStringLiteral("Stop"));

    // Once it has ended, the arrival starts over on the adapter's own pair.
    Click(w.btnScan);
    EXPECT_EQ(sim::RoutedChannel(), 2);
    ASSERT_TRUE(PumpUntil([&] { return w.m_frameHeader == 0xA8; }));
    ExpectStopped();
}

TEST_F(ChannelScan, ScanButtonIsIgnoredWhileTheHandshakeRuns)
{
    Start();
    TfrmInterface& w = *window;
    ClickMenu(w.Device1, w.TRAVOBUS2);
    Click(w.ListBoxItem[8]);
    ASSERT_TRUE(w.btnScan->isVisible());
    // A click that comes while the handshake probes the adapter, with the
    // window still taking input.
    bool clicked = false;
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!clicked && w.m_connecting && w.btnScan->isEnabled()) {
            clicked = true;
            Click(w.btnScan);
        }
    });
    user.start();
    ASSERT_TRUE(PumpUntil([&] { return clicked && !w.m_connecting; }));
    user.stop();
    EXPECT_FALSE(w.isScan);
    EXPECT_EQ(w.btnScan->text(), QStringLiteral("Scan"));
    ExpectModeMenus(true);
}

// Another USB device pulled while the scan runs, in each mode the scan
// has: the adapter stays open, nothing but the scan talks to it, the scan
// goes on finding the channels, and its stop routes the adapter.
TEST_F(ChannelScan, UnrelatedDeviceRemovedDuringAScanLeavesItRunning)
{
    const struct {
        const char* name;
        Item mode;
        QByteArray scan;
        QByteArray route;
    } modes[] = {
        {"UART", &TfrmInterface::TRAVOBUS2, kScanUart, kRouteUart2},
        {"CAN", &TfrmInterface::TRAVOBUS3, kScanCan, kRouteCan2},
        {"CAN->ESC", &TfrmInterface::TRAVOBUS4, kScanCanToEsc, kRouteCan2},
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        sim::Reset();
        window.reset();
        sim::PlugUnrelatedDevice();
        OnAdapterPage(m.mode);
        TfrmInterface& w = *window;
        sim::SetHotplugNotices(true);
        ScanFound({2, 5, 7});

        sim::ClearWireLog();
        const int before = SentCount(m.scan);
        sim::UnplugUnrelatedDevice();
        // The notice is taken from the event loop; the polls go on past it.
        ASSERT_TRUE(PumpUntil([&] { return SentCount(m.scan) >= before + 3; }));
        EXPECT_TRUE(w.isScan);
        EXPECT_TRUE(w.m_hSending);
        EXPECT_TRUE(w.IsDeviceOpen());
        EXPECT_EQ(w.DevListBox->count(), 1);
        EXPECT_EQ(w.btnScan->text(), QStringLiteral("Stop"));
        EXPECT_EQ(int(Sent().size()), SentCount(m.scan)) << "nothing but the scan went out";
        EXPECT_EQ(CheckedBoxes(), (std::vector<int>{2, 5, 7}));

        sim::ClearWireLog();
        Click(w.btnScan);
        ExpectStopped();
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(Sent().front(), m.route);
        EXPECT_EQ(sim::RoutedChannel(), 2);
        EXPECT_TRUE(w.Timer1->Enabled());
        EXPECT_TRUE(w.centralWidget()->isEnabled());
    }
}

// The adapter pulled during a scan and plugged in again: between two polls
// (the removal notice ends the scan), or just after a poll went out with
// its read failing before any notice came (the read-failure recovery ends
// it and takes the Scan button away). Either way the adapter is found and
// identified again, and the Scan button is there to scan once more.
TEST_F(ChannelScan, AdapterPulledAndPluggedBackDuringAScanCanScanAgain)
{
    const struct {
        const char* name;
        bool noticeFirst;
        std::function<void()> pull;
    } pulls[] = {
        {"between two polls", true, [] { sim::Unplug(); }},
        {"after a poll went out", false, [] { sim::UnplugAfterWrites(1); }},
    };
    for (const auto& p : pulls) {
        SCOPED_TRACE(p.name);
        sim::Reset();
        window.reset();
        OnAdapterPage(&TfrmInterface::TRAVOBUS2);
        TfrmInterface& w = *window;
        sim::SetHotplugNotices(p.noticeFirst);
        ScanFound({2, 5, 7});

        p.pull();
        ASSERT_TRUE(PumpUntil([&] { return !w.isScan && w.DevListBox->count() == 0 && !w.m_hSending; }));
        EXPECT_EQ(w.btnScan->text(), QStringLiteral("Scan"));
        ExpectModeMenus(true);
        EXPECT_FALSE(w.Circle1->IsLit());
        EXPECT_TRUE(w.centralWidget()->isEnabled());

        sim::SetHotplugNotices(true);
        sim::Plug(QStringLiteral("link-8ch"));
        ASSERT_TRUE(PumpUntil([&] { return w.m_connected && !w.m_connecting && w.m_escInfo.model == "TRAVOBUS"; }));
        Click(w.ListBoxItem[8]);
        ASSERT_TRUE(w.btnScan->isVisible());
        ASSERT_TRUE(w.btnScan->isEnabled());
        sim::ClearWireLog();
        ScanFound({2, 5, 7});
        EXPECT_GE(SentCount(kScanUart), 1);
        Click(w.btnScan);
        ExpectStopped();
        EXPECT_EQ(sim::RoutedChannel(), 2);
        ASSERT_TRUE(PumpUntil([&] { return w.m_connected && !w.m_connecting && w.m_escInfo.model == "MARINE_ESC"; }));
    }
}

// DisConnect or Connect pressed while the scan runs ends the scan as its
// own Stop would (routed, menus and caption back, the device released),
// then switches the automatic connection: off, the controller gets its one
// disconnect command; on, it is identified.
TEST_F(ChannelScan, ConnectButtonDuringAScanStopsItFirst)
{
    for (const bool connectedBefore : {true, false}) {
        SCOPED_TRACE(connectedBefore ? "DisConnect" : "Connect");
        sim::Reset();
        window.reset();
        OnAdapterPage(&TfrmInterface::TRAVOBUS2);
        TfrmInterface& w = *window;
        if (!connectedBefore) {
            Click(w.btnConnect);
            ASSERT_FALSE(w.m_autoConnect);
        }
        ScanFound({2, 5, 7});

        sim::ClearWireLog();
        Click(w.btnConnect);
        ExpectStopped();
        EXPECT_TRUE(w.centralWidget()->isEnabled());
        ASSERT_FALSE(Sent().empty());
        EXPECT_EQ(Sent().front(), kRouteUart2);
        EXPECT_EQ(sim::RoutedChannel(), 2);
        EXPECT_EQ(w.m_autoConnect, !connectedBefore);
        EXPECT_TRUE(w.Timer1->Enabled());
        if (connectedBefore) {
            EXPECT_EQ(w.btnConnect->text(), QStringLiteral("Connect"));
            ASSERT_TRUE(PumpUntil([&] { return SentCount(kDisconnectEsc) == 1; }));
            EXPECT_FALSE(w.Circle1->IsLit());
        } else {
            EXPECT_EQ(w.btnConnect->text(), QStringLiteral("DisConnect"));
            ASSERT_TRUE(
                PumpUntil([&] { return w.m_connected && !w.m_connecting && w.m_escInfo.model == "MARINE_ESC"; }));
            EXPECT_TRUE(w.Circle1->IsLit());
        }
        EXPECT_EQ(SentCount(kScanUart), 0) << "the scan has ended";
        // The scan can be run again.
        ScanFound({2, 5, 7});
    }
}

} // namespace
