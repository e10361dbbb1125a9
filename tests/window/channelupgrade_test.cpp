// The link adapter page's upgrade through the real window: the channel scan
// checks the channels with a controller, a click on btnUpgrade2 selects each
// checked one, judges its controller by that controller's own firmware and
// programs it; the simulated controllers' flash and the wire of each channel
// show what reached which controller.

#include "adapterfixture.h"

#include "shell/frmprogress.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"
#include "support/firmware_fixture.h"
#include "support/sample_resources.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// Frames that carry an image: protocol-A driver, firmware and checksum
// packets on the controller's pair, and the bootloader's writes.
bool IsProgrammingFrame(const QByteArray& f)
{
    if (f.size() < 8) return false;
    const auto b = [&](int i) { return static_cast<uint8_t>(f.at(i)); };
    if (b(0) == 0xA9 && (b(1) == 12 || b(1) == 4 || b(1) == 33)) return true;
    if (b(1) != 0x66) return false;
    const uint16_t reg = static_cast<uint16_t>((b(4) << 8) | b(5));
    return b(3) == 0x41 || b(3) == 0x42 || (b(3) == 0x06 && reg == 0x2AF8) || (b(3) == 0x10 && reg == 0x2AF9);
}

// What the program sent while the adapter routed to `channel`.
std::vector<QByteArray> SentOnChannel(int channel)
{
    std::vector<QByteArray> out;
    for (const sim::WireReport& r : sim::WireLog())
        if (r.direction == sim::Direction::HostToDevice && r.channel == channel) out.push_back(r.report.mid(1));
    return out;
}

int ProgrammingFrames(int channel)
{
    int n = 0;
    for (const QByteArray& f : SentOnChannel(channel)) n += IsProgrammingFrame(f);
    return n;
}

QByteArray SelectionFrame(int channel)
{
    QByteArray f = QByteArray::fromHex("A812000000");
    f[4] = static_cast<char>(channel);
    return f;
}

class ChannelUpgrade : public AdapterWindow {
protected:
    // The adapter in UART mode, its page shown, a scan that found `found`
    // stopped (the handshake then identifies the controller on the first of
    // them) and `version` picked in the page's list.
    void ReadyToUpgrade(const std::vector<int>& found, const QString& version, QAction* mode = nullptr)
    {
        ReadyForChannelUpgrade(found, {}, version, mode);
    }

    std::vector<int> CheckedChannels() const { return ::CheckedChannels(*window); }

    QString Caption(int channel) const { return window->cbChannel[size_t(channel)]->text(); }
    // How often `frame` went out after the first programming frame of `channel`.
    int SentCountSince(int channel, const QByteArray& frame) const
    {
        int n = 0;
        bool after = false;
        for (const sim::WireReport& r : sim::WireLog()) {
            if (r.direction != sim::Direction::HostToDevice) continue;
            const QByteArray f = r.report.mid(1);
            after = after || (r.channel == channel && IsProgrammingFrame(f));
            n += after && f.startsWith(frame);
        }
        return n;
    }

    QStringList MemoLines() const { return AdapterMemoLines(*window); }

    void ExpectProgrammed(int channel, const QByteArray& version)
    {
        const FirmwareParts parts = FixtureFirmwareParts(version, SampleDriverSize, SampleFirmwareSize);
        const sim::ProgrammedFlash flash = sim::ChannelProgrammed(channel);
        EXPECT_EQ(flash.driver, parts.driver) << "channel " << channel;
        EXPECT_EQ(flash.firmware, parts.firmware) << "channel " << channel;
    }

    void ExpectUntouched(int channel)
    {
        const sim::ProgrammedFlash flash = sim::ChannelProgrammed(channel);
        EXPECT_TRUE(flash.driver.isEmpty() && flash.firmware.isEmpty() && flash.image.isEmpty()) << "channel " << channel;
        EXPECT_EQ(ProgrammingFrames(channel), 0) << "channel " << channel;
    }

