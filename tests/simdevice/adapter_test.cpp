// The simulated link adapter with eight channels: its own answers to the
// link commands, the routing of every other frame to the chosen channel,
// and the receivers behind the tool's reports.

#include "simhost.h"

#include <cstring>

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

QByteArray Link(uint8_t header, uint8_t command, uint8_t argument)
{
    return CloseA(Bytes({header, command, 0, 0, argument}), SwapNibbles(header));
}

const QByteArray kReadRegisters = Hex("010300000004 4409");

class SimLinkAdapter : public SimHostTest {
protected:
    void SetUp() override
    {
        SimHostTest::SetUp();
        Open("link-8ch");
    }

    // The tool's report as the program writes it: 65 bytes, the frame from
    // byte 1 and its length in byte 48.
    void WriteTool(const QByteArray& frame)
    {
        unsigned char report[65] = {};
        report[0] = 0x0A;
        std::memcpy(report + 1, frame.constData(), static_cast<size_t>(frame.size()));
        report[48] = static_cast<unsigned char>(frame.size());
        ASSERT_EQ(hid_write(m_dev, report, sizeof report), 65);
    }

    void Select(int channel, uint8_t header = 0xA8)
    {
        Write(Link(header, 18, static_cast<uint8_t>(channel)));
        ASSERT_EQ(Answer(), ShortFrameOf(header, 2)) << "channel " << channel;
    }

    static QByteArray ShortFrameOf(uint8_t header, uint8_t command)
    {
        return Bytes({header, command, command ^ 0xFF, SwapNibbles(header)});
    }
};

TEST_F(SimLinkAdapter, PresencePacketOnThePairTheScanCameOn)
{
    // Controllers on channels 2, 5 and 7; the receivers on 3 and 6 are not controllers.
    Write(Link(0xA8, 17, 0));
    const QByteArray onUart = Read();
    EXPECT_EQ(onUart, Hex("04 A811000000 0001000001000100 0000000000000000 0D68 8A"));
    Write(CloseA(Bytes({0xB6, 17, 0, 0, 1}), 0x6B));
    EXPECT_EQ(Read(), Hex("04 B611000000 0001000001000100 0000000000000000 C0F5 6B"));
    EXPECT_EQ(sim::RoutedChannel(), 0);
}

TEST_F(SimLinkAdapter, SelectionRoutesLaterFramesToThatChannelOnly)
{
    const QByteArray probeA = ShortFrameOf(0xA9, 0);
    Write(probeA);
    EXPECT_TRUE(Answer().isEmpty()) << "no channel chosen yet";

    Select(2);
    EXPECT_EQ(sim::RoutedChannel(), 2);
    Write(probeA);
    EXPECT_EQ(Answer(), ShortFrameOf(0xA9, 1));
    EXPECT_EQ(Text16(ReadBlockA(0xA9, CloseA(Bytes({0xA9, 7, 0, 0, 0}), 0x9A)).mid(32, 16)), "MARINE_ESC");

    // Acknowledged on the pair it came on; the protocol-B controller on 5.
    Select(5, 0xB6);
    Write(probeA);
    EXPECT_TRUE(Answer().isEmpty());
    Write(ReadRequestB(0x2C24, 1));
    EXPECT_EQ(Answer().mid(3, 3), Bytes({0x03, 0x2C, 0x24}));

    Select(7);
    EXPECT_EQ(Text16(ReadBlockA(0xA9, CloseA(Bytes({0xA9, 7, 0, 0, 0}), 0x9A)).mid(32, 16)), "Corvelle_V4");

    // An empty channel and a receiver's channel answer no controller frame.
    for (int channel : {1, 3}) {
        Select(channel);
        Write(probeA);
        EXPECT_TRUE(Answer().isEmpty()) << "channel " << channel;
    }
    // Channels outside 1..8 are refused and the routing stays.
    for (int channel : {0, 9}) {
        Write(Link(0xA8, 18, static_cast<uint8_t>(channel)));
        EXPECT_EQ(Answer(), ShortFrameOf(0xA8, 3));
    }
    EXPECT_EQ(sim::RoutedChannel(), 3);
}

