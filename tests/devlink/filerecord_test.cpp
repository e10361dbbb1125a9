// A file record written to the program card piece by piece, against a
// scripted card that answers each piece with a status of the test's choice.

#include "devlink/testhost.h"
#include "scriptedhid.h"
#include "support/testsupport.h"

#include "devlink/frames.h"
#include "shell/logger.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace {

using Outcome = DeviceLink::RecordOutcome;

// The card's status answer (function 0x44): the record's length field and
// the piece's number, the status, CRC one byte before the end.
QByteArray Status(uint8_t status, uint16_t lengthField, int piece)
{
    QByteArray f = QByteArray::fromHex("66640444");
    for (int v : {int(lengthField), piece}) {
        f.append(char(v >> 8));
        f.append(char(v & 0xFF));
    }
    f.append(char(status));
    AppendModbusCrc(f);
    f.append('\0');
    return f;
}

constexpr uint8_t Accepted = 0x0A;
constexpr uint8_t FlashFailed = 0x0B;
constexpr uint8_t CrcError = 0x0C;
constexpr uint8_t LengthError = 0x0D;
constexpr int Silent = -1;
// Accepted, but the status comes only with the next piece's, ahead of it.
constexpr int Held = -2;
// A CRC error, behind a copy of the previous piece's status (a card that
// sent that status twice).
constexpr int CrcBehindACopy = -3;

class FileRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scripted::AttachSingleDevice(host));
        host.BeginOperation();
        // Every 63-byte write is a piece: it is kept, and answered with the
        // next scripted status (accepted once the script is used up).
        scripted::Get().onWrite = [this](const QByteArray& report) {
            if (uint8_t(report[0]) != 253) return;
            const QByteArray piece = scripted::Payload(report, RecordPieceSize);
            pieces.push_back(piece);
            times.push_back(vc.clock.NowMs());
            // A piece sent again keeps its number.
            if (piece.startsWith(QByteArray::fromHex("64660444"))) {
                recordPieces.clear();
                lengthField = uint16_t((uint8_t(piece[4]) << 8) | uint8_t(piece[5]));
            }
            int number = int(std::find(recordPieces.begin(), recordPieces.end(), piece) - recordPieces.begin());
            if (number == int(recordPieces.size())) recordPieces.push_back(piece);
            for (; !held.empty(); held.pop_front()) scripted::QueueAnswer(Status(Accepted, lengthField, held.front()));
            int status = Accepted;
            if (!script.empty()) {
                status = script.front();
                script.pop_front();
            }
            if (status == CrcBehindACopy) {
                scripted::QueueAnswer(Status(Accepted, lengthField, number - 1));
                status = CrcError;
            }
            if (status == Held)
                held.push_back(number);
            else if (status != Silent)
                scripted::QueueAnswer(Status(uint8_t(status), lengthField, number));
        };
    }

    ScopedVirtualClock vc;
    TestHost host;
    std::deque<int> script;
    std::deque<int> held;   // numbers of the pieces whose status is held
    std::vector<QByteArray> recordPieces;
    uint16_t lengthField = 0;
    std::vector<QByteArray> pieces;
    std::vector<uint64_t> times;
};

TEST_F(FileRecord, EveryPieceAcceptedSendsTheRecordInOrder)
{
    const QByteArray record = ::FileRecord('d', QByteArray(119, 'r'));
    int failures = 7;
    EXPECT_EQ(host.SendFileRecord(record, failures), Outcome::Sent);
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0] + pieces[1] + pieces[2], record);
    EXPECT_EQ(host.m_busState, BusFileData);
    // Accepted pieces follow each other after 20 ms (and the 1 ms answer).
    EXPECT_GE(times[1] - times[0], 20u);
    EXPECT_LT(times[1] - times[0], 30u);
}

