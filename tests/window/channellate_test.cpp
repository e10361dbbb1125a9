// One late answer in the link adapter's conversations, through the real
// window against the simulated adapter with eight channels, on the virtual
// clock with ticks driven by the test: the routing that ends a scan and the
// multi-channel upgrade. Every row ends with what really happened on each
// channel told, and the program ready for the next tick and click.

#include "adapterfixture.h"
#include "latesweep.h"

#include "shell/widgets.h"
#include "sim/simcontrol.h"
#include "support/firmware_fixture.h"
#include "support/sample_resources.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <vector>

namespace {

using Item = QAction* TfrmInterface::*;

// Windows and time-outs of these conversations, from which the delays are
// taken: one read of a quick answer and the whole wait for it (three reads,
// each followed by 5 ms), the six tries of a channel selection, the pause
// before the CAN link is probed, one CAN probe's wait and its twenty
// probes, a packet's answer wait (three reads of 150 ms) and the pause
// before a packet goes again, the wait for the controller to answer before
// it is programmed, and the twenty failures that give a packet write up.
constexpr uint32_t kFastRead = 15;
constexpr uint32_t kFastWait = 3 * (kFastRead + 5);
constexpr uint32_t kSelection = 6 * kFastWait;
constexpr uint32_t kRoutePause = 150;
constexpr uint32_t kCanProbes = 20 * 3 * (50 + 5);
constexpr uint32_t kAckWait = 3 * (150 + 5);
constexpr uint32_t kResendPause = 150;
constexpr uint32_t kDeviceWait = 5000;
constexpr uint32_t kPacketGiveUp = 20 * (kAckWait + kResendPause);

const uint32_t kDelays[] = {
    kFastRead / 3,  kFastRead + 1,  kFastWait + 1,  kSelection + 1, kAckWait + kResendPause + 1,
    kCanProbes + 1, kDeviceWait + 1, kPacketGiveUp + 1,
};
// A selection's acknowledgement, late: inside and past the reads of one
// try, the last try, past them all, and past the CAN probes after the routing.
const uint32_t kSelectionDelays[] = {
    kFastRead / 3, kFastRead + 1, kFastWait + 1, kSelection - 1, kSelection + 1, kRoutePause + kCanProbes + 1,
};

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

sim::AnswerFilter Exactly(const QByteArray& frame)
{
    return [frame](const QByteArray& p) { return p == frame; };
}

sim::AnswerFilter PacketOf(uint8_t header, uint8_t command)
{
    return [header, command](const QByteArray& p) {
        return p.size() >= 8 && uint8_t(p[0]) == header && (uint8_t(p[1]) == command || uint8_t(p[1]) == command + 1);
    };
}

const QByteArray kAdapterProbeAnswer = Hex("A801FE8A");
const QByteArray kSelectionAck = Hex("A802FD8A");
const QByteArray kSelectionAckCan = Hex("B602FD6B");
const QByteArray kEscProbeAnswer = Hex("A901FE9A");
const QByteArray kEscAck = Hex("A902FD9A");

// Frames that carry an image to a protocol-A controller.
bool IsProgrammingFrame(const QByteArray& f)
{
    return f.size() >= 8 && uint8_t(f[0]) == 0xA9 && (f[1] == 12 || f[1] == 4 || f[1] == 33);
}

int ProgrammingFramesOn(int channel)
{
    int n = 0;
    for (const sim::WireReport& r : sim::WireLog())
        if (r.direction == sim::Direction::HostToDevice && r.channel == channel) n += IsProgrammingFrame(r.report.mid(1));
    return n;
}

class LateChannelAnswer : public TickedAdapterWindow {
protected:
    // A fresh window and adapter in `mode`, the adapter identified, its page shown.
    TfrmInterface& OnAdapterPage(Item mode)
    {
        TfrmInterface& w = Fresh(mode);
        QTest::mouseClick(w.ListBoxItem[8], Qt::LeftButton);
        return w;
    }

    std::vector<int> CheckedChannels() const { return ::CheckedChannels(*window); }

    QString Caption(int channel) const { return window->cbChannel[size_t(channel)]->text(); }

    QStringList MemoLines() const { return AdapterMemoLines(*window); }
};

} // namespace

