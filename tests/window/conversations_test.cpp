// One conversation with a device at a time, on the device it began with.
//
// Two adapters are plugged and the one in use is pulled (or replaced by
// another) at every phase of each transfer, with the poll timer firing by
// itself inside the waits and the removal noticed through the monitor: the
// transfer ends with its failure, nothing reaches the adapter that stayed,
// and the window carries on. Clicks, F1, a Device-menu choice, another
// device's removal and a close that land inside each wait are kept for
// later, refused or end the conversation, as the window shows it.

#include "adapterfixture.h"
#include "filelibraryfixture.h"
#include "insidewaits.h"
#include "programmingfixture.h"

#include "devlink/frames.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>
#include <set>
#include <vector>

namespace {

// Host reports that went to an adapter other than `adapter` among the
// first `end` entries of the wire log.
int ReportsToOthers(int adapter, size_t end)
{
    // Counts host-to-device entries whose adapter number is not `adapter`; device answers never
    // count. Clamping to the log's size lets a caller pass an `end` past the log's end without
    // reading beyond it.
    const auto& log = sim::WireLog();
    int n = 0;
    for (size_t i = 0; i < std::min(end, log.size()); ++i)
        n += log[i].direction == sim::Direction::HostToDevice && log[i].adapter != adapter;
    return n;
}

// Pull points spread over a transfer of `total` reports to the adapter in
// use: its first reports, its last ones, and evenly between.
std::vector<int> PullPoints(int total, int between = 8)
{
    // The set sorts the points and drops duplicates. For total 30 and between 8, the evenly spaced
    // points are 30*i/9 for i = 1..8, that is 3, 6, 10, 13, 16, 20, 23, 26. Together with 1, 2, 3,
    // 29 and 30 they give {1,2,3,6,10,13,16,20,23,26,29,30}.
    std::set<int> points{1, 2, 3};
    for (int i = 1; i <= between; ++i) points.insert(std::max(1, total * i / (between + 1)));
    points.insert(std::max(1, total - 1));
    points.insert(std::max(1, total));
    std::vector<int> out;
    for (int p : points)
        if (p <= total) out.push_back(p);
    return out;
}

bool Contains(const QStringList& texts, const QString& prefix)
{
    // Matches by prefix, because a failure box carries more text after its opening words.
    return std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.startsWith(prefix); });
}

// After the transfer the window takes the user and the timer again, and a
// new adapter plugged is set up and identified.
void ExpectUsableAfterwards(TfrmInterface& w, const std::function<bool(const std::function<bool()>&)>& until)
{
    // Queued events left by the ended transfer run first, so the checks see the window after it
    // has settled.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.InConversation());
    EXPECT_FALSE(w.m_upgrading);
    EXPECT_FALSE(w.m_hSending);
    EXPECT_TRUE(w.centralWidget()->isEnabled());
    // The test requires a positive adapter number from the plug before it notices the arrival.
    const int fresh = sim::PlugAdapter(QStringLiteral("esc-b"));
    ASSERT_GT(fresh, 0);
    NoticeArrival(w);
    // Usable means the new adapter is connected, its set-up has ended and its controller model has
    // been read.
    EXPECT_TRUE(until([&] { return w.m_connected && !w.m_connecting && !w.m_escInfo.model.isEmpty(); }));
}

struct PullVariant {
    const char* name;
    // With `replaced`, the simulator plugs a new adapter of the same personality as soon as
    // adapter 1 goes.
    bool replaced;    // another adapter is plugged in the pulled one's place
    bool unnoticed;   // no removal notice comes: the failed read tells
};
// Each variant runs every parameterised test below once, and its name becomes the test-name
// suffix.
const PullVariant kVariants[] = {{"pulled", false, false}, {"replaced", true, false}, {"unnoticed", false, true}};

// Gives each parameterised test the variant's name, such as "pulled", instead of an index.
std::string VariantName(const ::testing::TestParamInfo<PullVariant>& info) { return info.param.name; }

// Lets gtest print the variant by its name in failure messages rather than as raw bytes.
void PrintTo(const PullVariant& v, std::ostream* os) { *os << v.name; }

} // namespace

// ---- firmware upgrades on both protocols -------------------------------------------

