// One answer of the card's library exchange comes late, by each delay of a
// list that runs from inside one read of its receiver to far beyond the last
// retry. Whatever the delay, the transfer ends truthfully: the card never
// holds the new version without every library file, the page shows the
// card's own version once it is found again, and the next click works.

#include "filelibraryfixture.h"

#include "shell/inifile.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

// The card answers after 20 ms, as a card behind its USB link may.
constexpr uint32_t kCardLatencyMs = 20;

bool IsAnswer(const QByteArray& p, uint8_t function)
{
    return p.size() >= 6 && uint8_t(p[0]) == 0x66 && uint8_t(p[3]) == function;
}
bool IsRegisterAnswer(const QByteArray& p, uint8_t function, uint8_t high, uint8_t low)
{
    return IsAnswer(p, function) && uint8_t(p[4]) == high && uint8_t(p[5]) == low;
}

struct LateAnswer {
    const char* name;
    sim::AnswerFilter kind;
    int skip;   // answers of the kind that come on time first
};

const sim::AnswerFilter kQueryAnswer = [](const QByteArray& p) { return IsAnswer(p, 0x43); };
const sim::AnswerFilter kPieceStatus = [](const QByteArray& p) { return IsAnswer(p, 0x44); };

// The library below is asked about in name order: alpha (the card has it),
// beta (three pieces), config (one), gamma (one).
const LateAnswer kLateAnswers[] = {
    {"QueryAboutAFileTheCardHas", kQueryAnswer, 0},
    {"QueryAboutAFileTheCardLacks", kQueryAnswer, 1},
    {"QueryAboutTheLastFile", kQueryAnswer, 3},
    {"StatusOfARecordsFirstPiece", kPieceStatus, 0},
    {"StatusOfARecordsLastPiece", kPieceStatus, 2},
    {"StatusOfTheTransfersLastPiece", kPieceStatus, 4},
    {"VersionAnswer", [](const QByteArray& p) { return IsRegisterAnswer(p, 0x10, 0x89, 0x41); }, 0},
    {"CommitAnswer", [](const QByteArray& p) { return IsRegisterAnswer(p, 0x06, 0x89, 0x49); }, 0},
};

// The receivers read 150 ms (query, version, commit) or 4000 ms (piece
// status) at a time, three times with 5 ms between; a pass begins with a
// 50 ms pause, pieces follow each other after 20 ms, and ten failures end
// the transfer. The delays fall inside a read, around the ends of the
// reads, among the answers to the request sent again and the next one
// (three reads, then two round trips and a pause later: 467, 12060), between
// the retries and far beyond them.
const uint32_t kDelaysMs[] = {30,   149,  152,  310,   464,   467,   520,   935,   1400,  2600,
                              3999, 4002, 8005, 12013, 12017, 12060, 12600, 25000, 60000};

void PrintTo(const LateAnswer& late, std::ostream* os) { *os << late.name; }

class LateLibraryAnswer : public FileLibraryPage, public ::testing::WithParamInterface<LateAnswer> {};

TEST_P(LateLibraryAnswer, EndsTruthfullyWhateverTheDelayAndTheNextClickWorks)
{
    const LateAnswer& late = GetParam();
    for (const uint32_t delay : kDelaysMs) {
        SCOPED_TRACE(testing::Message() << late.name << " late by " << delay << " ms");
        sim::Reset();
        window.reset();
        WriteLibrary(kConfig, {{"alpha", LibraryText(70, 'a')}, {"beta", LibraryText(119, 'b')}, {"gamma", LibraryText(30, 'c')}});
        Connect();
        sim::SetAnswerLatency(kCardLatencyMs);
        sim::ClearCardFiles();
        sim::SetCardFile("alpha", Stored(library["alpha"]));
        sim::InjectFault({sim::FaultKind::Late, 1, delay, late.skip}, late.kind);
        ClickUpdate();

        EXPECT_EQ(sim::PendingFaults(), 0) << "the chosen answer never came";
        // One late answer is ridden out by the retries the exchange has.
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
        EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
        // Never the new version on a card that lacks one of its files.
        if (sim::CardLibraryVersion() == "2.0") {
            EXPECT_TRUE(CardHoldsTheLibrary());
        }
        EXPECT_FALSE(window->m_upgrading || window->m_hSending);

        // The card is found again and the page shows what the card says.
        ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpdateFile->isEnabled(); }));
        EXPECT_EQ(window->mCurrentVersion->text().toUtf8(), sim::CardLibraryVersion());

        // The next click brings whatever is missing and ends in the new version.
        sim::ClearCardFiles();
        ClickUpdate();
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
        EXPECT_TRUE(CardHoldsTheLibrary());
        EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
        if (HasFailure()) return;
    }
}