// The routing that ends a scan, its acknowledgement late. A selection
// sent again is acknowledged at once, so the adapter is always routed: the
// program follows it to the controller on the channel, and the next scan
// routes again, though an acknowledgement of the first may still be owed.
TEST_F(LateChannelAnswer, RoutingAfterAScan)
{
    const struct {
        const char* name;
        Item mode;
        QByteArray ack;
    } modes[] = {
        {"UART", &TfrmInterface::TRAVOBUS2, kSelectionAck},
        {"CAN->ESC", &TfrmInterface::TRAVOBUS4, kSelectionAckCan},
    };
    for (const auto& m : modes) {
        for (const uint32_t delay : kSelectionDelays) {
            SCOPED_TRACE(testing::Message() << m.name << ", acknowledgement late by " << delay << " ms");
            TfrmInterface& w = OnAdapterPage(m.mode);
            Scan();
            sim::InjectFault({sim::FaultKind::Late, 1, delay}, Exactly(m.ack));
            QTest::mouseClick(w.btnScan, Qt::LeftButton);
            EXPECT_FALSE(w.isScan);
            EXPECT_FALSE(w.m_hSending);
            EXPECT_TRUE(w.centralWidget()->isEnabled());
            EXPECT_TRUE(w.Timer1->Enabled());
            EXPECT_EQ(w.m_frameHeader, 0xA9);
            EXPECT_EQ(sim::RoutedChannel(), 2);
            EXPECT_TRUE(MemoLines().isEmpty()) << MemoLines().join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(TickUntil([&] { return Identified("MARINE_ESC"); }));

            // The next scan and its routing.
            Scan();
            sim::ClearWireLog();
            QTest::mouseClick(w.btnScan, Qt::LeftButton);
            EXPECT_EQ(w.m_frameHeader, 0xA9);
            EXPECT_TRUE(MemoLines().isEmpty());
            EXPECT_TRUE(TickUntil([&] { return Identified("MARINE_ESC"); }));
            EXPECT_EQ(sim::PendingFaults(), 0);
        }
    }
}

namespace {

class LateUpgradeAnswer : public LateChannelAnswer {
protected:
    // Channels 2 and 8 hold the same controller, 5 never acknowledges its
    // selection, 7 (another model) is left out by the user's click; 2.0.3
    // is picked. The wire log is cleared.
    TfrmInterface& Ready(Item mode)
    {
        TfrmInterface& w = OnAdapterPage(mode);
        EXPECT_TRUE(sim::CopyChannelController(2, 8));
        EXPECT_TRUE(sim::SetChannelSilent(5));
        Scan({2, 5, 7, 8});
        QTest::mouseClick(w.btnScan, Qt::LeftButton);
        EXPECT_TRUE(TickUntil([&] { return Identified("MARINE_ESC") && w.btnUpgrade2->isEnabled(); }));
        QTest::mouseClick(w.cbChannel[7], Qt::LeftButton);
        EXPECT_EQ(CheckedChannels(), (std::vector<int>{2, 5, 8}));
        w.scbFirmware->setCurrentIndex(w.scbFirmware->findText(QStringLiteral("2.0.3")));
        EXPECT_GE(w.scbFirmware->currentIndex(), 0);
        sim::ClearWireLog();
        w.vgmMessage->clear();
        return w;
    }

    // The upgrade with one answer late, by the delays of the windows and
    // time-outs and by those aimed at every later request waiting for the
    // same frame. A channel said to be upgraded holds the new image, one
    // said to have failed or not to have answered does not (the silent
    // channel 5 is never said to be upgraded), the summary counts the
    // lines, and the adapter is given back to the polling, which takes it
    // up again.
    void Sweep(bool can, bool adapterAnswers);
};

} // namespace

