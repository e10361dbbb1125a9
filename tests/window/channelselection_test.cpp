// The link adapter's channel selection for each of its callers, through the
// real window against the simulated adapter with eight channels, on the
// virtual clock with ticks driven by the test: the multi-channel upgrade,
// the receiver tool's read and write, and the routing that ends a scan.
// One table of rows loses, delays or copies the adapter's acknowledgements,
// or silences the channel; every row ends with the true channel told and
// changed, or with the failure told and no other channel's device touched.

#include "adapterfixture.h"

#include "shell/widgets.h"
#include "sim/simcontrol.h"
#include "support/firmware_fixture.h"
#include "support/sample_resources.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace {

using Item = QAction* TfrmInterface::*;

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// The adapter's acknowledgement on the UART pair: the answer to a selection.
const QByteArray kAck = Hex("A802FD8A");

bool IsAck(const QByteArray& payload) { return payload == kAck; }

QByteArray SelectionOf(int channel) { return Hex("A8120000") + char(channel); }

// One row: what happens to the acknowledgements of the call's selections.
struct Row {
    Row(std::string name_, std::vector<sim::Fault> faults_ = {}, bool silent_ = false, int copyAfter_ = -1)
        : name(std::move(name_)), faults(std::move(faults_)), silent(silent_), copyAfter(copyAfter_)
    {
    }
    std::string name;
    // On the acknowledgements, in turn: each fault counts (skips) from the
    // one after the last the fault before it hit.
    std::vector<sim::Fault> faults;
    // The channel never acknowledges its selection.
    bool silent;
    // The earlier channel's last acknowledgement comes again after this many
    // of the call's reports (0: just before the call); -1: no copy.
    int copyAfter;
    // From the call on, every answer comes this much after its request
    // (0: the simulator's default).
    uint32_t latencyMs = 0;
    // The faults cost the six misses that give a working channel up.
    bool givenUp = false;
};

bool Succeeds(const Row& row) { return !row.silent && !row.givenUp; }

sim::Fault Lost(int skip = 0, int count = 1)
{
    sim::Fault f{sim::FaultKind::Silence};
    f.count = count;
    f.skip = skip;
    return f;
}

sim::Fault Late(uint32_t ms, int skip = 0)
{
    sim::Fault f{sim::FaultKind::Late};
    f.delayMs = ms;
    f.skip = skip;
    return f;
}

// `firstCopy`: the earliest copy a caller can take (the write needs the
// read before it answered).
std::vector<Row> Rows(int firstCopy = 0)
{
    std::vector<Row> rows{{"on time"}, {"channel silent", {}, true}};
    for (int at = 1; at <= 2; ++at) rows.push_back({"lost at selection " + std::to_string(at), {Lost(at - 1)}});
    for (int at = 1; at <= 2; ++at)
        for (uint32_t ms : {50u, 100u, 300u, 600u, 1000u})
            rows.push_back({"late by " + std::to_string(ms) + " ms at selection " + std::to_string(at), {Late(ms, at - 1)}});
    // Over a working channel, into its selections; over a silent one, into
    // its six tries.
    for (int after = firstCopy; after <= 4; ++after) {
        const std::string copy = "copy after " + std::to_string(after) + " of the call's reports";
        if (after <= 2) rows.push_back({copy, {}, false, after});
        rows.push_back({copy + " over the silent channel", {}, true, after});
    }
    // A slower adapter: the late acknowledgement comes with the next
    // selection's, or after the selection was confirmed, before the answer
    // to what follows it.
    for (uint32_t ms = 100; ms <= 200; ms += 10) {
        Row slow("late by " + std::to_string(ms) + " ms at selection 1, every answer after 20 ms", {Late(ms)});
        slow.latencyMs = 20;
        rows.push_back(slow);
    }
    rows.push_back({"lost at selection 1, late by 300 ms at 2", {Lost(), Late(300)}});
    rows.push_back({"late by 1000 ms at selection 1, lost at 2", {Late(1000), Lost()}});
    rows.push_back({"lost at selections 1 and 2", {Lost(0, 2)}});
    rows.push_back({"lost at selections 2 and 3", {Lost(1, 2)}});
    rows.push_back({"lost at selections 1 to 5", {Lost(0, 5)}});
    Row sixLost("lost at selections 1 to 6", {Lost(0, 6)});
    sixLost.givenUp = true;
    rows.push_back(sixLost);
    rows.push_back({"copy after 1 of the call's reports, lost at selection 2", {Lost(1)}, false, 1});
    rows.push_back({"copy after 2 of the call's reports, lost at selection 1", {Lost()}, false, 2});
    return rows;
}

