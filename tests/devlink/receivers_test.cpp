// Verdicts and side effects of the answer receivers, on scripted answers.

#include "devlink/testhost.h"
#include "scriptedhid.h"
#include "support/testsupport.h"

#include "devlink/frames.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// A protocol-B answer: the body with its Modbus CRC appended.
QByteArray B(const char* hexBody)
{
    QByteArray f = Hex(hexBody);
    AppendModbusCrc(f);
    return f;
}

// A file-data answer (function 0x44): CRC one byte before the end.
QByteArray FileData(uint8_t status)
{
    QByteArray f = Hex("66670444000A0A00");
    f.append(char(status));
    AppendModbusCrc(f);
    f.append('\0');
    return f;
}

// A 24-byte channel answer: header, command, eight presence flags at bytes 5 to 12, and the
// swapped-nibble trailer at 23; every other byte is zero. flags must hold at least eight bytes.
QByteArray ChannelAnswer(uint8_t header, uint8_t command, const QByteArray& flags)
{
    QByteArray f(24, '\0');
    f[0] = char(header);
    f[1] = char(command);
    for (int k = 0; k < 8; ++k) f[5 + k] = flags[k];
    f[23] = char(SwapNibbles(header));
    return f;
}

class Receivers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scripted::AttachSingleDevice(host));
    }
    void Answer(const QByteArray& payload) { scripted::QueueAnswer(payload); }
    // Reads the virtual clock, so the elapsed times below are exact sums of timeouts and pauses.
    uint64_t Now() { return vc.clock.NowMs(); }

    ScopedVirtualClock vc;
    TestHost host;
};

TEST_F(Receivers, NoDeviceListedIsNoAnswer)
{
    // With no device listed, every receiver gives verdict 2 even though an answer is queued.
    host.ClearDeviceList();
    Answer(Hex("AB01FEBA"));
    EXPECT_EQ(host.AwaitAck(CmdConnectReply, 50), 2);
    EXPECT_EQ(host.AwaitAckFast(CmdConnectReply), 2);
    EXPECT_EQ(host.AwaitMaxValues(50), 2);
    EXPECT_EQ(host.AwaitFileQueryReply(), 2);
}

TEST_F(Receivers, AwaitAckConnectAnswer)
{
    Answer(Hex("AB01FEBA"));
    // Verdicts: 0 is the expected answer, 1 a wrong one and 2 none. The protocol-A connect reply
    // also selects protocol A.
    EXPECT_EQ(host.AwaitAck(CmdConnectReply, 50), 0);
    EXPECT_TRUE(host.m_protocolA);

    Answer(Hex("AB02FDBA"));   // an echo of another command
    EXPECT_EQ(host.AwaitAck(CmdConnectReply, 50), 1);

    // Nothing: three failed reads, each followed by 5 ms.
    const uint64_t before = Now();
    EXPECT_EQ(host.AwaitAck(CmdConnectReply, 50), 2);
    EXPECT_EQ(Now() - before, 3u * (50 + 5));
}

TEST_F(Receivers, ProtocolBConnectAnswerSelectsProtocolBAndCarriesTheFlags)
{
    // The last byte before the CRC carries the capability flags. 0x05 sets m_countLayout and
    // m_advancedCurves and clears m_hasModeTable; 0x02 gives the opposite settings.
    Answer(B("666404032C24020005"));
    EXPECT_EQ(host.AwaitAck(CmdConnectReply, 50), 0);
    EXPECT_FALSE(host.m_protocolA);
    EXPECT_TRUE(host.m_countLayout);
    EXPECT_FALSE(host.m_hasModeTable);
    EXPECT_TRUE(host.m_advancedCurves);

    Answer(B("666404032C24020002"));
    EXPECT_EQ(host.AwaitAckFast(CmdConnectReply), 0);
    EXPECT_FALSE(host.m_countLayout);
    EXPECT_TRUE(host.m_hasModeTable);
    EXPECT_FALSE(host.m_advancedCurves);

    // An error answer for the capability register still selects protocol B.
    host.m_protocolA = true;
    // An exception answer (function 0x83) still selects protocol B but counts as a wrong answer.
    Answer(B("666404832C24"));
    EXPECT_EQ(host.AwaitAck(CmdConnectReply, 50), 1);
    EXPECT_FALSE(host.m_protocolA);
}

TEST_F(Receivers, ProgramCardRefusesProtocolBInAwaitAckFast)
{
    // For the program card, the fast receiver rejects a protocol-B connect answer and leaves the
    // protocol and the flags as they were.
    host.checked = DeviceKind::LcdProgramCard;
    Answer(B("666404032C24020005"));
    EXPECT_EQ(host.AwaitAckFast(CmdConnectReply), 1);
    EXPECT_TRUE(host.m_protocolA);
    EXPECT_FALSE(host.m_countLayout);
}

