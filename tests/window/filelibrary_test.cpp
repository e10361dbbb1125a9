// The program card's file library through the real window: the Update File
// button against the simulated card with a file library, on the virtual clock.

#include "filelibraryfixture.h"

#include "devlink/frames.h"
#include "shell/inifile.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <map>

namespace {

TEST_F(FileLibraryPage, EmptyCardReceivesEveryFileAndTheVersionAfterTheCommit)
{
    // One piece, two pieces (118 bytes) and three (119 bytes).
    WriteLibrary(kConfig, {{"alpha", LibraryText(55, 'a')}, {"beta", LibraryText(118, 'b')}, {"gamma", LibraryText(119, 'c')}});
    Connect();
    sim::ClearCardFiles();
    ClickUpdate();

    std::map<QByteArray, QByteArray> expected;
    for (const auto& [name, bytes] : library) expected[name] = Stored(bytes);
    EXPECT_EQ(sim::CardFiles(), expected);
    EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
    EXPECT_TRUE(sim::StagedCardLibraryVersion().isEmpty());
    EXPECT_TRUE(stagedSeen);
    EXPECT_FALSE(committedWhileStaged);
    // The commit is the last frame, after every record.
    const std::vector<QByteArray> sent = HostPayloads();
    ASSERT_FALSE(sent.empty());
    EXPECT_TRUE(IsCommit(sent.back()));

    EXPECT_EQ(window->mCurrentVersion->text(), "2.0");
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
    EXPECT_TRUE(window->eMessage->toPlainText().contains(QStringLiteral("Upgrade successful.")));
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.last().endsWith(QStringLiteral("    4/4"))) << labels.join('|').toStdString();
    EXPECT_TRUE(window->m_progressForm.isNull());
    EXPECT_FALSE(window->m_upgrading);
    EXPECT_FALSE(window->m_hSending);
    EXPECT_TRUE(debugLines.contains(QString::fromUtf8("更新文件库完成")));
    // The card is identified afresh and shows its new library.
    ASSERT_TRUE(TickUntil([this] { return window->m_connected; }));
    EXPECT_EQ(window->mCurrentVersion->text(), "2.0");
    EXPECT_TRUE(window->isEnabled() && window->btnUpdateFile->isEnabledTo(window.get()));
}

TEST_F(FileLibraryPage, CardThatHasEveryFileGetsNoRecord)
{
    WriteLibrary(kConfig, {{"alpha", LibraryText(70, 'a')}});
    Connect();
    for (const auto& [name, bytes] : library) sim::SetCardFile(name, Stored(bytes));
    ClickUpdate();

    EXPECT_TRUE(RecordStarts().empty());
    EXPECT_EQ(CountQueries(), 2);
    EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
    EXPECT_EQ(window->mCurrentVersion->text(), "2.0");
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
}

TEST_F(FileLibraryPage, ForcedFileIsSentAgainAndItsSectionGoesOnlyWhenTheCardTookIt)
{
    const QByteArray config = kConfig + "[Alpha]\r\n[beta]\r\nnote=keep\r\n";
    WriteLibrary(config, {{"alpha", LibraryText(130, 'a')}, {"gamma", LibraryText(20, 'c')}});
    Connect();
    const QByteArray oldAlpha = Stored(LibraryText(130, 'z'));
    for (const auto& [name, bytes] : library) sim::SetCardFile(name, name == "alpha" ? oldAlpha : Stored(bytes));

    // The card refuses the record eleven times: the transfer gives up after
    // ten, nothing is committed and config.ini stays as it was.
    for (int i = 0; i < 11; ++i) sim::FailCardPiece({1, 0x0C, false, "alpha"});
    ClickUpdate();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade failed(Error.)"))) << Boxes().join('|').toStdString();
    EXPECT_EQ((RecordStarts()), (std::map<QByteArray, int>{{"alpha", 10}}));
    EXPECT_EQ(ReadFileBytes(configIni), config);
    EXPECT_EQ(sim::CardLibraryVersion(), "1.0");
    EXPECT_EQ(sim::CardFiles()["alpha"], oldAlpha);

    // The card is found again and the user tries once more: refused once,
    // the file is still forced when it is asked about again, is replaced,
    // and only its section is gone.
    ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpdateFile->isEnabled(); }));
    ClickUpdate();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
    EXPECT_EQ(sim::CardFiles()["alpha"], Stored(library["alpha"]));
    EXPECT_EQ((RecordStarts()), (std::map<QByteArray, int>{{"alpha", 2}}));
    const IniFile after = IniFile::Load(configIni);
    EXPECT_FALSE(after.SectionExists("alpha"));
    EXPECT_EQ(after.ReadString("beta", "note", ""), "keep");
    EXPECT_EQ(after.ReadString("common", "version", ""), "2.0");

    // A second transfer leaves the file alone.
    ASSERT_TRUE(TickUntil([this] { return window->m_connected; }));
    ClickUpdate();
    EXPECT_TRUE(RecordStarts().empty());
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
}

