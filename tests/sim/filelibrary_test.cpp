// The program card's file library through the program's own senders and
// receivers: the card is identified, takes the version, answers queries and
// piece statuses, and makes the version current at the commit.

#include "simfixture.h"

#include "support/cardrecord.h"

namespace {

// Each test starts with the card plugged, marked as the checked program card and probed, and with
// its own information read reporting success.
class CardLibrary : public SimLink {
protected:
    void SetUp() override
    {
        // The base SetUp resets the simulator, so it must run before Plug or the plugged card
        // would be wiped.
        SimLink::SetUp();
        Plug("card-library");
        host.checked = DeviceKind::LcdProgramCard;
        host.BeginOperation();
        ASSERT_EQ(Probe(), 0);
        ASSERT_EQ(host.GetInformation(1), QStringLiteral("Get LCD Information Successfully"));
    }

    int Query(const QByteArray& name)
    {
        // Gives -1 when the query cannot be sent, otherwise the card's reply: 11 before a file is
        // stored and 10 after, in the tests below.
        if (!host.QueryCardFile(static_cast<int>(name.size()), U(name))) return -1;
        return host.AwaitFileQueryReply();
    }

    // The program's verdict on each piece, sent once each.
    QList<int> Send(const QList<QByteArray>& pieces)
    {
        QList<int> results;
        for (const QByteArray& p : pieces) {
            host.m_busState = BusFileData;
            // A piece that cannot be written is recorded as -1, and no status is awaited for it.
            if (!host.DeviceWrite(U(p), static_cast<int>(p.size()), 150)) {
                results << -1;
                continue;
            }
            results << host.AwaitPacketStatus(4000);
        }
        return results;
    }
};

} // namespace

TEST_F(CardLibrary, CardIsIdentifiedInProtocolAAndReadInProtocolB)
{
    EXPECT_EQ(host.m_cardInfo.model, QByteArray("TUNECARD"));
    EXPECT_TRUE(host.m_cardInfo.hardware.contains("QX325"));
    EXPECT_EQ(host.m_cardInfo.fileLibraryVersion, QByteArray("2024.01.15"));
    EXPECT_FALSE(host.m_protocolA);
    // The card is identified in protocol A but left in protocol B at address 'g'.
    EXPECT_EQ(host.m_deviceAddress, 'g');
    // The program's connect command in protocol B is answered too.
    EXPECT_TRUE(host.SendCommand(CmdConnect));
    EXPECT_EQ(host.AwaitAck(CmdConnectReply, 50), 0);
}

TEST_F(CardLibrary, WholeExchangeStoresTheFileAndCommitsTheVersion)
{
    const QByteArray version = "2024.06.01";
    ASSERT_TRUE(host.WriteFileLibraryVersion(static_cast<int>(version.size()), U(version)));
    EXPECT_EQ(host.AwaitWriteAckB(FuncWriteRegisters, 0x89, 0x41, 150), 0);
    // The version is only staged: the current version stays the old one until the commit below.
    EXPECT_EQ(sim::StagedCardLibraryVersion(), version);

    // Each repetition is 24 bytes, nine for the section line and fifteen for the model line.
    const QByteArray file = QByteArray("[device]\nmodel=ROAD_ESC\n").repeated(6);   // 144 bytes
    EXPECT_EQ(Query("road_esc"), 11);
    EXPECT_EQ(Send(RecordPieces('g', file)), QList<int>({10, 10, 10}));
    EXPECT_EQ(Query("road_esc"), 10);
    // The card stores the padded record content, not the raw 144 bytes.
    EXPECT_EQ(sim::CardFiles().at("road_esc"), PaddedRecordContent(file));
    EXPECT_EQ(sim::CardLibraryVersion(), QByteArray("2024.01.15"));

    ASSERT_TRUE(host.SendCommand(CmdCommitFileLibrary));
    EXPECT_EQ(host.AwaitWriteAckB(FuncWriteRegister, 0x89, 0x49, 150), 0);
    ASSERT_TRUE(host.SendCommand(CmdReadFileLibraryVersion));
    EXPECT_EQ(host.AwaitFileLibraryVersion(200), 0);
    // Reading the version back after the commit shows the staged one.
    EXPECT_EQ(host.m_cardInfo.fileLibraryVersion, version);
}

TEST_F(CardLibrary, RefusalsReachTheProgramAsItsStatusCodes)
{
    const QByteArray file(100, 'r');   // two pieces
    const struct {
        const char* what;
        bool inject;
        sim::PieceFailure failure;
        uint16_t crcFlip;
        QList<int> results;
    } cases[] = {
        {"flash write failed", true, {1, 0x0B, false, {}}, 0, {10, 11}},
        {"length error", true, {0, 0x0D, false, {}}, 0, {13, 2}},   // the second piece is no record then
        {"crc error", false, {}, 0x8000, {10, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The CRC case injects nothing and passes crcFlip to RecordPieces instead.
        if (c.inject) sim::FailCardPiece(c.failure);
        ASSERT_EQ(Query("refused"), 11);
        EXPECT_EQ(Send(RecordPieces('g', file, c.crcFlip)), c.results);
        // No refusal may leave the file stored.
        EXPECT_EQ(sim::CardFiles().count("refused"), 0u);
    }
}

TEST_F(CardLibrary, IgnoredConnectsGoUnanswered)
{
    sim::IgnoreCardConnects(true);
    const uint64_t t0 = Now();
    ASSERT_TRUE(host.SendCommand(CmdConnect));
    // 2 is the result when no answer comes.
    EXPECT_EQ(host.AwaitAck(CmdConnectReply, 50), 2);
    EXPECT_GE(Now() - t0, 150u);   // three reads of 50 ms
    sim::IgnoreCardConnects(false);
    ASSERT_TRUE(host.SendCommand(CmdConnect));
    // Once connects are answered again, the same probe returns 0.
    EXPECT_EQ(host.AwaitAck(CmdConnectReply, 50), 0);
}