TEST_F(Receivers, AwaitAckForTheAcknowledgementByBusState)
{
    // Verdict 2: the answer belongs to another request; it is read past and
    // nothing else comes.
    struct Case { int32_t state; const char* body; int verdict; };
    // In each bus state one answer kind is accepted. An exception answer is wrong, and an answer
    // of another request is read past, so verdict 2 follows when nothing else is queued.
    const Case cases[] = {
        {BusRestoreDefaults, "666404062B015500", 0},
        {BusRestoreDefaults, "666404100000000000", 1},
        {BusBootEntry, "666404062AF85500", 0},
        {BusBootEntry, "666404062B015500", 2},
        {BusBootEntry, "666404832AF804", 1},
        {BusBlockStart, "66640441000104000000", 0},
        {BusBlockStart, "6664044100010400000A", 2},   // the block's end status
        {BusBlockStart, "666404062AF85500", 2},
        {BusBlockStart, "6664048300010400", 1},
        {BusImageTail, "666404102AF90008", 0},
        {BusImageTail, "6664044100010400000A", 2},
        {BusImageTail, "666404832AF904", 1},
    };
    for (const Case& c : cases) {
        host.m_busState = c.state;
        Answer(B(c.body));
        EXPECT_EQ(host.AwaitAck(CmdAck, 150), c.verdict) << "state " << c.state << " " << c.body;
    }
    // Any other state: a pause of 150 ms and no answer, whatever arrived.
    host.m_busState = BusChunkWrite;
    Answer(B("666404173538000A"));
    const uint64_t before = Now();
    EXPECT_EQ(host.AwaitAck(CmdAck, 150), 2);
    EXPECT_EQ(Now() - before, 150u);

    // The short ACK echo is accepted in any state.
    Answer(Hex("AB02FDBA"));
    EXPECT_EQ(host.AwaitAck(CmdAck, 150), 0);
    // A protocol-B frame for any other command: no answer.
    Answer(B("666404032C24020005"));
    EXPECT_EQ(host.AwaitAck(CmdScanChannels, 150), 2);
}

TEST_F(Receivers, AwaitBlockAckStatuses)
{
    struct Case { int32_t state; QByteArray answer; int verdict; };
    // Builds a block-end answer (function 0x41) whose status is the byte just before the CRC.
    auto blockEnd = [](uint8_t status) {
        QByteArray body = Hex("666404410000000000");
        body.append(char(status));
        AppendModbusCrc(body);
        return body;
    };
    // Block-end statuses: 0x0A is accepted, 0x0B gives 3, 0x0C to 0x0F are wrong, and 0x00 is read
    // past. The short protocol-A ACK and NAK decide directly.
    const Case cases[] = {
        {BusChunkWrite, B("666404173538000A"), 0},
        {BusChunkWrite, B("666404063538000A"), 1},
        {BusBlockEnd, blockEnd(0x0A), 0},
        {BusBlockEnd, blockEnd(0x0B), 3},
        {BusBlockEnd, blockEnd(0x0C), 1},
        {BusBlockEnd, blockEnd(0x0D), 1},
        {BusBlockEnd, blockEnd(0x0E), 1},
        {BusBlockEnd, blockEnd(0x0F), 1},
        {BusBlockEnd, blockEnd(0x00), 2},   // the block start's acknowledgement: read past
        {BusBlockEnd, B("666404102AF90008"), 2},
        {BusChunkWrite, Hex("AB02FDBA"), 0},
        {BusChunkWrite, Hex("AB03FCBA"), 1},
    };
    for (const Case& c : cases) {
        host.m_busState = c.state;
        Answer(c.answer);
        EXPECT_EQ(host.AwaitBlockAck(CmdAck, 150), c.verdict) << c.answer.toHex().constData();
    }
}

TEST_F(Receivers, AwaitAckFastChannelFlagsAndReReads)
{
    // The adapter's pair is set first so that the channel answer's markers match.
    host.m_frameHeader = 0xA8;
    host.m_frameTrailer = 0x8A;
    const QByteArray flags = Hex("0100020000000001");
    Answer(ChannelAnswer(0xA8, CmdScanChannels, flags));
    EXPECT_EQ(host.AwaitAckFast(CmdScanChannels), 0);
    // Any nonzero flag byte marks its channel present, so 0x01 and 0x02 both count, and channels
    // 0, 2 and 7 are set.
    const std::array<bool, 8> expected = {true, false, true, false, false, false, false, true};
    EXPECT_EQ(host.m_channelPresent, expected);

    // A protocol-B frame while waiting for command 17: 150 ms, then read on
    // without counting it.
    Answer(B("666404032C24020005"));
    Answer(Hex("A811EE8A"));
    const uint64_t before = Now();
    EXPECT_EQ(host.AwaitAckFast(CmdScanChannels), 0);
    EXPECT_EQ(Now() - before, 150u);
    // The short reply after the pause decides the verdict, and protocol A stays selected.
    EXPECT_TRUE(host.m_protocolA);

    // Wrong protocol-A answer.
    Answer(Hex("A812ED8A"));
    EXPECT_EQ(host.AwaitAckFast(CmdScanChannels), 1);
}