TEST_F(FileLibraryPage, ConfigIniThatCannotBeSavedIsReportedAfterTheCommit)
{
    WriteLibrary(kConfig + "[alpha]\r\n", {{"alpha", LibraryText(40, 'a')}});
    Connect();
    for (const auto& [name, bytes] : library) sim::SetCardFile(name, Stored(bytes));
    // The folder goes away while the card takes the file.
    const QString lcd = SideFolder() + QStringLiteral("Lcd");
    during = [&] {
        if (QDir(lcd).exists() && !RecordStarts().empty()) QDir().rename(lcd, lcd + QStringLiteral(".gone"));
    };
    ClickUpdate();
    EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
    ASSERT_FALSE(Boxes().isEmpty());
    EXPECT_TRUE(Boxes().last().startsWith(QStringLiteral("Upgrade successful.\nLcd/config.ini could not be saved: ")))
        << Boxes().join('|').toStdString();
}

TEST_F(FileLibraryPage, CardThatAlwaysRejectsAPieceEndsWithAFailure)
{
    struct Case {
        const char* name;
        uint8_t status;
    };
    for (const Case c : {Case{"crc error", 0x0C}, Case{"length error", 0x0D}, Case{"flash failure", 0x0B}}) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        window.reset();
        WriteLibrary(kConfig, {{"beta", LibraryText(119, 'b')}});
        Connect();
        sim::ClearCardFiles();
        sim::FailCardPiece({1, c.status, true, {}});
        ClickUpdate();
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade failed(Error.)"))) << Boxes().join('|').toStdString();
        EXPECT_EQ(sim::CardLibraryVersion(), "1.0");
        // A refused record is begun again ten times at the most; a piece
        // that keeps failing to be written ends the first.
        EXPECT_EQ(RecordStarts()["beta"], c.status == 0x0B ? 1 : 10);
        // Ten records of three pieces with their status waits are far inside this.
        EXPECT_LT(finished - started, 10u * 60 * 1000);
    }
}

TEST_F(FileLibraryPage, MissedAnswerBeforeFilesTheCardHasStillEndsInTheCommit)
{
    WriteLibrary(kConfig, {{"alpha", LibraryText(70, 'a')}});
    Connect();
    for (const auto& [name, bytes] : library) sim::SetCardFile(name, Stored(bytes));
    // The first connect goes unanswered: the failure count is above zero
    // while every file is found present.
    sim::InjectFault({sim::FaultKind::Silence, 1});
    ClickUpdate();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
    EXPECT_TRUE(RecordStarts().empty());
    EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
}

TEST_F(FileLibraryPage, CardPulledDuringARecordEndsTheTransferWithNothingCommitted)
{
    const QByteArray config = kConfig + "[alpha]\r\n";
    WriteLibrary(config, {{"alpha", LibraryText(300, 'a')}});
    Connect();
    sim::ClearCardFiles();
    // Connect, version, query and the first two pieces reach the card.
    sim::UnplugAfterWrites(5);
    ClickUpdate();
    ASSERT_FALSE(Boxes().isEmpty());
    EXPECT_TRUE(Boxes().last().startsWith(QStringLiteral("Upgrade failed("))) << Boxes().join('|').toStdString();
    EXPECT_EQ(sim::CardLibraryVersion(), "1.0");
    EXPECT_EQ(ReadFileBytes(configIni), config);
    EXPECT_FALSE(window->m_upgrading);
    EXPECT_FALSE(window->m_hSending);
}