    // After the upgrade the adapter is released: its own pair, the timer
    // polling again, the window taking input.
    void ExpectReleased()
    {
        EXPECT_EQ(window->m_frameHeader, 0xA8);
        EXPECT_FALSE(window->m_hSending);
        EXPECT_EQ(window->m_upgradeIndex, 0);
        EXPECT_TRUE(window->Timer1->Enabled());
        EXPECT_TRUE(window->centralWidget()->isEnabled());
    }
};

// Channels 2 and 8 hold the same controller, 5 never answers its selection
// and 7 holds another model than the one identified: 2 and 8 are
// programmed, 5 is given up uncounted, 7 fails before anything is
// programmed and counts as a failure, and does not spoil channel 8.
TEST_F(ChannelUpgrade, GoodChannelsAreProgrammedAndTheOthersLeftAlone)
{
    const struct {
        bool chinese;
        QString success;
        QString miss;
        QString failure;
        QString summary;
    } languages[] = {
        {false, QStringLiteral("Upgrade successful."), QStringLiteral("the channel did not answer its selection"),
         QStringLiteral("Upgrade failed(ESC Error.)"),
         QStringLiteral("Update the firmware successfully 2channels, Update the firmware failed 1channels")},
        {true, QString::fromUtf8("升级成功。"), QString::fromUtf8("通道选择没有应答"),
         QString::fromUtf8("升级失败(ESC Error.)"), QString::fromUtf8("2个通道更新固件完成，1个通道更新固件失败")},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.chinese ? "Chinese" : "English");
        sim::Reset();
        window.reset();
        ui.shown.clear();
        if (l.chinese) {
            QByteArray text = ReadFileBytes(m_folder.file(QStringLiteral("lang.ini")));
            text.replace("lang=0", "lang=1");
            WriteSideFile(QStringLiteral("lang.ini"), text);
        }
        Start();
        ASSERT_EQ(window->IsChinese(), l.chinese);
        ASSERT_TRUE(sim::CopyChannelController(2, 8));
        ASSERT_TRUE(sim::SetChannelSilent(5));
        ReadyToUpgrade({2, 5, 7, 8}, QStringLiteral("2.0.3"));

        sim::ClearWireLog();
        window->vgmMessage->clear();
        Click(window->btnUpgrade2);

        ExpectProgrammed(2, "2.0.3");
        ExpectProgrammed(8, "2.0.3");
        ExpectUntouched(5);
        ExpectUntouched(7);
        EXPECT_TRUE(SentOnChannel(5).empty()) << "the adapter never routed to the silent channel";
        EXPECT_EQ(SentCount(SelectionFrame(5)), 6);
        // Each answered selection is confirmed by a second one.
        for (int n : {2, 7, 8}) EXPECT_EQ(SentCount(SelectionFrame(n)), 2) << "channel " << n;

        const QStringList lines = MemoLines();
        QStringList outcomes;
        for (const QString& line : lines)
            if (!line.contains(QLatin1String("(Version 2.0.3)..."))) outcomes << line;
        EXPECT_EQ(outcomes, (QStringList{Caption(2) + QStringLiteral(": ") + l.success,
                                          Caption(5) + QStringLiteral(": ") + l.miss,
                                          Caption(7) + QStringLiteral(": ") + l.failure,
                                          Caption(8) + QStringLiteral(": ") + l.success, l.summary}))
            << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(ui.shown.empty()) << "no box and no question";
        ExpectReleased();
        // The window still stands for the controller it identified.
        EXPECT_EQ(window->m_escInfo.model, "MARINE_ESC");
    }
}