TEST_F(Receivers, AwaitAckFastGivesUpOnAnEndlessStreamOfProtocolBFrames)
{
    for (int i = 0; i < 200; ++i) Answer(B("666404062B015500"));
    EXPECT_EQ(host.AwaitAckFast(CmdDisconnect), 2);
    // The receiver stops after a bounded number of reads instead of looping over a stream that
    // never ends.
    EXPECT_LT(scripted::Get().reads.size(), 200u);
}

TEST_F(Receivers, AwaitAckFlagsJudgesTheLastAnswer)
{
    Answer(Hex("AB11EEBA"));
    const uint64_t before = Now();
    EXPECT_EQ(host.AwaitAckFlags(CmdScanChannels, 40), 0);
    EXPECT_EQ(Now() - before, 3u * (40 + 5));   // reads on until three reads failed

    Answer(Hex("AB11EEBA"));
    Answer(Hex("AB12EDBA"));   // a wrong answer after a good one
    // The verdict follows the last answer, so a good reply followed by a wrong one gives 1.
    EXPECT_EQ(host.AwaitAckFlags(CmdScanChannels, 40), 1);
}

TEST_F(Receivers, AwaitMaxValuesCopiesTheBlock)
{
    QByteArray body = Hex("666404032C5520");
    QByteArray values("01600");
    values.append(QByteArray(27, '\x07'));
    body.append(values);
    // Seven head bytes (byte count 0x20 = 32), the 32 value bytes and two CRC bytes make 41. The
    // 32 values are copied into m_maxValues.
    AppendModbusCrc(body);   // 41 bytes
    Answer(body);
    EXPECT_EQ(host.AwaitMaxValues(50), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(host.m_maxValues.data()), 32), values);

    Answer(body);
    Answer(B("666404032C24020005"));
    // A wrong answer queued after a good block makes the verdict 1.
    EXPECT_EQ(host.AwaitMaxValues(50), 1);
}

TEST_F(Receivers, AwaitFileLibraryVersionStoresTheCardText)
{
    QByteArray body = Hex("666704038939 10");
    body.append(QByteArray(" LIB_2024.1 ", 12));
    body.append(QByteArray(4, '\0'));
    // Seven head bytes, a 16-byte text field and the CRC make 25. The stored version has its
    // blanks and NULs trimmed.
    AppendModbusCrc(body);   // 25 bytes
    Answer(body);
    EXPECT_EQ(host.AwaitFileLibraryVersion(200), 0);
    EXPECT_EQ(host.m_cardInfo.fileLibraryVersion, "LIB_2024.1");
}

TEST_F(Receivers, AwaitWriteAckB)
{
    Answer(B("666404173538000A"));
    // The function and both register bytes are compared. Any mismatch, such as register 0x3548 or
    // function 0x03, is a wrong answer, and a protocol-B match also clears m_protocolA.
    EXPECT_EQ(host.AwaitWriteAckB(FuncReadWriteRegisters, 0x35, 0x38, 0), 0);
    Answer(B("666404173548000A"));
    EXPECT_EQ(host.AwaitWriteAckB(FuncReadWriteRegisters, 0x35, 0x38, 0), 1);

    host.m_protocolA = true;
    Answer(B("6664041089410008"));
    EXPECT_EQ(host.AwaitWriteAckB(FuncWriteRegisters, 0x89, 0x41, 0), 0);
    EXPECT_FALSE(host.m_protocolA);

    Answer(B("666404033538000A"));
    EXPECT_EQ(host.AwaitWriteAckB(FuncReadRegisters, 0x35, 0x38, 0), 1);
}

TEST_F(Receivers, AwaitPacketStatusCodes)
{
    host.m_busState = BusFileData;
    struct Case { QByteArray answer; int verdict; };
    // Statuses 0x0A to 0x0D become 10 to 13. Any other status, and a protocol-A frame, become 11.
    const Case cases[] = {
        {FileData(0x0A), 10}, {FileData(0x0B), 11}, {FileData(0x0C), 12},
        {FileData(0x0D), 13}, {FileData(0x33), 11}, {Hex("AB02FDBA"), 11},
    };
    for (const Case& c : cases) {
        Answer(c.answer);
        EXPECT_EQ(host.AwaitPacketStatus(100), c.verdict) << c.answer.toHex().constData();
    }
    host.m_busState = BusFileQuery;
    Answer(FileData(0x0A));
    // In BusFileQuery the file-data answer gives 11 and is consumed, so the next call finds
    // nothing and returns 2.
    EXPECT_EQ(host.AwaitPacketStatus(100), 11);
    EXPECT_EQ(host.AwaitPacketStatus(100), 2);
}