TEST_F(FileLibraryPage, TenUnansweredConnectsGiveReturnError)
{
    WriteLibrary(kConfig, {{"alpha", LibraryText(10, 'a')}});
    Connect();
    sim::IgnoreCardConnects(true);
    ClickUpdate();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade failed(Return Error.)"))) << Boxes().join('|').toStdString();
    EXPECT_EQ(CountHostPayloads(QByteArray::fromHex("AB00FFBA")), 10);
    EXPECT_EQ(CountQueries(), 0);
    EXPECT_TRUE(debugLines.contains(QString::fromUtf8("更新文件库失败")));
    // Once the card answers again the next tick finds it.
    sim::IgnoreCardConnects(false);
    EXPECT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpdateFile->isEnabled(); }));
}

TEST_F(FileLibraryPage, FileTheCardCannotTakeIsRefusedBeforeAnyFrame)
{
    struct Case {
        const char* name;
        QString file;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {"too large", "big", QByteArray(MaxLibraryFileSize + 1, 'x'), "Upgrade failed(File too large: big.ini)"},
        {"empty", "void", {}, "Upgrade failed(Empty file: void.ini)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        window.reset();
        WriteLibrary(kConfig, {{"alpha", LibraryText(10, 'a')}, {c.file, c.bytes}});
        Connect();
        sim::ClearCardFiles();
        ClickUpdate();
        EXPECT_TRUE(HostPayloads().empty());
        EXPECT_TRUE(Boxes().contains(c.text)) << Boxes().join('|').toStdString();
        EXPECT_TRUE(sim::CardFiles().empty());
        EXPECT_EQ(ReadFileBytes(configIni), kConfig);
    }
}

TEST_F(FileLibraryPage, CardGoneBeforeTheTransferSendsNothingAndTheNextClickWorks)
{
    struct Case {
        const char* name;
        bool noticed;   // the removal reached the window before the click
        QString text;
    };
    const Case cases[] = {
        {"pulled and noticed", true, "Upgrade failed(USB Error)"},
        {"pulled, not yet noticed", false, "Upgrade failed(Connect Error.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::Reset();
        window.reset();
        const QByteArray config = kConfig + "[alpha]\r\n";
        WriteLibrary(config, {{"alpha", LibraryText(40, 'a')}});
        Connect();
        const QByteArray oldAlpha = Stored(LibraryText(40, 'z'));
        sim::SetCardFile("alpha", oldAlpha);
        sim::Unplug();
        if (c.noticed) {
            window->OnDeviceNotice(false);
            ASSERT_FALSE(window->Circle1->IsLit());
        }
        ASSERT_TRUE(window->btnUpdateFile->isEnabled());
        ClickUpdate();
        EXPECT_TRUE(Boxes().contains(c.text)) << Boxes().join('|').toStdString();
        EXPECT_FALSE(Boxes().contains(QStringLiteral("Upgrade successful.")));
        EXPECT_TRUE(HostPayloads().empty());
        EXPECT_TRUE(debugLines.contains(QString::fromUtf8("更新文件库失败")));
        EXPECT_EQ(ReadFileBytes(configIni), config);
        EXPECT_FALSE(window->m_upgrading || window->m_hSending);
        EXPECT_TRUE(window->isEnabled());

        // Plugged in again: found on the next ticks, and the update goes through.
        Plug(QStringLiteral("card-library"));
        sim::SetCardLibraryVersion("1.0");
        sim::SetCardFile("alpha", oldAlpha);   // what the card held before it was pulled
        window->OnDeviceNotice(true);
        ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpdateFile->isEnabled(); }));
        ClickUpdate();
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
        EXPECT_EQ(sim::CardFiles()["alpha"], Stored(library["alpha"]));
        EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
        EXPECT_FALSE(IniFile::Load(configIni).SectionExists("alpha"));
    }
}

