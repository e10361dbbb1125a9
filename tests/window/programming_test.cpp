// Firmware programming through the real window against the simulated
// controllers: the bootloader of a protocol-B controller, the driver and
// firmware packets of protocol A (with and without the checksum packet), the
// refusals that send nothing, faults on the way and the logs afterwards.

#include "programmingfixture.h"

#include "devlink/clock.h"
#include "shell/inifile.h"
#include "shell/logger.h"
#include "support/devicedb_fixture.h"
#include "upgrade/devicedatabase.h"
#include "upgrade/firmwarecontainer.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

QStringList g_debugLines;
void CollectDebug(const QString& line) { g_debugLines << line; }

class Programming : public FirmwareWindow {
protected:
    Programming()
    {
        g_debugLines.clear();
        SetDebugOutputSink(&CollectDebug);
    }
    ~Programming() override { SetDebugOutputSink(nullptr); }
};

TEST_F(Programming, ProtocolBControllerTakesTheImageAndReportsTheNewVersion)
{
    Connect(QStringLiteral("esc-b"));
    Upgrade(QStringLiteral("5.2.0"));

    const sim::ProgrammedFlash flash = sim::Programmed();
    EXPECT_EQ(flash.image, SampleImage("5.2.0"));
    EXPECT_FALSE(flash.inBootloader);
    EXPECT_EQ(progressMaximum, SampleDriverSize + SampleFirmwareSize);
    EXPECT_EQ(progressValue, progressMaximum);
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
    EXPECT_TRUE(window->eMessage->toPlainText().contains(QStringLiteral("(Version 5.2.0)...")));
    // Three blocks (1024, 1024, 256 bytes), each ended once, then the tail.
    int ends = 0, tails = 0;
    for (const QByteArray& f : Sent()) {
        ends += IsBlockEnd(f);
        tails += IsTail(f);
    }
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(tails, 1);
    EXPECT_FALSE(window->m_upgrading);
    EXPECT_FALSE(window->m_hSending);
    EXPECT_TRUE(window->m_progressForm.isNull());

    ASSERT_TRUE(TickUntil([this] { return window->eFirmware->text() == QLatin1String("5.2.0"); }));
}

TEST_F(Programming, ProtocolAControllerTakesDriverAndFirmware)
{
    for (const bool doubleHardware : {false, true}) {
        SCOPED_TRACE(doubleHardware ? "double hardware" : "single hardware");
        sim::Reset();
        window.reset();
        WriteDoubleIni(m_folder.path(), doubleHardware ? QStringList{QStringLiteral("DROVANETH_456_V1")} : QStringList{});
        Connect(QStringLiteral("card-road-a"));
        Upgrade(QStringLiteral("1.3.0"));

        const FirmwareParts parts = FixtureFirmwareParts("1.3.0", SampleDriverSize, SampleFirmwareSize);
        const sim::ProgrammedFlash flash = sim::Programmed();
        EXPECT_EQ(flash.driver, parts.driver);
        EXPECT_EQ(flash.firmware, parts.firmware);
        EXPECT_EQ(PacketsOf(33), doubleHardware ? 1 : 0);
        EXPECT_EQ(progressValue, SampleDriverSize + SampleFirmwareSize);
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
        ASSERT_TRUE(TickUntil([this] { return window->eFirmware->text() == QLatin1String("1.3.0"); }));
    }
}