// Frames that carry an image to a protocol-A controller.
bool IsProgrammingFrame(const QByteArray& f)
{
    return f.size() >= 8 && uint8_t(f[0]) == 0xA9 && (f[1] == 12 || f[1] == 4 || f[1] == 33);
}

int ProgrammingFramesOn(int channel)
{
    int n = 0;
    for (const sim::WireReport& r : sim::WireLog())
        n += r.direction == sim::Direction::HostToDevice && r.channel == channel && IsProgrammingFrame(r.report.mid(1));
    return n;
}

// Host reports from `from` on, the report ID kept.
std::vector<QByteArray> SentSince(size_t from)
{
    std::vector<QByteArray> out;
    const auto& log = sim::WireLog();
    for (size_t i = from; i < log.size(); ++i)
        if (log[i].direction == sim::Direction::HostToDevice) out.push_back(log[i].report);
    return out;
}

int ToolReportsSince(size_t from)
{
    int n = 0;
    for (const QByteArray& r : SentSince(from)) n += uint8_t(r[0]) == ChannelToolReportId;
    return n;
}

// Where the earlier channel's last acknowledgement stands in the wire log:
// the acknowledgements before it, and the host reports from it to the call.
struct EarlierAck {
    int skip = -1;
    int reportsAfter = -1;
};

// The last acknowledgement that another channel than `channel` gave before
// the first selection of `channel` at or after `callMark`; nothing when
// either is missing.
EarlierAck FindEarlierAck(size_t callMark, int channel)
{
    const auto& log = sim::WireLog();
    size_t call = log.size();
    for (size_t i = callMark; i < log.size() && call == log.size(); ++i)
        if (log[i].direction == sim::Direction::HostToDevice && log[i].report.mid(1).startsWith(SelectionOf(channel)))
            call = i;
    EarlierAck earlier;
    if (call == log.size()) return earlier;
    int acks = 0;
    size_t last = 0;
    for (size_t i = 0; i < call; ++i) {
        if (log[i].direction != sim::Direction::DeviceToHost || !IsAck(log[i].report.mid(1))) continue;
        if (log[i].channel != channel) {
            earlier.skip = acks;
            last = i;
        }
        ++acks;
    }
    if (earlier.skip < 0) return earlier;
    earlier.reportsAfter = 0;
    for (size_t i = last + 1; i < call; ++i) earlier.reportsAfter += log[i].direction == sim::Direction::HostToDevice;
    return earlier;
}

class ChannelSelectionRows : public TickedAdapterWindow {
protected:
    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // The row's faults on the acknowledgements of the call about to start,
    // its channel's silence and the adapter's pace.
    void Arm(const Row& row, int channel)
    {
        if (row.silent) {
            ASSERT_TRUE(sim::SetChannelSilent(channel));
        }
        for (const sim::Fault& f : row.faults) sim::InjectFault(f, IsAck);
        if (row.latencyMs > 0) sim::SetAnswerLatency(row.latencyMs);
    }

    // Before the earlier channel's selection: its last acknowledgement comes
    // again once the call has sent the row's copyAfter reports.
    void Copy(const Row& row, const EarlierAck& earlier)
    {
        sim::Fault f{sim::FaultKind::Repeat};
        f.skip = earlier.skip;
        f.copyAfterReports = earlier.reportsAfter + row.copyAfter;
        sim::InjectFault(f, IsAck);
    }

    QString FirstToolLine() const { return window->sMessage->toPlainText().section(u'\n', 0, 0); }