class PulledUpgrade : public FirmwareWindow, public ::testing::WithParamInterface<PullVariant> {
protected:
    // Two adapters with the same controller; the window connects to the first.
    void ConnectFirstOfTwo(const QString& personality)
    {
        // In the unnoticed variant no hotplug notice arrives, so only a failed read or write can
        // reveal the loss.
        sim::SetHotplugNotices(!GetParam().unnoticed);
        // After a reset, adapters are numbered 1 and 2 in the order they are plugged.
        ASSERT_EQ(sim::PlugAdapter(personality), 1);
        ASSERT_EQ(sim::PlugAdapter(personality), 2);
        Activate();
        // Ticks until the window is connected and offers the upgrade, that is, until the set-up on
        // adapter 1 has ended.
        ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpgrade->isEnabled(); }));
    }

    // The upgrade with adapter 1 pulled after `pullAfter` of its reports
    // (none: undisturbed); returns the reports adapter 1 took.
    int Run(const QString& personality, const QString& version, int pullAfter, bool replaced)
    {
        // Each run starts from a new window and a freshly reset simulator, so no run inherits the
        // state left by the previous pull.
        window.reset();
        sim::Reset();
        ConnectFirstOfTwo(personality);
        // An ASSERT failure inside ConnectFirstOfTwo only returns from that helper, so the run
        // must check for it and stop here.
        if (HasFatalFailure()) return 0;
        // While the upgrade waits, the poll timer fires by itself. Any report those ticks send is
        // counted and must stay at zero.
        const SelfFiringPoll poll(*window);
        if (pullAfter > 0)
            sim::UnplugAdapterAfterWrites(1, pullAfter, replaced ? personality : QString());
        Upgrade(version);
        EXPECT_EQ(poll.ReportsFromTicksInside(), 0) << "a tick talked inside the upgrade";
        const size_t end = sim::WireLog().size();
        EXPECT_EQ(ReportsToOthers(1, end), 0) << "a frame went to an adapter the upgrade did not begin on";
        // Switches the simulator's view to adapter 2, whose flash must be untouched and which must
        // not be in its bootloader.
        sim::InspectAdapter(2);
        const sim::ProgrammedFlash other = sim::Programmed();
        EXPECT_TRUE(other.image.isEmpty() && other.driver.isEmpty() && other.firmware.isEmpty());
        EXPECT_FALSE(other.inBootloader);
        sim::InspectAdapter(0);
        // In an undisturbed run this count is the transfer's length, which the pull points are
        // spread over.
        return ReportsTo(1);
    }
};

TEST_P(PulledUpgrade, ProtocolBEndsWithItsFailureAndTheOtherControllerIsLeftAlone)
{
    // The first run is undisturbed: it measures how many reports the upgrade sends and shows that
    // it succeeds.
    const int total = Run(QStringLiteral("esc-b"), QStringLiteral("5.1.0"), 0, false);
    ASSERT_GT(total, 20);
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful.")));
    for (int at : PullPoints(total)) {
        SCOPED_TRACE("pulled after report " + std::to_string(at) + " of " + std::to_string(total));
        Run(QStringLiteral("esc-b"), QStringLiteral("5.1.0"), at, GetParam().replaced);
        // A pull after the very last report may come after the device already took everything, so
        // success is only ruled out for earlier pulls.
        if (at < total) {
            EXPECT_FALSE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
            EXPECT_TRUE(Contains(Boxes(), QStringLiteral("Upgrade failed("))) << Boxes().join('|').toStdString();
        }
        ExpectUsableAfterwards(*window, [this](const std::function<bool()>& c) { return TickUntil(c); });
        // Stops at the first failing pull point, so one fault does not repeat across every
        // remaining point.
        if (HasFailure()) return;
    }
}

TEST_P(PulledUpgrade, ProtocolAEndsWithItsFailureInEitherPhase)
{
    const int total = Run(QStringLiteral("card-road-a"), QStringLiteral("1.3.0"), 0, false);
    ASSERT_GT(total, 20);
    for (int at : PullPoints(total)) {
        SCOPED_TRACE("pulled after report " + std::to_string(at) + " of " + std::to_string(total));
        // Protocol A's failure text is not checked. Only the absence of success is required for
        // pulls before the last report.
        Run(QStringLiteral("card-road-a"), QStringLiteral("1.3.0"), at, GetParam().replaced);
        if (at < total) {
            EXPECT_FALSE(Boxes().contains(QStringLiteral("Upgrade successful.")));
        }
        ExpectUsableAfterwards(*window, [this](const std::function<bool()>& c) { return TickUntil(c); });
        if (HasFailure()) return;
    }
}

