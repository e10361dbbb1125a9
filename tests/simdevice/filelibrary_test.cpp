// The program card's file library, driven by hand-made frames: the version
// write and commit, the file query and the file record in 63-byte pieces.

#include "simhost.h"

#include "support/cardrecord.h"

#include <QList>

namespace {

constexpr char Card = 'g';
constexpr uint8_t Accepted = 0x0A;
constexpr uint8_t FlashFailed = 0x0B;
constexpr uint8_t CrcError = 0x0C;
constexpr uint8_t LengthError = 0x0D;

QByteArray QueryFrame(const QByteArray& name)
{
    QByteArray f = Bytes({Card, 0x66, 0x04, 0x43, 0x00, 0x37}) + name;
    f.append(QByteArray(61 - f.size(), ' '));
    return CloseB(f);
}

QByteArray VersionFrame(const QByteArray& text)
{
    QByteArray f = Bytes({Card, 0x66, 0x04, 0x10, 0x89, 0x41, 0x00, 0x08, 0x10}) + text.left(16);
    f.append(QByteArray(30 - f.size(), '\0'));
    return CloseB(f);
}

const QByteArray CommitFrame = CloseB(Bytes({Card, 0x66, 0x04, 0x06, 0x89, 0x49, 0xAA, 0x00}));

QByteArray ReadVersionFrame()
{
    return CloseB(Bytes({Card, 0x66, 0x04, 0x03, 0x89, 0x39, 0x00, 0x08}));
}

QByteArray Padded(const QByteArray& file)
{
    return PaddedRecordContent(file);
}

QList<QByteArray> Pieces(const QByteArray& file, uint16_t crcFlip = 0)
{
    return RecordPieces(Card, file, crcFlip);
}

bool CrcGood(const QByteArray& answer)
{
    const int n = static_cast<int>(answer.size()) - 2;
    return n > 0 && CloseB(answer.left(n)) == answer;
}

} // namespace

class SimFileLibrary : public SimHostTest {
protected:
    void SetUp() override
    {
        SimHostTest::SetUp();
        Open("card-library");
    }

    // The answer to a piece: its status byte (-1 for no answer).
    int Send(const QByteArray& piece)
    {
        EXPECT_EQ(piece.size(), 63);
        EXPECT_GT(Write(piece), 0);
        const QByteArray a = Answer(4000);
        if (a.isEmpty()) return -1;
        // The CRC of a piece answer is followed by one more byte.
        EXPECT_EQ(a.size(), 12);
        EXPECT_TRUE(CrcGood(a.left(11)));
        EXPECT_EQ(static_cast<uint8_t>(a.at(0)), 0x66);
        EXPECT_EQ(static_cast<uint8_t>(a.at(3)), 0x44);
        return static_cast<uint8_t>(a.at(8));
    }

    // Byte 5 of the query answer (-1 for no answer).
    int Query(const QByteArray& name)
    {
        EXPECT_GT(Write(QueryFrame(name)), 0);
        const QByteArray a = Answer(150);
        if (a.isEmpty()) return -1;
        EXPECT_TRUE(CrcGood(a));
        EXPECT_EQ(static_cast<uint8_t>(a.at(0)), 0x66);
        EXPECT_EQ(static_cast<uint8_t>(a.at(3)), 0x43);
        return static_cast<uint8_t>(a.at(5));
    }

    // Every piece sent once; the statuses in order.
    QList<int> SendAll(const QList<QByteArray>& pieces)
    {
        QList<int> statuses;
        for (const QByteArray& p : pieces) statuses << Send(p);
        return statuses;
    }

    QByteArray CardVersion()
    {
        Write(ReadVersionFrame());
        const QByteArray a = Answer(150);
        return a.size() == 25 ? Text16(a.mid(7, 16)) : QByteArray("(no answer)");
    }
};

TEST_F(SimFileLibrary, QueryTellsWhetherTheCardHoldsTheFile)
{
    sim::SetCardFile("config", "[common]\r\nversion=1\r\n");
    sim::SetCardFile("esc_road", "x");
    const struct {
        QByteArray name;
        int present;
    } cases[] = {
        {"config", 1},
        {"esc_road", 1},
        {"esc_roa", 0},              // names match whole, not as a prefix
        {"esc_road_v2", 0},
        {QByteArray(55, 'n'), 0},    // the longest name the frame holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(Query(c.name), c.present);
    }
    // A query whose CRC is wrong gets no answer.
    QByteArray bad = QueryFrame("config");
    bad[61] = static_cast<char>(bad.at(61) ^ 0x01);
    Write(bad);
    EXPECT_TRUE(Answer(150).isEmpty());
}