TEST_F(Programming, ChecksumPacketFailuresOnDoubleHardware)
{
    const struct {
        const char* name;
        std::function<void()> inject;
        const char* text;
    } cases[] = {
        {"not written", [] { sim::FailWrites(1); }, "Upgrade failed(CRC Write Error.)"},
        {"not acknowledged", [] { sim::InjectFault({sim::FaultKind::Silence, 1}); }, "Upgrade failed(CRC Read Error.)"},
    };
    WriteDoubleIni(m_folder.path(), {QStringLiteral("DROVANETH_456_V1")});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        window.reset();
        Connect(QStringLiteral("card-road-a"));
        // Once the firmware's last packet is out and acknowledged, the next
        // write is the checksum packet.
        bool injected = false;
        duringProgramming = [&] {
            if (injected) return;
            const std::vector<QByteArray> sent = Sent();
            if (!sent.empty() && static_cast<uint8_t>(sent.back().at(1)) == 4 && sent.back().at(2) < 16 &&
                !sim::WireLog().empty() && sim::WireLog().back().direction == sim::Direction::DeviceToHost) {
                c.inject();
                injected = true;
            }
        };
        Upgrade(QStringLiteral("1.3.0"));
        EXPECT_TRUE(injected);
        EXPECT_TRUE(Boxes().contains(QString::fromLatin1(c.text))) << Boxes().join('|').toStdString();
        EXPECT_EQ(sim::Programmed().firmware, FixtureFirmwareParts("1.3.0", SampleDriverSize, SampleFirmwareSize).firmware);
    }
}

TEST_F(Programming, MaskedFamilyGetsTheImageXoredWithItsIdentity)
{
    Connect(QStringLiteral("card-masked-a"));
    Upgrade(QStringLiteral("3.1.0"));

    FirmwareParts parts = FixtureFirmwareParts("3.1.0", SampleDriverSize, SampleFirmwareSize);
    std::array<uint8_t, 16> id{};
    const QByteArray identity("CV3-ID-7E5A1C90");
    std::copy(identity.begin(), identity.end(), id.begin());
    const firmware::IdMask mask = firmware::MakeIdMask(id);
    const sim::ProgrammedFlash flash = sim::Programmed();
    EXPECT_NE(flash.driver, parts.driver);
    firmware::ApplyIdMask(parts.driver, mask);
    firmware::ApplyIdMask(parts.firmware, mask);
    EXPECT_EQ(flash.driver, parts.driver);
    EXPECT_EQ(flash.firmware, parts.firmware);
    ASSERT_TRUE(TickUntil([this] { return window->eFirmware->text() == QLatin1String("3.1.0"); }));
}

// What the text tells the user after a transfer that left the controller in
// its bootloader.
const char* const PowerCycleAdvice = " The ESC may still be in its bootloader: power it off and on, then upgrade again.";

TEST_F(Programming, BootloaderFailuresEndWithTheirTextAndNothingMore)
{
    const struct {
        const char* name;
        int block;
        int attempt;
        uint8_t status;
        const char* text;
        int enters;        // enter frames sent: one for each pass of the image
        int ends;          // block ends sent for that block
        bool powerCycle;   // the controller is switched off and on afterwards
    } cases[] = {
        // The controller asks to be restarted: the image does not start again.
        {"flash write failed", 1, 1, 0x0B, "Upgrade failed(Program Error. Please restart the ESC.)", 1, 1, false},
        // Three passes of the image, each giving the block up after 20 ends.
        {"CRC error every time", 0, 0, 0x0C, "Upgrade failed(Program Error.)", 3, 60, false},
        {"length error every time", 2, 0, 0x0D, "Upgrade failed(Program Error.)", 3, 60, true},
        {"number error every time", 1, 0, 0x0E, "Upgrade failed(Program Error.)", 3, 60, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        window.reset();
        Connect(QStringLiteral("esc-b"));
        sim::SetBootEndStatus(c.block, c.attempt, c.status);
        Upgrade(QStringLiteral("5.1.0"));

        EXPECT_EQ(Boxes(), QStringList{QString::fromLatin1(c.text) + QString::fromLatin1(PowerCycleAdvice)});
        const std::vector<QByteArray> sent = Sent();
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(IsBlockEnd(sent.back())) << sent.back().toHex().constData();
        int ends = 0;
        int enters = 0;
        for (const QByteArray& f : sent) {
            ends += IsBlockEnd(f) && static_cast<uint8_t>(f.at(5)) == c.block;
            enters += IsEnter(f);
            EXPECT_FALSE(IsTail(f));
        }
        EXPECT_EQ(ends, c.ends);
        EXPECT_EQ(enters, c.enters);
        EXPECT_TRUE(sim::Programmed().inBootloader);
        EXPECT_TRUE(sim::Programmed().image.isEmpty());
        EXPECT_FALSE(window->m_upgrading);
        EXPECT_TRUE(window->m_progressForm.isNull());
        if (!c.powerCycle) continue;

        // As the text says: once the controller is switched off and on, it
        // runs its old firmware and takes the upgrade.
        Tick(3);
        EXPECT_FALSE(window->m_connected);
        sim::ClearFaults();
        sim::PowerCycle();
        ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpgrade->isEnabled(); }));
        EXPECT_EQ(window->eFirmware->text(), QStringLiteral("5.0.2"));
        Upgrade(QStringLiteral("5.1.0"));
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Upgrade successful.")});
        EXPECT_EQ(sim::Programmed().image, SampleImage("5.1.0"));
    }
}