// Instantiates the upgrade tests once for each of the three pull variants.
INSTANTIATE_TEST_SUITE_P(Adapters, PulledUpgrade, ::testing::ValuesIn(kVariants), VariantName);

// ---- the set-up -----------------------------------------------------------------

class PulledSetUp : public WindowFixture, public ::testing::WithParamInterface<PullVariant> {
protected:
    // The set-up runs against the shipped definition files.
    PulledSetUp() { UseShippedFiles(); }
};

// The adapter in use pulled at every point of its set-up (probes,
// identification, the reads, the probe loop): every tick talks to one
// adapter only, and the window ends connected to a device it identified.
TEST_P(PulledSetUp, EveryTickTalksToOneAdapter)
{
    // Starts at 0 so the first pass has no pull point, which it needs to measure `total`.
    int total = 0;
    // After the undisturbed pass (at 0), pulls follow each of the first six reports one by one,
    // then steps of a tenth of the total. For total 40 this gives 1..6, then 10, 14, ... 38.
    // During the first pass total is still 0, and `at == 0` keeps the loop running.
    for (int at = 0; at == 0 || at <= total; at += at < 6 ? 1 : std::max(1, total / 10)) {
        SCOPED_TRACE("pulled after report " + std::to_string(at) + " of " + std::to_string(total));
        window.reset();
        sim::Reset();
        sim::SetHotplugNotices(!GetParam().unnoticed);
        ASSERT_EQ(sim::PlugAdapter(QStringLiteral("esc-b")), 1);
        ASSERT_EQ(sim::PlugAdapter(QStringLiteral("esc-b")), 2);
        Activate();
        const SelfFiringPoll poll(*window);
        if (at > 0) sim::UnplugAdapterAfterWrites(1, at, GetParam().replaced ? QStringLiteral("esc-b") : QString());
        // At most 40 ticks, fewer once the window is connected and has read the parameters.
        for (int tick = 0; tick < 40 && !(window->m_connected && window->m_paramsRead); ++tick) {
            const size_t before = sim::WireLog().size();
            window->Timer1->Tick();
            // Collects the adapters that took host reports during this tick alone; more than one
            // means the tick switched devices mid-conversation.
            std::set<int> adapters;
            for (size_t i = before; i < sim::WireLog().size(); ++i)
                if (sim::WireLog()[i].direction == sim::Direction::HostToDevice) adapters.insert(sim::WireLog()[i].adapter);
            EXPECT_LE(adapters.size(), 1u) << "tick " << tick << " talked to two adapters";
            QCoreApplication::processEvents();
            // Advances the test clock 200 ms between ticks, as if the poll timer's interval had
            // passed.
            GetClock().Sleep(200);
        }
        EXPECT_EQ(poll.ReportsFromTicksInside(), 0) << "a tick talked inside another";
        if (at == 0) {
            ASSERT_TRUE(window->m_connected && window->m_paramsRead);
            // The undisturbed set-up's report count sets the range of pull points for the passes
            // that follow.
            total = ReportsTo(1);
            ASSERT_GT(total, 10);
            continue;
        }
        ExpectUsableAfterwards(*window, [this](const std::function<bool()>& c) { return TickUntil(c); });
        if (HasFailure()) return;
    }
}

// Instantiates the set-up test once for each of the three pull variants.
INSTANTIATE_TEST_SUITE_P(Adapters, PulledSetUp, ::testing::ValuesIn(kVariants), VariantName);

// ---- settings write and factory reset -------------------------------------------

class PulledWrite : public WindowFixture, public ::testing::WithParamInterface<PullVariant> {
protected:
    PulledWrite() { UseShippedFiles(); }