    // Runs every row with `run` (which returns the wire log position where
    // the call began) and `judge`; a clean run first finds the earlier
    // channel's last acknowledgement and the reports between it and the call.
    template <typename Run, typename Judge>
    void Sweep(const std::vector<Row>& rows, int channel, Run run, Judge judge)
    {
        const size_t mark = run(Row{"reference", {}, false, 0}, EarlierAck{});
        if (HasFatalFailure()) return;
        const EarlierAck earlier = FindEarlierAck(mark, channel);
        ASSERT_GE(earlier.skip, 0);
        ASSERT_GT(earlier.reportsAfter, 0);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const size_t callMark = run(row, earlier);
            if (HasFatalFailure()) return;
            EXPECT_EQ(sim::PendingFaults(), 0) << "every fault of the row struck";
            judge(row, callMark);
            if (HasFailure()) return;
        }
    }
};

// ---- the receiver tool ------------------------------------------------------------

// Receivers on 3 (red, clockwise) and 6 (green and blue, counter-clockwise).
const std::vector<uint16_t> kReceiver3{0x0024, 0x1234, 0xABCD, 0x0000};
const std::vector<uint16_t> kReceiver6{0x00C4, 0x0102, 0x0304, 0x0001};

class ReceiverSelection : public ChannelSelectionRows {
protected:
    // Parameter mode, the tool's page, channel 3 read (which routes the
    // adapter there, the copy's fault armed before it): the wire log
    // starts with that read.
    TfrmInterface& ReadChannel3(const Row& row, const EarlierAck& earlier)
    {
        TfrmInterface& w = Fresh(&TfrmInterface::TRAVOBUS5);
        Click(w.ListBoxItem[11]);
        Click(w.rbChannel[3]);
        sim::ClearWireLog();
        if (row.copyAfter >= 0 && earlier.skip >= 0) Copy(row, earlier);
        Click(w.btnRead);
        Click(w.rbChannel[6]);
        return w;
    }

    std::array<bool, 6> Boxes() const
    {
        TfrmInterface& w = *window;
        return {w.cbRed->isChecked(), w.cbGreen->isChecked(), w.cbBlue->isChecked(),
                w.rbCW->isChecked(),  w.rbCCW->isChecked(),   w.btnWrite->isEnabled()};
    }
};

TEST_F(ReceiverSelection, ReadTellsTheChannelItReads)
{
    Sweep(
        Rows(), 6,
        [this](const Row& row, const EarlierAck& earlier) {
            TfrmInterface& w = ReadChannel3(row, earlier);
            const size_t mark = sim::WireLog().size();
            Arm(row, 6);
            Click(w.btnRead);
            return mark;
        },
        [this](const Row& row, size_t callMark) {
            TfrmInterface& w = *window;
            const QString caption = w.rbChannel[6]->text() + QStringLiteral(": ");
            const bool told = FirstToolLine() == caption + QStringLiteral("Read the success.");
            EXPECT_EQ(told, Succeeds(row)) << FirstToolLine().toStdString();
            if (told) {
                EXPECT_EQ(Boxes(), (std::array<bool, 6>{false, true, true, false, true, true})) << "channel 6's own values";
                EXPECT_EQ(w.m_receiverRegs, (std::array<uint8_t, 4>{0x01, 0x02, 0x03, 0x04}));
            } else {
                EXPECT_EQ(FirstToolLine(), caption + QStringLiteral("Error to Read Parameter."));
                EXPECT_EQ(Boxes(), (std::array<bool, 6>{false, false, false, true, false, false}));
                EXPECT_EQ(ToolReportsSince(callMark), 0) << "a request went out on an unconfirmed channel";
            }
            EXPECT_EQ(sim::ReceiverRegisters(3), kReceiver3);
            EXPECT_EQ(sim::ReceiverRegisters(6), kReceiver6);
            EXPECT_FALSE(w.m_hSending);
            EXPECT_TRUE(w.btnRead->isEnabled());
        });
}