TEST_F(Programming, AdviceAfterABootloaderFailureInChinese)
{
    QByteArray text = ReadFileBytes(m_folder.file(QStringLiteral("lang.ini")));
    text.replace("lang=0", "lang=1");
    WriteSideFile(QStringLiteral("lang.ini"), text);
    Connect(QStringLiteral("esc-b"));
    ASSERT_TRUE(window->IsChinese());
    sim::SetBootEndStatus(1, 1, 0x0B);
    Upgrade(QStringLiteral("5.1.0"));
    EXPECT_EQ(Boxes(), QStringList{QString::fromUtf8("升级失败(Program Error. Please restart the ESC.) "
                                                     "电调可能仍停留在升级模式：请将电调断电后重新上电，然后再次升级。")});
}

bool IsBlockStatus(const QByteArray& p, int block)
{
    return p.size() >= 12 && static_cast<uint8_t>(p.at(0)) == 0x66 && static_cast<uint8_t>(p.at(3)) == 0x41 &&
           p.at(9) != 0 && static_cast<uint8_t>(p.at(5)) == block;
}

// Block 1's status never comes, twenty times over: the controller still
// answers in its bootloader, so the image starts again from its first block
// and the second pass goes through.
TEST_F(Programming, FailedTransferStartsTheImageAgainWhileTheBootloaderAnswers)
{
    Connect(QStringLiteral("esc-b"));
    sim::InjectFault({sim::FaultKind::Silence, 20}, [](const QByteArray& p) { return IsBlockStatus(p, 1); });
    std::vector<int> shown;
    duringProgramming = [&] {
        if (TfrmProgress* p = window->m_progressForm)
            if (shown.empty() || shown.back() != p->ProgressBar1->value()) shown.push_back(p->ProgressBar1->value());
    };
    Upgrade(QStringLiteral("5.1.0"));

    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Upgrade successful.")});
    EXPECT_EQ(sim::Programmed().image, SampleImage("5.1.0"));
    EXPECT_FALSE(sim::Programmed().inBootloader);
    int enters = 0, firstBlockStarts = 0, tails = 0;
    for (const QByteArray& f : Sent()) {
        enters += IsEnter(f);
        firstBlockStarts += f.size() >= 12 && static_cast<uint8_t>(f.at(3)) == 0x41 && f.at(5) == 0 && f.at(9) == 0;
        tails += IsTail(f);
    }
    EXPECT_EQ(enters, 2);
    EXPECT_EQ(firstBlockStarts, 2);
    EXPECT_EQ(tails, 1);
    // The progress starts again with the image and ends full.
    int falls = 0;
    for (size_t k = 1; k < shown.size(); ++k) falls += shown[k] < shown[k - 1];
    EXPECT_EQ(falls, 1);
    EXPECT_EQ(progressValue, progressMaximum);
    ASSERT_TRUE(TickUntil([this] { return window->eFirmware->text() == QLatin1String("5.1.0"); }));
}