TEST_F(SimFileLibrary, RecordIsReassembledFromItsPiecesAndStoredWithItsPadding)
{
    // File sizes at the piece borders: 55 bytes fill one piece, 56 need two.
    const struct {
        int size;
        int pieces;
    } cases[] = {{1, 1}, {55, 1}, {56, 2}, {118, 2}, {119, 3}, {300, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Equal bytes throughout: the middle pieces are alike and still each taken.
        const QByteArray file(c.size, 'x');
        const QByteArray name = "file" + QByteArray::number(c.size);
        ASSERT_EQ(Query(name), 0);
        const QList<QByteArray> pieces = Pieces(file);
        ASSERT_EQ(pieces.size(), c.pieces);
        EXPECT_EQ(SendAll(pieces), QList<int>(c.pieces, Accepted));
        const auto files = sim::CardFiles();
        ASSERT_EQ(files.count(name), 1u);
        EXPECT_EQ(files.at(name), Padded(file));
        EXPECT_EQ(files.at(name).size() + 8, 63 * c.pieces);
        EXPECT_EQ(Query(name), 1);
    }
}

TEST_F(SimFileLibrary, RecordWithAWrongCrcIsRefusedAtItsLastPiece)
{
    const QByteArray file = QByteArray("[motor]\r\npoles=14\r\n").repeated(5);   // 95 bytes: two pieces
    ASSERT_EQ(Query("motor"), 0);
    EXPECT_EQ(SendAll(Pieces(file, 0x0100)), QList<int>({Accepted, CrcError}));
    EXPECT_TRUE(sim::CardFiles().empty());
    // Queried again and sent whole, it is stored.
    ASSERT_EQ(Query("motor"), 0);
    EXPECT_EQ(SendAll(Pieces(file)), QList<int>({Accepted, Accepted}));
    EXPECT_EQ(sim::CardFiles().at("motor"), Padded(file));
}

TEST_F(SimFileLibrary, RecordThatFillsNoWholePiecesOrFollowsNoQueryIsALengthError)
{
    // No query yet: the card does not know which file the record is.
    EXPECT_EQ(Send(Pieces("abc").first()), LengthError);
    ASSERT_EQ(Query("abc"), 0);
    QByteArray piece = Pieces("abc").first();
    piece[5] = static_cast<char>(piece.at(5) - 1);   // 54 + 8 bytes: not a whole piece
    EXPECT_EQ(Send(piece), LengthError);
    piece[4] = piece[5] = 0;                         // an empty record
    EXPECT_EQ(Send(piece), LengthError);
    EXPECT_TRUE(sim::CardFiles().empty());
    // A stored record used its query up.
    EXPECT_EQ(Send(Pieces("abc").first()), Accepted);
    EXPECT_EQ(Send(Pieces("abc").first()), LengthError);
    EXPECT_EQ(sim::CardFiles().size(), 1u);
}

TEST_F(SimFileLibrary, NewVersionStaysStagedUntilTheCommit)
{
    EXPECT_EQ(CardVersion(), "2024.01.15");
    // Committing with nothing staged is refused with an error answer.
    Write(CommitFrame);
    QByteArray a = Answer(150);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(static_cast<uint8_t>(a.at(3)), 0x83);
    EXPECT_EQ(sim::CardLibraryVersion(), "2024.01.15");

    Write(VersionFrame("2024.06.01"));
    a = Answer(150);
    EXPECT_EQ(a.left(8), Bytes({0x66, Card, 0x04, 0x10, 0x89, 0x41, 0x00, 0x08}));
    EXPECT_TRUE(CrcGood(a));
    EXPECT_EQ(sim::StagedCardLibraryVersion(), "2024.06.01");
    EXPECT_EQ(CardVersion(), "2024.01.15");
    EXPECT_EQ(sim::CardLibraryVersion(), "2024.01.15");

    Write(CommitFrame);
    a = Answer(150);
    EXPECT_EQ(a.left(8), Bytes({0x66, Card, 0x04, 0x06, 0x89, 0x49, 0xAA, 0x00}));
    EXPECT_TRUE(CrcGood(a));
    EXPECT_EQ(CardVersion(), "2024.06.01");
    EXPECT_EQ(sim::CardLibraryVersion(), "2024.06.01");
    EXPECT_TRUE(sim::StagedCardLibraryVersion().isEmpty());

    // A 16-character version fills the field without a NUL.
    Write(VersionFrame("ABCDEFGHIJKLMNOP"));
    Answer(150);
    Write(CommitFrame);
    Answer(150);
    EXPECT_EQ(CardVersion(), "ABCDEFGHIJKLMNOP");
}

TEST_F(SimFileLibrary, ChosenPieceFails)
{
    const QByteArray file(150, 'k');   // three pieces
    const struct {
        const char* what;
        sim::PieceFailure failure;
        QList<int> sends;      // the pieces sent, in order
        QList<int> statuses;   // their answers
        bool stored;
    } cases[] = {
        {"once", {1, FlashFailed, false, {}}, {0, 1, 1, 2}, {Accepted, FlashFailed, Accepted, Accepted}, true},
        {"always", {1, FlashFailed, true, {}}, {0, 1, 1, 1}, {Accepted, FlashFailed, FlashFailed, FlashFailed},
         false},
        {"crc error drops the record", {1, CrcError, false, {}}, {0, 1, 2}, {Accepted, CrcError, -1}, false},
        {"another file's piece", {1, FlashFailed, true, "other"}, {0, 1, 2}, {Accepted, Accepted, Accepted}, true},
        {"first piece of this file", {0, LengthError, false, "chosen"}, {0, 0, 1, 2},
         {LengthError, Accepted, Accepted, Accepted}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hid_close(m_dev);
        m_dev = nullptr;
        sim::Reset();
        Open("card-library");
        sim::FailCardPiece(c.failure);
        ASSERT_EQ(Query("chosen"), 0);
        const QList<QByteArray> p = Pieces(file);
        QList<int> statuses;
        for (int j : c.sends) statuses << Send(p[j]);
        EXPECT_EQ(statuses, c.statuses);
        EXPECT_EQ(sim::CardFiles().count("chosen"), c.stored ? 1u : 0u);
        if (c.stored) {
            EXPECT_EQ(sim::CardFiles().at("chosen"), Padded(file));
        }
    }
}

TEST_F(SimFileLibrary, LastPieceSentAgainAfterItsAnswerWasLostIsAnsweredAgainAndStoredOnce)
{
    const QList<QByteArray> p = Pieces(QByteArray(100, 'z'));
    ASSERT_EQ(Query("lost"), 0);
    EXPECT_EQ(Send(p[0]), Accepted);
    sim::InjectFault({sim::FaultKind::Silence});
    EXPECT_EQ(Send(p[1]), -1);
    EXPECT_EQ(Send(p[1]), Accepted);
    EXPECT_EQ(sim::CardFiles().at("lost"), Padded(QByteArray(100, 'z')));
    // Anything else in between: the piece is a stray report again.
    EXPECT_EQ(Query("lost"), 1);
    EXPECT_EQ(Send(p[1]), -1);
}

TEST_F(SimFileLibrary, QueryInTheMiddleOfARecordEndsIt)
{
    const QList<QByteArray> p = Pieces(QByteArray(150, 'q'));
    ASSERT_EQ(Query("first"), 0);
    EXPECT_EQ(Send(p[0]), Accepted);
    ASSERT_EQ(Query("second"), 0);
    // The rest of the first record is no record now.
    EXPECT_EQ(Send(p[1]), -1);
    EXPECT_EQ(SendAll(p), QList<int>({Accepted, Accepted, Accepted}));
    const auto files = sim::CardFiles();
    EXPECT_EQ(files.count("first"), 0u);
    EXPECT_EQ(files.count("second"), 1u);
}

TEST_F(SimFileLibrary, CardSpeaksProtocolAAtItsPairAndProtocolBAtItsAddress)
{
    const QByteArray probeA = Bytes({0xAB, 0x00, 0xFF, 0xBA});
    const QByteArray probeB = CloseB(Bytes({Card, 0x66, 0x04, 0x03, 0x2C, 0x24, 0x00, 0x01}));
    Write(probeA);
    EXPECT_EQ(Answer(), Bytes({0xAB, 0x01, 0xFE, 0xBA}));
    Write(probeB);
    const QByteArray b = Answer();
    EXPECT_EQ(b.size(), 11);
    EXPECT_EQ(b.mid(3, 3), Bytes({0x03, 0x2C, 0x24}));

    const QByteArray info = ReadBlockA(0xAB, CloseA(Bytes({0xAB, 7, 0, 0, 0}), 0xBA));
    EXPECT_EQ(Text16(info.mid(32, 16)), "TUNECARD");
    EXPECT_TRUE(Text16(info.mid(16, 16)).contains("QX325"));
    // The same block as two pages of 16 registers in protocol B.
    QByteArray pages;
    for (int page = 0; page < 2; ++page) {
        const int reg = 0x2C25 + 16 * page;
        Write(CloseB(Bytes({Card, 0x66, 0x04, 0x03, reg >> 8, reg & 0xFF, 0x00, 0x10})));
        pages += Answer().mid(7, 32);
    }
    EXPECT_EQ(pages, info);

    // Connects left unanswered, in both protocols, while told so.
    sim::IgnoreCardConnects(true);
    for (const QByteArray& probe : {probeA, probeB}) {
        Write(probe);
        EXPECT_TRUE(Answer(150).isEmpty());
    }
    EXPECT_EQ(Query("config"), 0);   // everything else is answered
    sim::IgnoreCardConnects(false);
    Write(probeA);
    EXPECT_FALSE(Answer().isEmpty());
}