TEST_F(ReceiverSelection, WriteChangesTheChannelItTells)
{
    const std::vector<uint16_t> written{0x00E4, 0x0102, 0x0304, 0x0001};
    // A copy just before the write would land in the read it needs.
    Sweep(
        Rows(1), 6,
        [this](const Row& row, const EarlierAck& earlier) {
            TfrmInterface& w = ReadChannel3(row, earlier);
            Click(w.btnRead);
            EXPECT_EQ(FirstToolLine(), w.rbChannel[6]->text() + QStringLiteral(": Read the success."));
            Click(w.cbRed);
            const size_t mark = sim::WireLog().size();
            Arm(row, 6);
            Click(w.btnWrite);
            return mark;
        },
        [&](const Row& row, size_t callMark) {
            TfrmInterface& w = *window;
            const QString caption = w.rbChannel[6]->text() + QStringLiteral(": ");
            const bool told = FirstToolLine() == caption + QStringLiteral("Settings written to the ESC.");
            EXPECT_EQ(told, Succeeds(row)) << FirstToolLine().toStdString();
            if (told) {
                EXPECT_EQ(sim::ReceiverRegisters(6), written);
            } else {
                EXPECT_EQ(FirstToolLine(), caption + QStringLiteral("Writing the settings failed."));
                EXPECT_EQ(sim::ReceiverRegisters(6), kReceiver6);
                EXPECT_EQ(ToolReportsSince(callMark), 0) << "a request went out on an unconfirmed channel";
            }
            EXPECT_EQ(sim::ReceiverRegisters(3), kReceiver3);
            EXPECT_FALSE(w.m_hSending);
        });
}

// ---- the multi-channel upgrade --------------------------------------------------

TEST_F(ChannelSelectionRows, UpgradeProgramsTheChannelItTells)
{
    const FirmwareParts parts = FixtureFirmwareParts("2.0.3", SampleDriverSize, SampleFirmwareSize);
    int oneProgramming = 0;   // programming frames of one channel's upgrade
    // Channel 8 holds a copy of channel 2's controller. Rows with a copy
    // upgrade channel 2 first, whose last acknowledgement is copied; the
    // others upgrade channel 8 alone, the adapter still routed to channel 2
    // by the scan.
    auto run = [&](const Row& row, const EarlierAck& earlier) {
        TfrmInterface& w = Fresh(&TfrmInterface::TRAVOBUS2);
        Click(w.ListBoxItem[8]);
        EXPECT_TRUE(sim::CopyChannelController(2, 8));
        Scan({2, 5, 7, 8});
        Click(w.btnScan);
        EXPECT_TRUE(TickUntil([&] { return Identified("MARINE_ESC") && w.btnUpgrade2->isEnabled(); }));
        w.scbFirmware->setCurrentIndex(w.scbFirmware->findText(QStringLiteral("2.0.3")));
        EXPECT_GE(w.scbFirmware->currentIndex(), 0);
        const bool withChannel2 = row.copyAfter >= 0;
        for (int n : withChannel2 ? std::vector<int>{5, 7} : std::vector<int>{2, 5, 7}) Click(w.cbChannel[size_t(n)]);
        EXPECT_EQ(CheckedChannels(w), withChannel2 ? (std::vector<int>{2, 8}) : (std::vector<int>{8}));
        sim::ClearWireLog();
        w.vgmMessage->clear();
        if (withChannel2 && earlier.skip >= 0) Copy(row, earlier);
        Arm(row, 8);
        Click(w.btnUpgrade2);
        if (earlier.skip < 0) oneProgramming = ProgrammingFramesOn(2);
        return size_t{0};
    };
    auto judge = [&](const Row& row, size_t) {
        TfrmInterface& w = *window;
        const QStringList lines = AdapterMemoLines(w);
        const QString all = lines.join(QLatin1Char('|'));
        auto told = [&](int n, const char* text) { return lines.contains(w.cbChannel[size_t(n)]->text() + ": " + text); };
        auto programmed = [&](int n) {
            const sim::ProgrammedFlash flash = sim::ChannelProgrammed(n);
            return flash.driver == parts.driver && flash.firmware == parts.firmware;
        };
        const bool success = told(8, "Upgrade successful.");
        EXPECT_EQ(success, Succeeds(row)) << all.toStdString();
        EXPECT_EQ(programmed(8), success);
        if (!success) {
            EXPECT_TRUE(told(8, "the channel did not answer its selection")) << all.toStdString();
            EXPECT_EQ(ProgrammingFramesOn(8), 0);
        }
        const bool withChannel2 = row.copyAfter >= 0;
        if (withChannel2) {
            EXPECT_TRUE(told(2, "Upgrade successful.")) << all.toStdString();
            EXPECT_EQ(ProgrammingFramesOn(2), oneProgramming) << "channel 2's controller programmed once";
        }
        for (int n = 1; n <= 7; ++n) {
            if (n == 2 && withChannel2) continue;
            EXPECT_EQ(ProgrammingFramesOn(n), 0) << "channel " << n;
            EXPECT_FALSE(programmed(n)) << "channel " << n;
        }
        const int successes = int(success) + int(withChannel2);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.back(), w.ChannelSummaryText(successes, 0));
        EXPECT_EQ(w.m_frameHeader, 0xA8);
        EXPECT_FALSE(w.m_hSending);
        EXPECT_TRUE(w.Timer1->Enabled());
        EXPECT_TRUE(w.centralWidget()->isEnabled());
    };
    Sweep(Rows(), 8, run, judge);
    EXPECT_GT(oneProgramming, 0);
}