// A controller that stops answering inside its bootloader is asked three
// times whether it is still there, and the user is told what to do.
TEST_F(Programming, BootloaderThatStopsAnsweringEndsWithTheAdvice)
{
    Connect(QStringLiteral("esc-b"));
    // Everything the bootloader says after its first acknowledgement is lost.
    sim::InjectFault({sim::FaultKind::Silence, 1000000, 0, 1}, IsBootloaderAnswer);
    Upgrade(QStringLiteral("5.1.0"));

    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Upgrade failed(Program Error.)") + QString::fromLatin1(PowerCycleAdvice)});
    int enters = 0, starts = 0;
    for (const QByteArray& f : Sent()) {
        enters += IsEnter(f);
        starts += f.size() >= 12 && static_cast<uint8_t>(f.at(1)) == 0x66 && static_cast<uint8_t>(f.at(3)) == 0x41;
    }
    EXPECT_EQ(enters, 1 + 3);
    EXPECT_EQ(starts, 20);
    EXPECT_TRUE(sim::Programmed().inBootloader);
    EXPECT_FALSE(window->m_upgrading);
    EXPECT_FALSE(window->m_hSending);
}

// Writes that keep failing in the middle of the firmware end the upgrade
// within the block writer's own bound (20 attempts, 150 ms apart), not after
// retries inside retries; through the program card the Part's 5 s wait for
// the card follows once.
TEST_F(Programming, PersistentWriteFailureEndsWithinTheBlockWritersBound)
{
    const struct {
        const char* name;
        bool programCard;
        uint32_t boundMs;
    } cases[] = {
        {"controller behind the card", false, 20 * 150 + 300},
        {"the program card itself", true, 20 * 150 + 300 + 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        window.reset();
        Plug(QStringLiteral("card-road-a"));
        Activate();
        if (c.programCard) window->LCDProgramCard1->trigger();
        ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpgrade->isEnabled(); }));
        const uint8_t header = c.programCard ? 0xAB : 0xA9;
        uint32_t failingSince = 0;
        bool failing = false;
        duringProgramming = [&] {
            if (failing) return;
            // The firmware's packets (command 4) have started.
            for (const QByteArray& f : Sent())
                if (f.size() >= 8 && static_cast<uint8_t>(f.at(0)) == header && f.at(1) == 4) {
                    sim::FailWrites(1000000);
                    failingSince = TickCount();
                    failing = true;
                    return;
                }
        };
        Upgrade(QStringLiteral("1.2.0"));
        ASSERT_TRUE(failing);
        const uint32_t took = TickCount() - failingSince;
        EXPECT_LE(took, c.boundMs);
        EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Upgrade failed(Max Fail Error.)")});
        EXPECT_FALSE(window->m_hSending);
        EXPECT_FALSE(window->m_upgrading);
        sim::FailWrites(0);
        EXPECT_TRUE(TickUntil([this] { return window->m_connected; }));
    }
}

// A masked family whose device sent no identity would get its image
// unmasked: it is refused before anything is sent.
TEST_F(Programming, MaskedFamilyWithoutIdentityIsRefused)
{
    Connect(QStringLiteral("card-masked-noid-a"));
    Upgrade(QStringLiteral("3.1.0"));
    EXPECT_EQ(Boxes(), QStringList{QStringLiteral("Upgrade failed(Identity Error.)")});
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(sim::Programmed().driver.isEmpty());
    EXPECT_EQ(progressMaximum, -1);
    EXPECT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpgrade->isEnabled(); }));
}