// Each channel is judged by its own controller's firmware: a later channel
// whose firmware has no way to the pick is refused although the channel
// before it could take it; when no channel was updated the summary says so.
TEST_F(ChannelUpgrade, EachChannelIsJudgedByItsOwnFirmware)
{
    const struct {
        const char* name;
        std::vector<int> unchecked;
        std::vector<int> programmed;
        std::vector<int> untouched;
        QString summary;
    } cases[] = {
        {"forbidden path after an upgradable channel", {5, 7}, {2}, {4},
         QStringLiteral("Update the firmware successfully 1channels, Update the firmware failed 1channels")},
        {"no channel updated", {2, 5, 7}, {}, {4}, QStringLiteral("No update any channel")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        window.reset();
        ui.shown.clear();
        Start();
        // Channel 4 holds the controller of channel 2 with firmware of the newer batch.
        ASSERT_TRUE(sim::CopyChannelController(2, 4));
        ASSERT_TRUE(sim::SetChannelFirmware(4, "2.2.0"));
        ReadyToUpgrade({2, 4, 5, 7}, QStringLiteral("2.0.3"));
        for (int n : c.unchecked) Click(window->cbChannel[size_t(n)]);

        sim::ClearWireLog();
        window->vgmMessage->clear();
        Click(window->btnUpgrade2);

        for (int n : c.programmed) ExpectProgrammed(n, "2.0.3");
        for (int n : c.untouched) ExpectUntouched(n);
        for (int n : c.unchecked) EXPECT_EQ(SentCount(SelectionFrame(n)), 0) << "channel " << n;
        const QString refusal =
            Caption(4) + QStringLiteral(": The current version (2.2.0) can not be updated to the version (2.0.3)!");
        EXPECT_EQ(ui.Texts(QStringLiteral("modal")), QStringList{refusal});
        const QStringList lines = MemoLines();
        EXPECT_TRUE(lines.contains(refusal)) << lines.join(QLatin1Char('|')).toStdString();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.back(), c.summary);
        ExpectReleased();
    }
}

// The adapter pulled while the first channel is being programmed: that
// channel fails, the channel after it is not tried, and the window is given
// back with the poll timer running.
TEST_F(ChannelUpgrade, RemovalDuringTheUpgradeEndsItCleanly)
{
    Start();
    ASSERT_TRUE(sim::CopyChannelController(2, 8));
    ReadyToUpgrade({2, 5, 7, 8}, QStringLiteral("2.0.3"));
    for (int n : {5, 7}) Click(window->cbChannel[size_t(n)]);

    sim::ClearWireLog();
    window->vgmMessage->clear();
    bool pulled = false;
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (pulled || ProgrammingFrames(2) < 3) return;
        pulled = true;
        sim::Unplug();
        window->OnDeviceNotice(false);
    });
    user.start();
    Click(window->btnUpgrade2);
    user.stop();
    // The removal is handled once the upgrade has returned.
    QCoreApplication::processEvents();

    ASSERT_TRUE(pulled);
    EXPECT_EQ(SentOnChannel(8).size(), 0u);
    const QStringList lines = MemoLines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), QStringLiteral("No update any channel"));
    // The removal unchecks the channel boxes, so channel 8 is not tried.
    EXPECT_TRUE(CheckedChannels().empty());
    bool failed = false;
    for (const QString& line : lines) {
        failed = failed || line.startsWith(Caption(2) + QStringLiteral(": Upgrade failed("));
        EXPECT_FALSE(line.startsWith(Caption(8))) << line.toStdString();
    }
    EXPECT_TRUE(failed) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(window->m_upgrading);
    EXPECT_TRUE(window->m_escInfo.model.isEmpty()) << "the removal cleared the device texts";
    // Released, and with no adapter left the timer rests as it does when idle.
    EXPECT_EQ(window->m_frameHeader, 0xA8);
    EXPECT_FALSE(window->m_hSending);
    EXPECT_EQ(window->m_upgradeIndex, 0);
    EXPECT_FALSE(window->Timer1->Enabled());
    EXPECT_TRUE(window->centralWidget()->isEnabled());

    // Plugged in again, the adapter is found and identified once more.
    sim::Plug(QStringLiteral("link-8ch"));
    window->OnDeviceNotice(true);
    EXPECT_TRUE(PumpUntil([&] { return window->m_connected && !window->m_connecting; }));
}