    // `button` is a member pointer, so one run serves both the write button and the factory-reset
    // button.
    int Run(QPushButton* TfrmInterface::*button, int pullAfter, bool replaced)
    {
        window.reset();
        sim::Reset();
        sim::SetHotplugNotices(!GetParam().unnoticed);
        EXPECT_EQ(sim::PlugAdapter(QStringLiteral("card-road-a")), 1);
        EXPECT_EQ(sim::PlugAdapter(QStringLiteral("card-road-a")), 2);
        // The second adapter's image is captured before connecting, so any later change to it can
        // be detected.
        sim::InspectAdapter(2);
        const QByteArray otherImage = sim::DeviceImage();
        sim::InspectAdapter(0);
        EXPECT_TRUE(ConnectDevice());
        Window().show();
        const SelfFiringPoll poll(*window);
        if (pullAfter > 0)
            sim::UnplugAdapterAfterWrites(1, pullAfter, replaced ? QStringLiteral("card-road-a") : QString());
        sim::ClearWireLog();
        // Clears the recorded texts, so the modal check only sees what this click showed.
        ui.shown.clear();
        QTest::mouseClick((*window).*button, Qt::LeftButton);
        EXPECT_EQ(poll.ReportsFromTicksInside(), 0) << "a tick talked inside the transfer";
        EXPECT_EQ(ReportsToOthers(1, sim::WireLog().size()), 0) << "a frame went to an adapter the write did not begin on";
        sim::InspectAdapter(2);
        EXPECT_EQ(sim::DeviceImage(), otherImage);
        sim::InspectAdapter(0);
        return ReportsTo(1);
    }
};

TEST_P(PulledWrite, WriteAndResetFailAndNothingReachesTheOtherAdapter)
{
    // btnUpdate writes the settings and btnDefault resets them; each is measured undisturbed
    // first, then pulled.
    for (QPushButton* TfrmInterface::*button : {&TfrmInterface::btnUpdate, &TfrmInterface::btnDefault}) {
        const int total = Run(button, 0, false);
        ASSERT_GT(total, 0);
        // Only four evenly spaced points between the fixed ones, since each point is a full
        // reconnect and transfer.
        for (int at : PullPoints(total, 4)) {
            SCOPED_TRACE(std::string(button == &TfrmInterface::btnUpdate ? "write" : "reset") + ", pulled after " +
                         std::to_string(at) + " of " + std::to_string(total));
            Run(button, at, GetParam().replaced);
            if (at < total) {
                // For a pull before the last report, the success text must not appear among the
                // modal messages.
                EXPECT_FALSE(ui.Texts(QStringLiteral("modal")).contains(QStringLiteral("setting_succ")));
            }
            ExpectUsableAfterwards(*window, [this](const std::function<bool()>& c) { return TickUntil(c); });
            if (HasFailure()) return;
        }
    }
}

// Instantiates the write and reset test once for each of the three pull variants.
INSTANTIATE_TEST_SUITE_P(Adapters, PulledWrite, ::testing::ValuesIn(kVariants), VariantName);

// ---- the card's file library -------------------------------------------------------

class PulledLibrary : public FileLibraryPage, public ::testing::WithParamInterface<PullVariant> {
protected:
    int Run(int pullAfter, bool replaced)
    {
        window.reset();
        sim::Reset();
        // The library of three files of different lengths is written to the host side before the
        // window starts.
        WriteLibrary(kConfig, {{QStringLiteral("alpha"), LibraryText(200, 'a')},
                               {QStringLiteral("beta"), LibraryText(60, 'b')},
                               {QStringLiteral("gamma"), LibraryText(130, 'c')}});
        sim::SetHotplugNotices(!GetParam().unnoticed);
        EXPECT_EQ(sim::PlugAdapter(QStringLiteral("card-library")), 1);
        // Called once after each plug, so both cards start with library version 1.0; the second
        // card's version is checked afterwards.
        sim::SetCardLibraryVersion("1.0");
        EXPECT_EQ(sim::PlugAdapter(QStringLiteral("card-library")), 2);
        sim::SetCardLibraryVersion("1.0");
        sim::InspectAdapter(1);
        Activate();
        // Switches the window to the program-card mode, whose page offers the library update once
        // connected.
        window->LCDProgramCard1->trigger();
        EXPECT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpdateFile->isEnabled(); }));
        const SelfFiringPoll poll(*window);
        if (pullAfter > 0)
            sim::UnplugAdapterAfterWrites(1, pullAfter, replaced ? QStringLiteral("card-library") : QString());
        ClickUpdate();
        EXPECT_EQ(poll.ReportsFromTicksInside(), 0) << "a tick talked inside the transfer";
        EXPECT_EQ(ReportsToOthers(1, sim::WireLog().size()), 0) << "a frame went to a card the transfer did not begin on";
        sim::InspectAdapter(2);
        // The card behind adapter 2 must have no files, its old version and nothing staged for a
        // new one.
        EXPECT_TRUE(sim::CardFiles().empty());
        EXPECT_EQ(sim::CardLibraryVersion(), "1.0");
        EXPECT_TRUE(sim::StagedCardLibraryVersion().isEmpty());
        sim::InspectAdapter(1);
        return ReportsTo(1);
    }
};