TEST_F(Programming, TransferRecoversFromLateAnswersAndFailedWrites)
{
    const struct {
        const char* name;
        std::function<void()> inject;
    } cases[] = {
        {"a failed piece write", [] { sim::FailWrites(1, 12); }},
        {"a late answer in the first blocks", [] { sim::InjectFault({sim::FaultKind::Late, 1, 400, 2}); }},
        {"another late answer", [] { sim::InjectFault({sim::FaultKind::Late, 1, 400, 3}); }},
        {"a very late answer", [] { sim::InjectFault({sim::FaultKind::Late, 1, 3000, 4}); }},
        {"a lost answer", [] { sim::InjectFault({sim::FaultKind::Silence, 1, 0, 5}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        window.reset();
        Connect(QStringLiteral("esc-b"));
        duringProgramming = {};
        // Faults start once the bootloader has been entered.
        bool injected = false;
        duringProgramming = [&] {
            if (injected) return;
            for (const QByteArray& f : Sent())
                if (IsBootFrame(f)) {
                    c.inject();
                    injected = true;
                    return;
                }
        };
        Upgrade(QStringLiteral("5.1.0"));
        EXPECT_TRUE(injected);
        EXPECT_EQ(sim::Programmed().image, SampleImage("5.1.0"));
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
    }
}

// A damaged companion file announces two billion batches and entries: the
// connection lists the versions and the upgrade is judged and programmed at
// once, walking only the entries the file holds.
TEST_F(Programming, DamagedBatchCountsListAndUpgradeAtOnce)
{
    QFile file(m_folder.file(QStringLiteral("escdesk_version_control.ini")));
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\r\n[Corvelle_V5 CV5_80A]\r\nbatch=2000000000\r\nversionnum1=2000000000\r\n");
    file.close();
    Connect(QStringLiteral("esc-b"));
    QStringList listed;
    for (int i = 0; i < window->cbFirmware->count(); ++i) listed << window->cbFirmware->itemText(i);
    EXPECT_EQ(listed.join(u' '), QStringLiteral("5.2.0 5.1.0 5.0.2"));
    Upgrade(QStringLiteral("5.1.0"));
    EXPECT_EQ(sim::Programmed().image, SampleImage("5.1.0"));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
}

TEST_F(Programming, RefusedImagesSendNoBootloaderFrame)
{
    const QByteArray p1 = HexLines(QByteArray(64, '\x11'));
    const QByteArray p2 = HexLines(QByteArray(64, '\x22'));
    const QList<FixtureFirmware> rows = {
        {"9.0.1", EncryptContainer(ContainerPlaintext(p1, p2, QByteArray(32, '0')), "9.0.1")},   // digest
        {"9.0.2", EncryptContainer(ContainerPlaintext(p1, p2), "9.0.9")},                         // key
        {"9.0.3", EncryptContainer(ContainerPlaintext(p1, HexLines(QByteArray(63, '\x22'))), "9.0.3")},   // odd
        {"9.0.4", EncryptContainer(ContainerPlaintext(QByteArray("AA\0BB", 5), p2), "9.0.4")},    // NUL
        {"9.0.5", EncryptContainer(ContainerPlaintext("AABB", "CCDD"), "9.0.5")},                 // under 16 bytes
    };
    const QStringList versions = {"9.0.1", "9.0.2", "9.0.3", "9.0.4", "9.0.5", "5.0.2"};
    FixtureDatabase db;
    QList<FixtureFirmware> all = rows;
    all.append({"5.0.2", QByteArray("unused")});
    db.models.append({QStringLiteral("Corvelle_V5"), {{QStringLiteral("CV5_80A"), all}}});
    // Double hardware needs 16 bytes of firmware for its checksum packet.
    const QByteArray shortFirmware = EncryptContainer(ContainerPlaintext(p1, HexLines(QByteArray(8, '\x33'))), "9.1.0");
    db.models.append({QStringLiteral("ROAD_ESC"),
                      {{QStringLiteral("DROVANETH_456_V1"), {{"1.2.0", QByteArray("unused")}, {"9.1.0", shortFirmware}}}}});
    ASSERT_TRUE(WriteDeviceDatabase(m_folder.file(SampleDatabaseName), db));
    VersionControlFixture ini;
    ini.AddBatch(QStringLiteral("Corvelle_V5"), QStringLiteral("CV5_80A"), versions);
    ini.AddBatch(QStringLiteral("ROAD_ESC"), QStringLiteral("DROVANETH_456_V1"), {"1.2.0", "9.1.0"});
    ASSERT_TRUE(ini.Save(m_folder.file(QStringLiteral("escdesk_version_control.ini"))));
    WriteDoubleIni(m_folder.path(), {QStringLiteral("DROVANETH_456_V1")});

    const char* expected[] = {"File Error.", "File Error.", "File Error.", "HtoD Error.", "File Error."};
    for (int i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].version.toStdString());
        sim::Reset();
        window.reset();
        Connect(QStringLiteral("esc-b"));
        Upgrade(rows[i].version);
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade failed(%1)").arg(expected[i])))
            << Boxes().join('|').toStdString();
        for (const QByteArray& f : Sent()) EXPECT_FALSE(IsBootFrame(f)) << f.toHex().constData();
        EXPECT_EQ(progressMaximum, -1);   // no progress window was opened
        EXPECT_FALSE(window->m_upgrading);
    }

    sim::Reset();
    window.reset();
    Connect(QStringLiteral("card-road-a"));
    Upgrade(QStringLiteral("9.1.0"));
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade failed(File Error.)"))) << Boxes().join('|').toStdString();
    EXPECT_EQ(PacketsOf(12), 0);
    EXPECT_EQ(PacketsOf(4), 0);
    EXPECT_EQ(progressMaximum, -1);
}

TEST_F(Programming, RemovalInTheMiddleOfABlockEndsCleanly)
{
    Connect(QStringLiteral("esc-b"));
    bool pulled = false;
    duringProgramming = [&] {
        if (pulled) return;
        for (const QByteArray& f : Sent())
            if (IsBootFrame(f) && static_cast<uint8_t>(f.at(3)) == 0x41) {
                sim::UnplugAfterWrites(5);   // inside the first block's data frame
                pulled = true;
                return;
            }
    };
    Upgrade(QStringLiteral("5.1.0"));
    ASSERT_TRUE(pulled);
    EXPECT_FALSE(sim::IsPlugged());
    EXPECT_FALSE(Boxes().contains(QStringLiteral("Upgrade successful.")));
    bool failed = false;
    for (const QString& t : Boxes()) failed = failed || t.startsWith(QLatin1String("Upgrade failed("));
    EXPECT_TRUE(failed) << Boxes().join('|').toStdString();
    EXPECT_FALSE(window->m_upgrading);
    EXPECT_FALSE(window->m_hSending);
    EXPECT_TRUE(window->m_progressForm.isNull());
    Tick(3);   // the window carries on
}

TEST_F(Programming, CloseIsRefusedWhileProgramming)
{
    Connect(QStringLiteral("esc-b"));
    Window().show();
    bool tried = false;
    bool closed = true;
    duringProgramming = [&] {
        if (tried || !window->m_progressForm) return;
        tried = true;
        closed = window->close();
    };
    Upgrade(QStringLiteral("5.1.0"));
    ASSERT_TRUE(tried);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(sim::Programmed().image, SampleImage("5.1.0"));
}

TEST_F(Programming, NoDecodedBytesInTheLogs)
{
    Connect(QStringLiteral("esc-b"));
    // The day's log is shared with earlier runs: only what this upgrade wrote counts.
    QFile file(QString::fromStdString(GetLogger(7).path()));
    const qint64 before = file.size();
    g_debugLines.clear();
    Upgrade(QStringLiteral("5.2.0"));
    ASSERT_EQ(sim::Programmed().image, SampleImage("5.2.0"));

    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.seek(before));
    const QString programLog = QString::fromUtf8(file.readAll()).toUpper();
    const QString debugLog = g_debugLines.join('\n').toUpper();
    ASSERT_FALSE(programLog.isEmpty());
    const QByteArray image = SampleImage("5.2.0");
    for (qsizetype at = 0; at + 16 <= image.size(); ++at) {
        const QString run = QString::fromLatin1(image.mid(at, 16).toHex().toUpper());
        ASSERT_FALSE(programLog.contains(run)) << at;
        ASSERT_FALSE(debugLog.contains(run)) << at;
    }
}