TEST_F(Receivers, AwaitFileQueryReply)
{
    struct Case { QByteArray answer; int verdict; };
    // For function 0x43 answers, the status byte gives 10 or 11 and any other status gives 1. A
    // different function or a protocol-A frame is wrong.
    const Case cases[] = {
        {B("6667044300010000"), 10},
        {B("6667044300000000"), 11},
        {B("6667044300050000"), 1},
        {B("6667040300010000"), 1},
        {Hex("AB02FDBA"), 1},
    };
    for (const Case& c : cases) {
        Answer(c.answer);
        EXPECT_EQ(host.AwaitFileQueryReply(), c.verdict) << c.answer.toHex().constData();
    }
    EXPECT_EQ(host.AwaitFileQueryReply(), 2);
}

// The receivers of the card's library exchange take only the answer of
// their own request; the answers of the others (late ones) are passed over
// and counted as seen.
TEST_F(Receivers, LibraryReceiversPassOverTheAnswersOfTheOtherLibraryRequests)
{
    using Kind = DeviceLink::CardAnswer;
    const QByteArray connect = B("666704032C24020000");
    const QByteArray version = B("6667041089410008");
    const QByteArray query = B("6667044300010037");
    const QByteArray piece = FileData(0x0A);
    const QByteArray commit = B("666704068949AA00");
    struct Case {
        const char* name;
        QByteArray own;
        std::function<int()> await;
        int verdict;
    };
    const Case cases[] = {
        {"connect", connect, [this] { return host.AwaitCardAnswer(Kind::Connect, 50); }, 0},
        {"version", version, [this] { return host.AwaitCardAnswer(Kind::Version, 150); }, 0},
        {"query", query, [this] { return host.AwaitFileQueryReply(); }, 10},
        {"piece", piece, [this] { return host.AwaitPacketStatus(4000); }, 10},
        {"commit", commit, [this] { return host.AwaitCardAnswer(Kind::Commit, 150); }, 0},
    };
    host.m_busState = BusFileData;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ledger counts the query and piece answers still expected. Each one seen, whether
        // taken or passed over, lowers its count by one, so both end at 1 whichever answer was
        // awaited.
        host.m_cardLedger = {2, 2};
        for (const QByteArray& other : {connect, version, query, piece, commit})
            if (other != c.own) Answer(other);
        Answer(c.own);
        EXPECT_EQ(c.await(), c.verdict);
        EXPECT_EQ(host.m_cardLedger.queries, 1);
        EXPECT_EQ(host.m_cardLedger.pieces, 1);
        // Nothing is left queued, so a second wait finds no answer.
        EXPECT_EQ(c.await(), 2);
    }
    // An answer of no library request is a wrong answer, as before; the
    // card's refusal of the commit is the commit's answer.
    Answer(B("6667040300010000"));
    // A function 0x03 answer is wrong for the commit. Exception answers naming 0x8949 and 0x8941
    // answer the commit and the version, both as wrong answers.
    EXPECT_EQ(host.AwaitCardAnswer(Kind::Commit, 150), 1);
    Answer(B("66670483894904"));
    EXPECT_EQ(host.AwaitCardAnswer(Kind::Commit, 150), 1);
    Answer(B("66670483894104"));
    EXPECT_EQ(host.AwaitCardAnswer(Kind::Version, 150), 1);
}

TEST_F(Receivers, AnswersWaitingBeforeALibraryRequestAreDroppedAndCounted)
{
    host.m_cardLedger = {1, 3};
    Answer(B("6667044300010037"));
    Answer(FileData(0x0A));
    Answer(B("666704068949AA00"));
    // Dropping takes every waiting answer: the query and the piece lower the ledger to 0 and 2,
    // the commit is dropped as well, and false means no piece refused its record.
    EXPECT_FALSE(host.DropCardAnswers());
    EXPECT_EQ(host.m_cardLedger.queries, 0);
    EXPECT_EQ(host.m_cardLedger.pieces, 2);
    EXPECT_EQ(host.AwaitCardAnswer(DeviceLink::CardAnswer::Commit, 150), 2);
    // A dropped piece status that refuses its record is told.
    for (const uint8_t status : {0x0C, 0x0D}) {
        Answer(FileData(status));
        // Statuses 0x0C and 0x0D refuse the record, so true is returned. Each dropped piece still
        // lowers the count, from 2 to 0.
        EXPECT_TRUE(host.DropCardAnswers());
    }
    EXPECT_EQ(host.m_cardLedger.pieces, 0);
}

} // namespace