TEST_P(PulledLibrary, TransferFailsAndTheOtherCardKeepsItsLibrary)
{
    const int total = Run(0, false);
    ASSERT_GT(total, 8);
    // The undisturbed transfer must report success, or later failures would prove nothing.
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
    for (int at : PullPoints(total)) {
        SCOPED_TRACE("pulled after report " + std::to_string(at) + " of " + std::to_string(total));
        Run(at, GetParam().replaced);
        if (at < total) {
            EXPECT_FALSE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
            EXPECT_TRUE(Contains(Boxes(), QStringLiteral("Upgrade failed("))) << Boxes().join('|').toStdString();
        }
        ExpectUsableAfterwards(*window, [this](const std::function<bool()>& c) { return TickUntil(c); });
        if (HasFailure()) return;
    }
}

// Instantiates the library test once for each of the three pull variants.
INSTANTIATE_TEST_SUITE_P(Adapters, PulledLibrary, ::testing::ValuesIn(kVariants), VariantName);

// ---- the multi-channel upgrade -------------------------------------------------------

class PulledChannels : public AdapterWindow, public ::testing::WithParamInterface<PullVariant> {
protected:
    int Run(int pullAfter, bool replaced)
    {
        window.reset();
        sim::Reset();
        sim::SetHotplugNotices(!GetParam().unnoticed);
        EXPECT_EQ(sim::PlugAdapter(QStringLiteral("link-8ch")), 1);
        EXPECT_EQ(sim::PlugAdapter(QStringLiteral("link-8ch")), 2);
        sim::InspectAdapter(1);
        Window().show();
        // The channel page needs a shown, exposed window before the clicks land.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Activate();
        ReadyForChannelUpgrade({2, 5, 7}, {5, 7}, QStringLiteral("2.0.3"));   // channel 2 alone
        if (HasFatalFailure()) return 0;
        if (pullAfter > 0) sim::UnplugAdapterAfterWrites(1, pullAfter, replaced ? QStringLiteral("link-8ch") : QString());
        sim::ClearWireLog();
        // Clears the message memo, so the lines read after the click belong to this upgrade alone.
        window->vgmMessage->clear();
        Click(window->btnUpgrade2);
        EXPECT_EQ(ReportsToOthers(1, sim::WireLog().size()), 0) << "a frame went to an adapter the upgrade did not begin on";
        sim::InspectAdapter(2);
        // All eight channels behind adapter 2 must show no driver, firmware or image programmed.
        for (int n = 1; n <= 8; ++n) {
            const sim::ProgrammedFlash flash = sim::ChannelProgrammed(n);
            EXPECT_TRUE(flash.driver.isEmpty() && flash.firmware.isEmpty() && flash.image.isEmpty()) << "channel " << n;
        }
        sim::InspectAdapter(1);
        return ReportsTo(1);
    }
};

TEST_P(PulledChannels, UpgradeEndsAndTheOtherAdapterIsLeftAlone)
{
    const int total = Run(0, false);
    ASSERT_GT(total, 20);
    for (int at : PullPoints(total, 6)) {
        SCOPED_TRACE("pulled after report " + std::to_string(at) + " of " + std::to_string(total));
        Run(at, GetParam().replaced);
        const QStringList lines = AdapterMemoLines(*window);
        // The last few reports may come after a channel already finished, so success lines are
        // only ruled out for pulls up to four reports before the end.
        if (at < total - 4) {
            for (const QString& line : lines) EXPECT_FALSE(line.endsWith(QLatin1String("Upgrade successful."))) << line.toStdString();
        }
        // This window is waited on by pumping events rather than by poll ticks.
        ExpectUsableAfterwards(*window, [this](const std::function<bool()>& c) { return PumpUntil(c); });
        if (HasFailure()) return;
    }
}