// What the version-path rules let through, as the user meets them: the
// questions asked, the texts shown, and what reached the controller.
TEST_F(Programming, VersionPathRulesDecideWhatIsProgrammed)
{
    using Answer = UiService::Answer;
    const QString interimQuestion = QStringLiteral(
        "The current version (1.2.0) can not be  updated to the version (1.2.1) directly, do you want to update it "
        "to the interim version?");
    const QString releaseNote = QStringLiteral("1.4.0 needs a fully charged pack while it is programmed.");
    const struct {
        const char* name;
        const char* personality;
        const char* pick;
        std::deque<Answer> answers;
        QStringList questions;
        QString refusal;
        const char* programmed;   // empty: nothing may reach the controller
    } cases[] = {
        {"interim accepted", "card-road-a", "1.2.1", {Answer::Yes}, {interimQuestion}, {}, "1.1.0"},
        {"interim declined", "card-road-a", "1.2.1", {Answer::No}, {interimQuestion}, {}, ""},
        {"no way down", "card-corvelle-a", "4.1.2", {}, {},
         QStringLiteral("The current version (4.1.0) can not be updated to the version (4.1.2)!"), ""},
        // The list shows the hidden beta 1.4.0A as 1.4.0; its note and image are those of 1.4.0A.
        {"release note accepted", "card-road-a", "1.4.0", {Answer::Yes}, {releaseNote}, {}, "1.4.0A"},
        {"release note declined", "card-road-a", "1.4.0", {Answer::No}, {releaseNote}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        window.reset();
        Connect(QString::fromLatin1(c.personality));
        ui.answers = c.answers;
        Upgrade(QString::fromLatin1(c.pick));

        QStringList questions;
        for (const auto& shown : ui.shown)
            if (shown.kind == QLatin1String("question")) {
                questions << shown.text;
                EXPECT_EQ(shown.caption, QStringLiteral("Infomation"));
            }
        EXPECT_EQ(questions, c.questions);
        EXPECT_FALSE(window->m_hSending);
        EXPECT_EQ(window->m_upgradeIndex, 0);
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(Boxes().contains(c.refusal)) << Boxes().join('|').toStdString();
            EXPECT_TRUE(window->eMessage->toPlainText().contains(c.refusal));
        }
        if (*c.programmed == 0) {
            EXPECT_TRUE(Sent().empty()) << Sent().size();
            // Nothing was sent: the connection stands, and the next pick is taken.
            EXPECT_TRUE(window->m_connected);
            Tick(2);
            EXPECT_FALSE(Sent().empty());
            if (QByteArray(c.personality) == "card-road-a") {
                Upgrade(QStringLiteral("1.3.0"));
                EXPECT_EQ(sim::Programmed().firmware,
                          FixtureFirmwareParts("1.3.0", SampleDriverSize, SampleFirmwareSize).firmware);
            }
            continue;
        }
        const FirmwareParts parts = FixtureFirmwareParts(c.programmed, SampleDriverSize, SampleFirmwareSize);
        EXPECT_EQ(sim::Programmed().firmware, parts.firmware);
        EXPECT_EQ(sim::Programmed().driver, parts.driver);
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
        EXPECT_FALSE(window->m_connected);
        const QString shown = WithoutHiddenBetaMark(QString::fromLatin1(c.programmed));
        ASSERT_TRUE(TickUntil([&] { return window->eFirmware->text() == shown; }));
    }
}