// What a test puts on a channel: a copy of another channel's controller,
// another firmware text, or silence; the wire log names the channel routed to.
TEST_F(SimLinkAdapter, ChannelsCanHoldCopiesOtherFirmwareOrStaySilent)
{
    const QByteArray info = CloseA(Bytes({0xA9, 7, 0, 0, 0}), 0x9A);
    ASSERT_TRUE(sim::CopyChannelController(2, 4));
    ASSERT_TRUE(sim::SetChannelFirmware(4, "2.2.0"));
    ASSERT_TRUE(sim::SetChannelSilent(7));
    EXPECT_FALSE(sim::CopyChannelController(3, 8)) << "a receiver is no controller";
    EXPECT_FALSE(sim::SetChannelSilent(1)) << "nothing on channel 1";
    EXPECT_FALSE(sim::SetChannelFirmware(9, "1.0"));

    // The scan lists the copy and the silent channel alike.
    Write(Link(0xA8, 17, 0));
    EXPECT_EQ(Read().mid(6, 8), Hex("0001000101000100"));

    Select(4);
    const QByteArray block = ReadBlockA(0xA9, info);
    EXPECT_EQ(Text16(block.mid(32, 16)), "MARINE_ESC");
    EXPECT_EQ(Text16(block.left(16)), "2.2.0");
    Select(2);
    EXPECT_EQ(Text16(ReadBlockA(0xA9, info).left(16)), "2.0.1") << "the original keeps its firmware";

    sim::ClearWireLog();
    Write(Link(0xA8, 18, 7));
    EXPECT_TRUE(Answer().isEmpty()) << "the silent channel's selection is not acknowledged";
    EXPECT_EQ(sim::RoutedChannel(), 2);
    Select(4);
    std::vector<int> channels;
    for (const sim::WireReport& r : sim::WireLog()) channels.push_back(r.channel);
    // The silent selection stays on channel 2; the acknowledged one and its ACK are on 4.
    EXPECT_EQ(channels, (std::vector<int>{2, 4, 4}));
    EXPECT_TRUE(sim::ChannelProgrammed(4).firmware.isEmpty());
    EXPECT_TRUE(sim::ChannelProgrammed(3).driver.isEmpty());
}

// A copy of one channel's acknowledgement, coming after the selection of a
// silent channel, reads like the acknowledgement of that one.
TEST_F(SimLinkAdapter, ARepeatedSelectionAcknowledgementFollowsTheNextSelection)
{
    ASSERT_TRUE(sim::SetChannelSilent(5));
    sim::InjectFault({sim::FaultKind::Repeat}, [](const QByteArray& p) { return p == ShortFrameOf(0xA8, 2); });
    Select(2);
    sim::ClearWireLog();
    Write(Link(0xA8, 18, 5));
    EXPECT_EQ(Answer(), ShortFrameOf(0xA8, 2));
    EXPECT_TRUE(Answer().isEmpty());
    EXPECT_EQ(sim::RoutedChannel(), 2);
    const auto& log = sim::WireLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].direction, sim::Direction::DeviceToHost);
    EXPECT_EQ(log[1].channel, 2);
    EXPECT_EQ(log[1].adapter, 1);
}

TEST_F(SimLinkAdapter, AnswersForItselfOnItsOwnPairAndEchoesTheModeCommand)
{
    Write(ShortFrameOf(0xA8, 0));
    EXPECT_EQ(Answer(), ShortFrameOf(0xA8, 1));
    EXPECT_EQ(Text16(ReadBlockA(0xA8, CloseA(Bytes({0xA8, 7, 0, 0, 0}), 0x8A)).mid(32, 16)), "TRAVOBUS");
    Write(CloseA(Bytes({0xA8, 21, 0, 0, 3}), 0x8A));
    EXPECT_EQ(Answer(), ShortFrameOf(0xA8, 21));
    EXPECT_EQ(sim::LinkMode(), 3);
}