// Instantiates the channel upgrade test once for each of the three pull variants.
INSTANTIATE_TEST_SUITE_P(Adapters, PulledChannels, ::testing::ValuesIn(kVariants), VariantName);

// ---- the receiver tool -------------------------------------------------------------

class PulledReceiverTool : public AdapterWindow, public ::testing::WithParamInterface<PullVariant> {
protected:
    // Both adapters in parameter mode is not needed: the tool talks to the
    // first, set up as the link adapter in parameter mode.
    void Ready()
    {
        window.reset();
        sim::Reset();
        sim::SetHotplugNotices(!GetParam().unnoticed);
        ASSERT_EQ(sim::PlugAdapter(QStringLiteral("link-8ch")), 1);
        ASSERT_EQ(sim::PlugAdapter(QStringLiteral("link-8ch")), 2);
        Window().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Activate();
        // Connects through the TRAVOBUS5 Device-menu choice.
        ASSERT_TRUE(ChooseAndConnect(window->TRAVOBUS5, "TRAVOBUS"));
        // Opens the receiver tool's page and picks channel 3, whose registers are compared on the
        // other adapter.
        Click(window->ListBoxItem[11]);
        Click(window->rbChannel[3]);
    }
};

// Read and Write with the adapter pulled after each of their reports: the
// exchange ends with its failure, and the receiver behind the other adapter
// keeps its registers.
TEST_P(PulledReceiverTool, ReadAndWriteEndOnTheAdapterTheyBeganWith)
{
    // The read runs first; the write is the second pass.
    for (const bool write : {false, true}) {
        int total = 0;
        QString success;   // what the undisturbed exchange tells
        // Every report is a pull point here, from 1 up to the undisturbed total measured at 0.
        for (int at = 0; at == 0 || at <= total; ++at) {
            SCOPED_TRACE(std::string(write ? "write" : "read") + ", pulled after report " + std::to_string(at));
            Ready();
            if (HasFatalFailure()) return;
            TfrmInterface& w = *window;
            if (write) {
                // Write only becomes available after a read, and ticking the green box gives the
                // write a changed value to send.
                Click(w.btnRead);
                ASSERT_TRUE(w.btnWrite->isEnabled());
                Click(w.cbGreen);
            }
            sim::InspectAdapter(2);
            // Receiver 3's registers on adapter 2 are recorded before the exchange, so any write
            // that leaks there shows up.
            const std::vector<uint16_t> other = sim::ReceiverRegisters(3);
            sim::InspectAdapter(1);
            if (at > 0)
                sim::UnplugAdapterAfterWrites(1, at, GetParam().replaced ? QStringLiteral("link-8ch") : QString());
            sim::ClearWireLog();
            Click(write ? w.btnWrite : w.btnRead);
            EXPECT_EQ(ReportsToOthers(1, sim::WireLog().size()), 0) << "a frame went to an adapter the tool did not begin on";
            sim::InspectAdapter(2);
            EXPECT_EQ(sim::ReceiverRegisters(3), other);
            sim::InspectAdapter(1);
            // Only the first line of the message is compared, because the undisturbed run's first
            // line is what tells success.
            const QString first = w.sMessage->toPlainText().section(u'\n', 0, 0);
            if (at == 0) {
                total = ReportsTo(1);
                ASSERT_GT(total, 0);
                // Kept so that later pulled runs can show they did not report the same success.
                success = first;
                continue;
            }
            if (at < total) {
                EXPECT_NE(first, success) << "success told";
            }
            QCoreApplication::processEvents();
            // The tool must have left its conversation and given the window back to the user.
            EXPECT_FALSE(w.InConversation());
            EXPECT_TRUE(w.centralWidget()->isEnabled());
            if (HasFailure()) return;
        }
    }
}

// Instantiates the receiver-tool test once for each of the three pull variants.
INSTANTIATE_TEST_SUITE_P(Adapters, PulledReceiverTool, ::testing::ValuesIn(kVariants), VariantName);