// Every commit is taken but answered only after the whole transfer (an
// answer to an earlier commit that comes during a later one is taken: it
// says the card committed): the transfer ends in a failure although the
// card made the new version current, and once the card is found again the
// page shows its version, not the one shown before.
TEST_F(FileLibraryPage, CommitsAnsweredTooLateFailButThePageShowsWhatTheCardHolds)
{
    WriteLibrary(kConfig, {{"alpha", LibraryText(70, 'a')}});
    Connect();
    sim::ClearCardFiles();
    sim::InjectFault({sim::FaultKind::Late, 100, 8000}, [](const QByteArray& p) { return IsRegisterAnswer(p, 0x06, 0x89, 0x49); });
    ClickUpdate();
    sim::ClearFaults();
    EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade failed(Error.)"))) << Boxes().join('|').toStdString();
    EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
    EXPECT_TRUE(CardHoldsTheLibrary());
    EXPECT_EQ(window->mCurrentVersion->text(), "1.0");

    ASSERT_TRUE(TickUntil([this] { return window->m_connected && window->btnUpdateFile->isEnabled(); }));
    EXPECT_EQ(window->mCurrentVersion->text(), "2.0");
}

// A piece status lost for good, whichever it is: the piece goes again, the
// card holding it twice refuses the record, and the file is sent once more.
// A file config.ini forces gets there too and loses its section; the status
// that never came is not waited for past one status wait.
TEST_F(FileLibraryPage, ALostPieceStatusIsRiddenOut)
{
    const QByteArray config = kConfig + "[alpha]\r\n";
    for (int lost = 0; lost < 7; ++lost) {   // alpha's three pieces, beta's three, config's one
        SCOPED_TRACE(testing::Message() << "status " << lost << " lost");
        sim::Reset();
        window.reset();
        WriteLibrary(config, {{"alpha", LibraryText(130, 'a')}, {"beta", LibraryText(119, 'b')}});
        Connect();
        sim::SetAnswerLatency(kCardLatencyMs);
        sim::ClearCardFiles();
        sim::SetCardFile("alpha", Stored(LibraryText(130, 'z')));
        sim::InjectFault({sim::FaultKind::Silence, 1, 0, lost}, kPieceStatus);
        ClickUpdate();

        EXPECT_EQ(sim::PendingFaults(), 0);
        EXPECT_TRUE(Boxes().contains(QStringLiteral("Upgrade successful."))) << Boxes().join('|').toStdString();
        EXPECT_TRUE(CardHoldsTheLibrary());
        EXPECT_EQ(sim::CardLibraryVersion(), "2.0");
        EXPECT_FALSE(IniFile::Load(configIni).SectionExists("alpha"));
        // Three status waits at the most: the one that went unanswered, the
        // piece sent again, and the wait for the lost status.
        EXPECT_LT(finished - started, 3u * 12100 + 5000);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(FileLibrary, LateLibraryAnswer, ::testing::ValuesIn(kLateAnswers),
                         [](const ::testing::TestParamInfo<LateAnswer>& row) { return std::string(row.param.name); });

} // namespace