// Through CAN to the controllers the adapter takes the selection on the CAN
// pair and the controller is probed twenty times before it is judged.
TEST_F(ChannelUpgrade, CanToEscSelectsOnTheCanPairAndProbesFirst)
{
    Start();
    ReadyToUpgrade({2, 5, 7}, QStringLiteral("2.0.3"), window->TRAVOBUS4);
    for (int n : {5, 7}) Click(window->cbChannel[size_t(n)]);

    sim::ClearWireLog();
    Click(window->btnUpgrade2);

    ExpectProgrammed(2, "2.0.3");
    const std::vector<QByteArray> sent = Sent();
    const QByteArray selectCan2 = QByteArray::fromHex("B612000002 3635 6B");
    // The selection and its confirmation, then the probes.
    const auto first = std::find(sent.begin(), sent.end(), selectCan2);
    ASSERT_NE(first, sent.end());
    const auto at = std::find(first + 1, sent.end(), selectCan2);
    ASSERT_NE(at, sent.end());
    ASSERT_GE(sent.end() - at, 21);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(at[i], QByteArray::fromHex("A900FF9A")) << "probe " << i;
    EXPECT_EQ(SentCount(QByteArray::fromHex("A81200")), 0) << "nothing on the UART pair";
    EXPECT_EQ(MemoLines().back(),
              QStringLiteral("Update the firmware successfully 1channels, Update the firmware failed 0channels"));
    ExpectReleased();
}

// The window closed while the controller behind the CAN link is probed
// before its judgement, and again between two channels: neither close is
// taken, the memo says why, every channel is programmed as if nothing had
// happened, and once the upgrade is over the window closes.
TEST_F(ChannelUpgrade, WindowStaysOpenForTheWholeUpgradeAndSaysWhy)
{
    Start();
    ASSERT_TRUE(sim::CopyChannelController(2, 8));
    ReadyToUpgrade({2, 5, 7, 8}, QStringLiteral("2.0.3"), window->TRAVOBUS4);
    for (int n : {5, 7}) Click(window->cbChannel[size_t(n)]);

    const QByteArray selectCan2 = QByteArray::fromHex("B612000002 3635 6B");
    const QByteArray selectCan8 = QByteArray::fromHex("B612000008");
    const QByteArray probeEsc = QByteArray::fromHex("A900FF9A");
    // Probes sent since channel 2 was selected.
    auto probesAfterSelection = [&] {
        const auto sent = Sent();
        const auto at = std::find(sent.begin(), sent.end(), selectCan2);
        return at == sent.end() ? 0 : int(std::count(at, sent.end(), probeEsc));
    };
    const QString success = Caption(2) + QStringLiteral(": Upgrade successful.");
    struct Attempt {
        const char* when;
        std::function<bool()> now;
        bool tried = false;
        bool closed = true;
    } attempts[] = {
        {"during the CAN probes",
         [&] { return probesAfterSelection() >= 5 && probesAfterSelection() < 20 && ProgrammingFrames(2) == 0; }},
        {"between the channels",
         [&] { return MemoLines().contains(success) && SentCount(selectCan8) == 0; }},
    };

    sim::ClearWireLog();
    window->vgmMessage->clear();
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (Attempt& a : attempts) {
            if (a.tried || !a.now()) continue;
            a.tried = true;
            a.closed = window->close();
        }
    });
    user.start();
    Click(window->btnUpgrade2);
    user.stop();

    const QString why = QStringLiteral("An upgrade is running: the window can be closed once it has ended.");
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.when);
        EXPECT_TRUE(a.tried);
        EXPECT_FALSE(a.closed);
    }
    EXPECT_TRUE(window->isVisible());
    ExpectProgrammed(2, "2.0.3");
    ExpectProgrammed(8, "2.0.3");
    const QStringList lines = MemoLines();
    EXPECT_EQ(lines.count(why), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lines.back(),
              QStringLiteral("Update the firmware successfully 2channels, Update the firmware failed 0channels"));
    EXPECT_TRUE(ui.shown.empty()) << "no box in the middle of the upgrade";
    ExpectReleased();

    // The upgrade is over: the window closes as it always does.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

