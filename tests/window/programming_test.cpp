// Firmware programming through the real window against the simulated
// controllers: the bootloader of a protocol-B controller, the driver and
// firmware packets of protocol A (with and without the checksum packet), the
// refusals that send nothing, faults on the way and the logs afterwards.

#include "windowfixture.h"

#include "shell/frmprogress.h"
#include "shell/logger.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"
#include "support/devicedb_fixture.h"
#include "support/firmware_fixture.h"
#include "support/sample_resources.h"
#include "upgrade/devicedatabase.h"
#include "upgrade/firmwarecontainer.h"
#include "shell/inifile.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

std::vector<QByteArray> Sent()
{
    std::vector<QByteArray> out;
    for (const sim::WireReport& r : sim::WireLog())
        if (r.direction == sim::Direction::HostToDevice) out.push_back(r.report.mid(1));
    return out;
}

// Host frames of the bootloader: the enter write, block start and end, and
// the image tail (data pieces carry no function code of their own after the first).
bool IsBootFrame(const QByteArray& f)
{
    if (f.size() < 10 || static_cast<uint8_t>(f.at(1)) != 0x66) return false;
    const auto function = static_cast<uint8_t>(f.at(3));
    const uint16_t reg = static_cast<uint16_t>((static_cast<uint8_t>(f.at(4)) << 8) | static_cast<uint8_t>(f.at(5)));
    return function == 0x41 || function == 0x42 || (function == 0x06 && reg == 0x2AF8) ||
           (function == 0x10 && reg == 0x2AF9);
}

bool IsBlockEnd(const QByteArray& f)
{
    return f.size() >= 12 && static_cast<uint8_t>(f.at(1)) == 0x66 && static_cast<uint8_t>(f.at(3)) == 0x41 &&
           f.at(9) == 1;
}

bool IsTail(const QByteArray& f)
{
    return f.size() >= 10 && static_cast<uint8_t>(f.at(1)) == 0x66 && static_cast<uint8_t>(f.at(3)) == 0x10 &&
           static_cast<uint8_t>(f.at(4)) == 0x2A && static_cast<uint8_t>(f.at(5)) == 0xF9;
}

// Protocol-A packets of a command on the controller's pair.
int PacketsOf(uint8_t command)
{
    int n = 0;
    for (const QByteArray& f : Sent())
        if (f.size() >= 8 && static_cast<uint8_t>(f.at(0)) == 0xA9 && static_cast<uint8_t>(f.at(1)) == command) ++n;
    return n;
}

QStringList g_debugLines;
void CollectDebug(const QString& line) { g_debugLines << line; }

QByteArray SampleImage(const QByteArray& version)
{
    const FirmwareParts p = FixtureFirmwareParts(version, SampleDriverSize, SampleFirmwareSize);
    return p.driver + p.firmware;
}

class Programming : public WindowFixture {
protected:
    Programming()
    {
        UseShippedFiles();
        g_debugLines.clear();
        SetDebugOutputSink(&CollectDebug);
    }
    ~Programming() override { SetDebugOutputSink(nullptr); }

    void Connect(const QString& personality)
    {
        Plug(personality);
        Activate();
        ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpgrade->isEnabled(); }));
    }

    // Picks the version in the list and clicks the upgrade button, watching
    // the progress window on the way.
    void Upgrade(const QString& version)
    {
        // The firmware page, as the user sees it.
        Window().show();
        window->ListBoxItemClick(window->ListBoxItem[8]);
        QComboBox* list = Window().cbFirmware;
        const int index = list->findText(version);
        ASSERT_GE(index, 0) << version.toStdString();
        list->setCurrentIndex(index);
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            if (TfrmProgress* p = window->m_progressForm) {
                progressMaximum = p->ProgressBar1->maximum();
                progressValue = std::max(progressValue, p->ProgressBar1->value());
            }
            if (duringProgramming) duringProgramming();
        });
        watch.start();
        sim::ClearWireLog();
        ui.shown.clear();
        QTest::mouseClick(Window().btnUpgrade, Qt::LeftButton);
        watch.stop();
    }

    QStringList Boxes() const
    {
        QStringList texts;
        for (const auto& s : ui.shown) texts << s.text;
        return texts;
    }

    int progressMaximum = -1;
    int progressValue = -1;
    std::function<void()> duringProgramming;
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

TEST_F(Programming, BootloaderFailuresEndWithTheirTextAndNothingMore)
{
    const struct {
        const char* name;
        int block;
        int attempt;
        uint8_t status;
        const char* text;
        int ends;   // block ends sent for that block
    } cases[] = {
        {"flash write failed", 1, 1, 0x0B, "Upgrade failed(Program Error. Please restart the ESC.)", 1},
        {"CRC error every time", 0, 0, 0x0C, "Upgrade failed(Program Error.)", 20},
        {"length error every time", 2, 0, 0x0D, "Upgrade failed(Program Error.)", 20},
        {"number error every time", 1, 0, 0x0E, "Upgrade failed(Program Error.)", 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        window.reset();
        Connect(QStringLiteral("esc-b"));
        sim::SetBootEndStatus(c.block, c.attempt, c.status);
        Upgrade(QStringLiteral("5.1.0"));

        EXPECT_TRUE(Boxes().contains(QString::fromLatin1(c.text))) << Boxes().join('|').toStdString();
        const std::vector<QByteArray> sent = Sent();
        ASSERT_FALSE(sent.empty());
        EXPECT_TRUE(IsBlockEnd(sent.back())) << sent.back().toHex().constData();
        int ends = 0;
        for (const QByteArray& f : sent)
            ends += IsBlockEnd(f) && static_cast<uint8_t>(f.at(5)) == c.block;
        EXPECT_EQ(ends, c.ends);
        EXPECT_TRUE(sim::Programmed().inBootloader);
        EXPECT_TRUE(sim::Programmed().image.isEmpty());
        EXPECT_FALSE(window->m_upgrading);
        EXPECT_TRUE(window->m_progressForm.isNull());
    }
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
    EXPECT_EQ(failures, QStringList{QStringLiteral("Upgrade failed(ESC Error.)")});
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

} // namespace