TEST_F(Programming, HardwareListedInNewHvIsToldToPowerOnAgain)
{
    const QString lang = m_folder.file(QStringLiteral("lang.ini"));
    IniFile ini = IniFile::Load(lang);
    ini.WriteString(QStringLiteral("Common"), QStringLiteral("newHv"), QStringLiteral("QX80|drovaneth_456_V1"));
    ASSERT_TRUE(ini.SaveToFile(lang));
    Connect(QStringLiteral("card-road-a"));
    Upgrade(QStringLiteral("1.3.0"));
    const QString text = QStringLiteral("Upgrade successful. Please power on again before reconnecting");
    EXPECT_TRUE(Boxes().contains(text)) << Boxes().join('|').toStdString();
    EXPECT_TRUE(window->eMessage->toPlainText().contains(text));
}

// Through the program card a lost conversation is tried again while the card
// takes a connect command, three times at the most; then the failure is shown
// and the polling takes the device up again.
TEST_F(Programming, ProgramCardRetryIsBoundedAndReleasesThePolling)
{
    Plug(QStringLiteral("card-road-a"));
    Activate();
    // The program card itself is the device.
    window->LCDProgramCard1->trigger();
    ASSERT_TRUE(window->LCDProgramCard1->isChecked());
    ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpgrade->isEnabled(); }));
    QFile log(QString::fromStdString(GetLogger(7).path()));
    const qint64 before = log.size();
    bool silenced = false;
    duringProgramming = [&] {
        if (silenced || !window->m_progressForm) return;
        sim::InjectFault({sim::FaultKind::Silence, 1000000});
        silenced = true;
    };
    Upgrade(QStringLiteral("1.2.0"));
    ASSERT_TRUE(silenced);

    QStringList failures;
    for (const QString& t : Boxes())
        if (t.startsWith(QLatin1String("Upgrade failed("))) failures << t;
    // The first attempt lost its answers; the retries found no card to read.
    EXPECT_EQ(failures, QStringList{QStringLiteral("Upgrade failed(Return Error.; retry: ESC Error.)")});
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    ASSERT_TRUE(log.seek(before));
    EXPECT_EQ(QString::fromUtf8(log.readAll()).count(QString::fromUtf8("发送连接请求14")), 3);
    EXPECT_FALSE(window->m_hSending);
    EXPECT_FALSE(window->m_connected);
    EXPECT_EQ(window->m_upgradeIndex, 0);
    EXPECT_EQ(window->m_readAttempts, 0);

    sim::ClearFaults();
    EXPECT_TRUE(TickUntil([this] { return window->m_connected; }));
}