// ---- the routing that ends a scan -------------------------------------------------

TEST_F(ChannelSelectionRows, ScanRoutesToTheChannelItTells)
{
    // Without a copy the scan routes to channel 2, its first. With one, a
    // first scan routes to channel 2 (and gives the acknowledgement), then
    // channel 1 gets a copy of channel 2's controller and a second scan
    // routes to it.
    auto channelOf = [](const Row& row) { return row.copyAfter >= 0 ? 1 : 2; };
    auto run = [&](const Row& row, const EarlierAck& earlier) {
        TfrmInterface& w = Fresh(&TfrmInterface::TRAVOBUS2);
        Click(w.ListBoxItem[8]);
        Scan({2, 5, 7});
        sim::ClearWireLog();
        if (row.copyAfter >= 0) {
            if (earlier.skip >= 0) Copy(row, earlier);
            Click(w.btnScan);
            EXPECT_EQ(sim::RoutedChannel(), 2);
            EXPECT_TRUE(TickUntil([&] { return Identified("MARINE_ESC"); }));
            EXPECT_TRUE(sim::CopyChannelController(2, 1));
            Scan({1, 2, 5, 7});
        }
        const size_t mark = sim::WireLog().size();
        w.vgmMessage->clear();
        Arm(row, channelOf(row));
        Click(w.btnScan);
        return mark;
    };
    auto judge = [&](const Row& row, size_t callMark) {
        TfrmInterface& w = *window;
        const int channel = channelOf(row);
        const QString miss =
            w.cbChannel[size_t(channel)]->text() + ": the adapter did not confirm the switch to this channel; scan again";
        const QStringList lines = AdapterMemoLines(w);
        const bool routed = !lines.contains(miss);
        EXPECT_EQ(routed, Succeeds(row)) << lines.join(QLatin1Char('|')).toStdString();
        // The stop sends the selections and nothing else.
        for (const QByteArray& r : SentSince(callMark)) EXPECT_TRUE(r.mid(1).startsWith(SelectionOf(channel))) << r.toHex().toStdString();
        EXPECT_FALSE(w.isScan);
        EXPECT_FALSE(w.m_hSending);
        EXPECT_TRUE(w.Timer1->Enabled());
        if (routed) {
            EXPECT_EQ(sim::RoutedChannel(), channel);
            EXPECT_EQ(w.m_frameHeader, 0xA9) << "the controller's pair";
            EXPECT_TRUE(TickUntil([&] { return Identified("MARINE_ESC"); }));
            EXPECT_EQ(sim::RoutedChannel(), channel);
        } else {
            if (row.silent) {
                EXPECT_NE(sim::RoutedChannel(), channel);
            }
            EXPECT_EQ(w.m_frameHeader, 0xA8) << "still the scan's pair";
        }
    };
    Sweep(Rows(), 1, run, judge);
}

} // namespace