TEST_F(FileRecord, StatusDecidesBetweenResendAndAbandon)
{
    const QByteArray record = ::FileRecord('d', QByteArray(119, 'r'));
    struct Case {
        const char* name;
        std::deque<int> script;
        Outcome outcome;
        std::vector<int> written;   // piece index of every write
        int failures;
    };
    const Case cases[] = {
        // Flash failure or silence: the same piece again; an accepted piece resets the count.
        {"flash failure", {Accepted, FlashFailed}, Outcome::Sent, {0, 1, 1, 2}, 0},
        {"flash failure on the last piece", {Accepted, Accepted, FlashFailed}, Outcome::Sent, {0, 1, 2, 2}, 0},
        // CRC or length error: the record is given up at once.
        {"crc error", {Accepted, CrcError}, Outcome::Abandoned, {0, 1}, 1},
        {"length error", {LengthError}, Outcome::Abandoned, {0}, 1},
        // A status that comes late is dropped before the next piece, or taken
        // for the piece sent again; every status is accounted for before the
        // last piece, so its answer is its own.
        {"late status", {Accepted, Held}, Outcome::Sent, {0, 1, 1, 2}, 0},
        // The refusal of the piece sent again comes after the late status
        // was taken for it: the record is given up all the same.
        {"refusal behind a late status", {Accepted, Held, CrcError}, Outcome::Abandoned, {0, 1, 1}, 1},
        // The last piece's answer may be an earlier piece's: the statuses
        // still due are awaited; all accepted, the record is sent; a refusal
        // among them ends it; none within a status wait, the card is asked again.
        {"late statuses up to the last piece", {Accepted, Held, Held, Accepted}, Outcome::Sent, {0, 1, 1, 2}, 0},
        {"refusal of the last piece behind late statuses", {Accepted, Held, Held, CrcError}, Outcome::Abandoned, {0, 1, 1, 2}, 1},
        {"silence", {Accepted, Silent}, Outcome::Unconfirmed, {0, 1, 1, 2}, 0},
        // A status carries its piece's number: a copy of the previous
        // piece's "accepted" is passed over and the refusal behind it counts,
        // on the last piece too, where nothing comes after it to catch it.
        {"refusal behind a copy of the previous status", {Accepted, CrcBehindACopy}, Outcome::Abandoned, {0, 1}, 1},
        {"last piece refused behind a copy", {Accepted, Accepted, CrcBehindACopy}, Outcome::Abandoned, {0, 1, 2}, 1},
        {"silence on the last piece", {Accepted, Accepted, Silent}, Outcome::Unconfirmed, {0, 1, 2, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script = c.script;
        held.clear();
        host.m_cardLedger = {};
        scripted::Get().reads.clear();
        pieces.clear();
        int failures = 0;
        EXPECT_EQ(host.SendFileRecord(record, failures), c.outcome);
        EXPECT_EQ(failures, c.failures);
        ASSERT_EQ(pieces.size(), c.written.size());
        for (size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(pieces[i], RecordPiece(record, c.written[i])) << i;
        EXPECT_TRUE(host.m_connected);
    }
}

TEST_F(FileRecord, RepeatedFailuresStopTheRecord)
{
    const QByteArray record = ::FileRecord('d', QByteArray(119, 'r'));
    script.assign(100, FlashFailed);
    script.front() = Accepted;
    int failures = 0;
    EXPECT_EQ(host.SendFileRecord(record, failures), Outcome::Stopped);
    // Piece 0, then piece 1 until the count passed 19.
    EXPECT_EQ(pieces.size(), 21u);
    EXPECT_EQ(failures, 20);
    EXPECT_FALSE(host.m_connected);

    // A cleared flag stops before anything is written.
    host.BeginOperation();
    host.m_hSending = false;
    pieces.clear();
    failures = 0;
    EXPECT_EQ(host.SendFileRecord(record, failures), Outcome::Stopped);
    EXPECT_TRUE(pieces.empty());
    EXPECT_FALSE(host.m_connected);
}

TEST_F(FileRecord, FileBytesNeverReachTheLog)
{
    QByteArray file;
    for (int i = 0; i < 300; ++i) file.append(char('A' + i % 26));
    const QByteArray record = ::FileRecord('d', file);
    QFile log(QString::fromStdString(GetLogger(7).path()));
    const qint64 before = log.size();
    int failures = 0;
    ASSERT_EQ(host.SendFileRecord(record, failures), Outcome::Sent);

    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    ASSERT_TRUE(log.seek(before));
    const QString text = QString::fromUtf8(log.readAll()).toUpper();
    ASSERT_TRUE(text.contains(QString::fromLatin1(record.left(RecordHeaderSize).toHex().toUpper())));
    for (qsizetype at = 0; at + 8 <= file.size(); ++at)
        ASSERT_FALSE(text.contains(QString::fromLatin1(file.mid(at, 8).toHex().toUpper()))) << at;
}

} // namespace