// Every attempt checks that the controller it reads right before
// programming is the one the version was chosen for: when another took the
// first one's place while the first attempt failed, the retry programs
// nothing.
TEST_F(Programming, AProgramCardRetryProgramsOnlyTheControllerTheVersionWasChosenFor)
{
    Plug(QStringLiteral("card-road-a"));
    Activate();
    window->LCDProgramCard1->trigger();
    ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpgrade->isEnabled(); }));
    const QByteArray firmware = window->m_escInfo.firmware;
    ASSERT_FALSE(firmware.isEmpty());
    bool silenced = false;
    bool swapped = false;
    duringProgramming = [&] {
        if (!silenced && window->m_upgrading && window->m_progressForm) {
            // The first attempt loses its answers ...
            sim::InjectFault({sim::FaultKind::Silence, 1000000});
            silenced = true;
        } else if (silenced && !swapped && !window->m_upgrading) {
            // ... and while the card is waited for, another controller
            // answers in its place.
            sim::ClearFaults();
            swapped = sim::SetUnitFirmware(window->m_frameHeader, firmware + "-other");
        }
    };
    Upgrade(QStringLiteral("1.2.0"));
    ASSERT_TRUE(swapped);
    EXPECT_FALSE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade failed(Return Error.; retry: ESC Error.)")))
        << Boxes().join('|').toStdString();
    const sim::ProgrammedFlash flash = sim::Programmed();
    EXPECT_TRUE(flash.driver.isEmpty() && flash.firmware.isEmpty()) << "the retry programmed the other controller";
}

} // namespace