void LateUpgradeAnswer::Sweep(bool can, bool adapterAnswers)
{
    const Item uart = &TfrmInterface::TRAVOBUS2;
    const Item canToEsc = &TfrmInterface::TRAVOBUS4;
    auto requests = [](const char* head) { return [head](const QByteArray& f) { return StartsWithHex(f, {head}); }; };
    const struct {
        const char* name;
        Item mode;
        bool fromAdapter;   // the adapter's own answer, else the controller's
        sim::AnswerFilter answer;
        int skip;
        std::function<bool(const QByteArray&)> waitsForIt;
    } kinds[] = {
        {"the adapter's probe answer", uart, true, Exactly(kAdapterProbeAnswer), 0, requests("A800")},
        {"channel 2's selection acknowledgement", uart, true, Exactly(kSelectionAck), 0, requests("A812")},
        {"channel 8's selection acknowledgement", uart, true, Exactly(kSelectionAck), 1, requests("A812")},
        {"the controller's probe answer", uart, false, Exactly(kEscProbeAnswer), 0, requests("A900")},
        {"the controller's information", uart, false, PacketOf(0xA9, 7), 1, nullptr},
        {"a driver packet's acknowledgement", uart, false, Exactly(kEscAck), 3,
         [](const QByteArray& f) { return StartsWithHex(f, {"A90C", "A904", "A921"}); }},
        {"channel 2's selection acknowledgement", canToEsc, true, Exactly(kSelectionAckCan), 0, requests("B612")},
        {"the controller's probe answer", canToEsc, false, Exactly(kEscProbeAnswer), 0, requests("A900")},
    };
    // The times of a run without a late answer.
    const Item mode = can ? canToEsc : uart;
    Ready(mode);
    QTest::mouseClick(window->btnUpgrade2, Qt::LeftButton);
    const std::vector<sim::WireReport> reference = sim::WireLog();

    const FirmwareParts parts = FixtureFirmwareParts("2.0.3", SampleDriverSize, SampleFirmwareSize);
    for (const auto& k : kinds) {
        if (k.mode != mode || k.fromAdapter != adapterAnswers) continue;
        std::vector<uint32_t> delays(std::begin(kDelays), std::end(kDelays));
        for (uint32_t d : AimedDelays(reference, k.answer, k.skip, k.waitsForIt, kFastWait)) delays.push_back(d);
        for (const uint32_t delay : delays) {
            SCOPED_TRACE(testing::Message() << k.name << " late by " << delay << " ms");
            TfrmInterface& w = Ready(k.mode);
            sim::InjectFault({sim::FaultKind::Late, 1, delay, k.skip}, k.answer);
            QTest::mouseClick(w.btnUpgrade2, Qt::LeftButton);
            EXPECT_EQ(sim::PendingFaults(), 0) << "the chosen answer was sent late";

            const QStringList lines = MemoLines();
            const QString all = lines.join(QLatin1Char('|'));
            int successes = 0;
            int failures = 0;
            for (int n : {2, 5, 8}) {
                SCOPED_TRACE(testing::Message() << "channel " << n);
                const QString prefix = Caption(n) + QStringLiteral(": ");
                const bool success = lines.contains(prefix + QStringLiteral("Upgrade successful."));
                bool failed = false;
                for (const QString& l : lines) failed = failed || l.startsWith(prefix + QStringLiteral("Upgrade failed("));
                const bool missed = lines.contains(prefix + QStringLiteral("the channel did not answer its selection"));
                EXPECT_EQ(int(success) + int(failed) + int(missed), 1) << all.toStdString();
                const sim::ProgrammedFlash flash = sim::ChannelProgrammed(n);
                EXPECT_EQ(success, flash.driver == parts.driver && flash.firmware == parts.firmware)
                    << all.toStdString();
                if (missed) {
                    EXPECT_EQ(ProgrammingFramesOn(n), 0);
                }
                successes += success;
                failures += failed;
            }
            EXPECT_FALSE(lines.contains(Caption(5) + QStringLiteral(": Upgrade successful.")));
            ASSERT_FALSE(lines.isEmpty());
            EXPECT_EQ(lines.back(), w.ChannelSummaryText(successes, failures));
            EXPECT_EQ(w.m_frameHeader, 0xA8);
            EXPECT_FALSE(w.m_hSending);
            EXPECT_EQ(w.m_upgradeIndex, 0);
            EXPECT_TRUE(w.Timer1->Enabled());
            EXPECT_TRUE(w.centralWidget()->isEnabled());
            EXPECT_TRUE(ui.shown.empty());
            EXPECT_TRUE(TickUntil([&] { return w.m_connected && !w.m_connecting; }));
        }
    }
}

TEST_F(LateUpgradeAnswer, AdapterAnswersThroughUart) { Sweep(false, true); }

TEST_F(LateUpgradeAnswer, ControllerAnswersThroughUart) { Sweep(false, false); }

TEST_F(LateUpgradeAnswer, AdapterAnswersThroughCanToEsc) { Sweep(true, true); }

TEST_F(LateUpgradeAnswer, ControllerAnswersThroughCanToEsc) { Sweep(true, false); }