TEST_F(SimLinkAdapter, ToolReportsReachTheReceiverOnlyInParameterMode)
{
    Select(3);
    WriteTool(kReadRegisters);
    EXPECT_TRUE(Read().isEmpty()) << "not in parameter mode";

    Write(Link(0xA8, 21, 3));
    Answer();
    sim::ClearWireLog();
    WriteTool(kReadRegisters);
    const QByteArray answer = Read();
    EXPECT_EQ(answer, Hex("0A 01030800241234ABCD0000F2B8") + QByteArray(34, '\0') + Hex("0D"));
    // The wire log holds the 49 bytes of each report.
    const auto& log = sim::WireLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].report, Hex("0A 0103000000044409") + QByteArray(39, '\0') + Hex("08"));
    EXPECT_EQ(log[1].report, answer);

    // Red and blue, counter-clockwise: registers 0 and 3 change, 1 and 2 are
    // written as given. A receiver's channel made silent is not routed to:
    // the report still reaches the one on channel 3.
    ASSERT_TRUE(sim::SetChannelSilent(6));
    Write(Link(0xA8, 18, 6));
    EXPECT_TRUE(Answer().isEmpty());
    WriteTool(Hex("01 10 0000 0004 08 00A4 1234 ABCD 0001 911D"));
    EXPECT_EQ(Read().mid(1, 8), Hex("01 10 0000 0004 C1CA"));
    EXPECT_EQ(sim::ReceiverRegisters(3), (std::vector<uint16_t>{0x00A4, 0x1234, 0xABCD, 0x0001}));
    EXPECT_EQ(sim::ReceiverRegisters(6), (std::vector<uint16_t>{0x00C4, 0x0102, 0x0304, 0x0001}));
    EXPECT_TRUE(sim::ReceiverRegisters(2).empty());

    // A protocol-B request in report 10 is still a protocol-B request.
    Select(5);
    Write(ReadRequestB(0x2C24, 1));
    EXPECT_EQ(Answer().mid(3, 3), Bytes({0x03, 0x2C, 0x24}));
    // A controller's channel has no receiver.
    WriteTool(kReadRegisters);
    EXPECT_TRUE(Read().isEmpty());
}

TEST_F(SimLinkAdapter, ReceiverRefusesWhatIsNotAValidRequest)
{
    Write(Link(0xA8, 21, 3));
    Answer();
    Select(6);
    struct Case { const char* what; QByteArray request; QByteArray answer; };
    const Case cases[] = {
        {"read past register 3", Hex("010300020004 E5C9"), Hex("018302 C0F1")},
        {"unknown function", Hex("010600000001 480A"), Hex("018601 83A0")},
        {"bad CRC", Hex("010300000004 4408"), QByteArray()},
        {"another slave", Hex("020300000004 443A"), QByteArray()},
    };
    for (const Case& c : cases) {
        WriteTool(c.request);
        const QByteArray a = Read();
        EXPECT_EQ(a.isEmpty() ? QByteArray() : a.mid(1, c.answer.size()), c.answer) << c.what;
    }
    EXPECT_EQ(sim::ReceiverRegisters(6), (std::vector<uint16_t>{0x00C4, 0x0102, 0x0304, 0x0001}));
}

TEST_F(SimLinkAdapter, FaultsOnToolAnswers)
{
    Write(Link(0xA8, 21, 3));
    Answer();
    Select(3);
    struct Case { const char* what; sim::Fault fault; QByteArray answer; };
    const Case cases[] = {
        {"exception", {sim::FaultKind::Exception}, Hex("018304 40F3")},
        {"bad CRC", {sim::FaultKind::BadCrc}, Hex("01030800241234ABCD0000 0DB8")},
        {"short", {sim::FaultKind::Short}, Hex("01030600241234ABCD AB61")},
        {"silence", {sim::FaultKind::Silence}, QByteArray()},
    };
    for (const Case& c : cases) {
        sim::InjectFault(c.fault);
        WriteTool(kReadRegisters);
        const QByteArray a = Read();
        if (c.answer.isEmpty()) {
            EXPECT_TRUE(a.isEmpty()) << c.what;
            continue;
        }
        ASSERT_EQ(a.size(), 49) << c.what;
        EXPECT_EQ(a.mid(1, c.answer.size()), c.answer) << c.what;
        EXPECT_EQ(uint8_t(a[48]), c.answer.size()) << c.what;
    }
    // Short passes over the answers of the frame protocols.
    sim::InjectFault({sim::FaultKind::Short});
    Write(ShortFrameOf(0xA8, 0));
    EXPECT_EQ(Answer(), ShortFrameOf(0xA8, 1));
    EXPECT_EQ(sim::PendingFaults(), 1);
}

} // namespace