TEST_F(FileLibraryPage, ConnectThatCannotBeWrittenGivesConnectError)
{
    WriteLibrary(kConfig, {{"alpha", LibraryText(40, 'a')}});
    Connect();
    sim::ClearCardFiles();
    // The adapter takes no write: the connect's retries all fail.
    sim::FailWrites(1000);
    ClickUpdate();
    sim::FailWrites(0);
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade failed(Connect Error.)"))) << Boxes().join('|').toStdString();
    // Nothing went out after the connect that failed.
    EXPECT_TRUE(HostPayloads().empty());
    EXPECT_TRUE(sim::CardFiles().empty());
    EXPECT_EQ(sim::CardLibraryVersion(), "1.0");
    EXPECT_FALSE(window->m_upgrading || window->m_hSending);

    // The adapter is still there: the next ticks find the card again and a
    // second click brings the library.
    ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpdateFile->isEnabled(); }));
    ClickUpdate();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
    EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
}

TEST_F(FileLibraryPage, CommitTheCardRefusesLeavesVersionAndConfigAsTheyWere)
{
    const QByteArray config = kConfig + "[alpha]\r\n";
    WriteLibrary(config, {{"alpha", LibraryText(80, 'a')}});
    Connect();
    const QByteArray oldAlpha = Stored(LibraryText(80, 'z'));
    sim::SetCardFile("alpha", oldAlpha);
    sim::RefuseCardCommits(true);
    ClickUpdate();

    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade failed(Error.)"))) << Boxes().join('|').toStdString();
    EXPECT_FALSE(Boxes().contains(QStringLiteral("Upgrade successful.")));
    EXPECT_TRUE(debugLines.contains(QString::fromUtf8("更新文件库失败")));
    EXPECT_EQ(sim::CardLibraryVersion(), "1.0");
    EXPECT_EQ(window->mCurrentVersion->text(), "1.0");
    // The forced section stays: the card never made the new library current.
    EXPECT_EQ(ReadFileBytes(configIni), config);
    // Every pass ends in a commit; the failures end the passes.
    int commits = 0;
    for (const QByteArray& p : HostPayloads()) commits += IsCommit(p);
    EXPECT_GE(commits, 2);
    EXPECT_LE(commits, 10);
    EXPECT_FALSE(window->m_upgrading || window->m_hSending);

    // Once the card takes the commit, the next click completes the update.
    sim::RefuseCardCommits(false);
    ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpdateFile->isEnabled(); }));
    EXPECT_EQ(window->mCurrentVersion->text(), "1.0");
    ClickUpdate();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
    EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
    EXPECT_EQ(sim::CardFiles()["alpha"], Stored(library["alpha"]));
    EXPECT_FALSE(IniFile::Load(configIni).SectionExists("alpha"));
}

} // namespace

namespace {

// A version longer than the card's 16 bytes goes to the card cut at a
// character boundary; the page offers that text, and once the card holds it
// the two versions shown agree, so the update is not offered again.
TEST_F(FileLibraryPage, ALongVersionIsOfferedAndSentAsTheCardHoldsIt)
{
    const struct {
        QByteArray version;
        QByteArray held;
    } cases[] = {
        {"2024.06.01-release-candidate", "2024.06.01-relea"},
        {"2024.06.01-\xE6\xB5\x8B\xE8\xAF\x95\xE7\x89\x88", "2024.06.01-\xE6\xB5\x8B"},   // a 3-byte character would be split
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        sim::Reset();
        window.reset();
        WriteLibrary("[common]\r\nversion=" + c.version + "\r\n", {{"alpha", LibraryText(40, 'a')}});
        Connect();
        EXPECT_EQ(window->mAvailableVersion->text().toUtf8(), c.held);
        ClickUpdate();
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
        EXPECT_EQ(sim::CardLibraryVersion(), c.held);
        EXPECT_EQ(window->mCurrentVersion->text(), window->mAvailableVersion->text());
        ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpdateFile->isEnabled(); }));
        EXPECT_EQ(window->mCurrentVersion->text().toUtf8(), c.held);
        EXPECT_EQ(window->mCurrentVersion->text(), window->mAvailableVersion->text());
    }
}

} // namespace