// The firmware page's upgrade holds the window in the same way, and its
// memo says why.
TEST_F(ChannelUpgrade, FirmwarePageUpgradeTellsWhyTheWindowStays)
{
    Start(QStringLiteral("card-road-a"));
    ASSERT_TRUE(PumpUntil([&] { return window->m_connected && !window->m_connecting && window->btnUpgrade->isEnabled(); }));
    Click(window->ListBoxItem[8]);
    window->cbFirmware->setCurrentIndex(window->cbFirmware->findText(QStringLiteral("1.3.0")));
    ASSERT_GE(window->cbFirmware->currentIndex(), 0);
    bool tried = false;
    bool closed = true;
    QTimer user;
    user.setInterval(0);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (tried || !window->m_progressForm) return;
        tried = true;
        closed = window->close();
    });
    user.start();
    Click(window->btnUpgrade);
    user.stop();
    ASSERT_TRUE(tried);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->eMessage->toPlainText().contains(
        QStringLiteral("An upgrade is running: the window can be closed once it has ended.")));
    const FirmwareParts parts = FixtureFirmwareParts("1.3.0", SampleDriverSize, SampleFirmwareSize);
    EXPECT_EQ(sim::Programmed().firmware, parts.firmware);
    EXPECT_TRUE(window->close());
}

// Another USB device plugged or pulled in the middle of a CAN->ESC upgrade
// (between the channels, or while the adapter is spoken to on the CAN
// pair): the upgrade goes on undisturbed on every channel, and a plug-in is
// taken up once it is over.
TEST_F(ChannelUpgrade, OtherDevicesComingAndGoingLeaveTheUpgradeAlone)
{
    const QByteArray probeCan = QByteArray::fromHex("B600FF6B");
    const struct {
        const char* name;
        bool plugged;   // the other device is there at the start, and pulled; else plugged
        std::function<bool()> now;
    } cases[] = {
        {"pulled while the adapter is probed on the CAN pair", true,
         [&] { return SentCountSince(2, probeCan) > 0; }},
        {"plugged between the channels", false,
         [this] { return MemoLines().contains(Caption(2) + QStringLiteral(": Upgrade successful.")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        window.reset();
        if (c.plugged) sim::PlugUnrelatedDevice();
        Start();
        sim::SetHotplugNotices(true);
        ASSERT_TRUE(sim::CopyChannelController(2, 8));
        ReadyToUpgrade({2, 5, 7, 8}, QStringLiteral("2.0.3"), window->TRAVOBUS4);
        for (int n : {5, 7}) Click(window->cbChannel[size_t(n)]);

        sim::ClearWireLog();
        window->vgmMessage->clear();
        bool done = false;
        QTimer user;
        user.setInterval(0);
        QObject::connect(&user, &QTimer::timeout, [&] {
            if (done || !c.now()) return;
            done = true;
            if (c.plugged)
                sim::UnplugUnrelatedDevice();
            else
                sim::PlugUnrelatedDevice();
        });
        user.start();
        Click(window->btnUpgrade2);
        user.stop();

        ASSERT_TRUE(done);
        ExpectProgrammed(2, "2.0.3");
        ExpectProgrammed(8, "2.0.3");
        EXPECT_EQ(MemoLines().back(),
                  QStringLiteral("Update the firmware successfully 2channels, Update the firmware failed 0channels"))
            << MemoLines().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(window->IsDeviceOpen());
        ExpectReleased();
        // Once it is over, the polling (after a plug-in: the arrival's new
        // start) takes the adapter up again.
        EXPECT_TRUE(PumpUntil([&] { return window->m_connected && !window->m_connecting; }));
    }
}

} // namespace
