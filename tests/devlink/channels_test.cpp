// The link adapter's channels against a scripted HID library: the scan
// command in either protocol, the confirmed and bounded channel selection,
// and the receiver tool's own report, written and read past the frame
// protocols.

#include "devlink/testhost.h"
#include "scriptedhid.h"
#include "support/testsupport.h"

#include "devlink/frames.h"

#include <gtest/gtest.h>

namespace {

QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

const QByteArray kAckA8 = Hex("A802FD8A");
const QByteArray kReadAnswer = Hex("01 03 08 0024 1234 ABCD 0000 F2B8");

class Channels : public ::testing::Test {
protected:
    void SetUp() override
    {
        scripted::Reset();
        scripted::Get().devices = {{"/sim/link0", 0x0483, 0x5720}};
        ASSERT_TRUE(host.Attach());
        host.m_frameHeader = 0xA8;
        host.m_frameTrailer = 0x8A;
        host.checked = DeviceKind::Travobus5;
    }

    // An adapter that acknowledges every selection and answers every tool
    // report with `answer` (a raw input report; none when empty).
    void AdapterAnswering(const QByteArray& answer)
    {
        scripted::Get().onWrite = [answer](const QByteArray& report) {
            if (uint8_t(report[0]) == 2 && uint8_t(report[2]) == CmdSelectChannel) scripted::QueueAnswer(kAckA8);
            if (uint8_t(report[0]) == ChannelToolReportId && !answer.isEmpty()) scripted::QueueRaw(answer);
        };
    }

    std::vector<QByteArray>& Writes() { return scripted::Get().writes; }

    ScopedVirtualClock vc;
    TestHost host;
};

TEST_F(Channels, ScanCommandIsTheAdaptersProtocolAFrameInEitherProtocol)
{
    host.m_protocolA = false;   // a protocol-B controller behind the adapter
    ASSERT_EQ(host.SendScanCommand(), 1);
    EXPECT_EQ(scripted::Payload(Writes().back(), 8), Hex("A811000000 5A45 8A"));
    EXPECT_EQ(uint8_t(Writes().back()[0]), 2);

    host.m_frameHeader = 0xB6;
    host.m_frameTrailer = 0x6B;
    host.checked = DeviceKind::Travobus4;
    host.scanning = true;
    ASSERT_EQ(host.SendScanCommand(), 1);
    EXPECT_EQ(scripted::Payload(Writes().back(), 8), Hex("B611000001 899E 6B"));

    host.ClearDeviceList();
    EXPECT_EQ(host.SendScanCommand(), 0);
}

TEST_F(Channels, SelectionEndsAtTheAcknowledgementOrAfterSixMisses)
{
    AdapterAnswering({});
    EXPECT_EQ(host.SelectChannel(3), DeviceLink::ChannelSelection::Acknowledged);
    // The second acknowledged selection confirms the first.
    ASSERT_EQ(Writes().size(), 2u);
    for (const QByteArray& w : Writes()) EXPECT_EQ(scripted::Payload(w, 8), Hex("A812000003E5EE8A"));

    // The first acknowledgement comes twice: one more than the selections,
    // so the count starts again and two more selections confirm.
    int selections = 0;
    scripted::Get().onWrite = [&selections](const QByteArray& report) {
        if (uint8_t(report[2]) != CmdSelectChannel) return;
        scripted::QueueAnswer(kAckA8);
        if (++selections == 1) scripted::QueueAnswer(kAckA8);
    };
    Writes().clear();
    EXPECT_EQ(host.SelectChannel(3), DeviceLink::ChannelSelection::Acknowledged);
    EXPECT_EQ(Writes().size(), 4u);

    // Silence: six selections, then it gives up.
    scripted::Get().onWrite = nullptr;
    Writes().clear();
    EXPECT_EQ(host.SelectChannel(3), DeviceLink::ChannelSelection::Unacknowledged);
    EXPECT_EQ(Writes().size(), 6u);

    // A selection that cannot be written is a miss too.
    Writes().clear();
    scripted::Get().writeResult = -1;
    EXPECT_EQ(host.SelectChannel(3), DeviceLink::ChannelSelection::Unacknowledged);
    EXPECT_EQ(Writes().size(), 6u);

    // Without an open device nothing is tried.
    Writes().clear();
    host.CloseDevice();
    EXPECT_EQ(host.SelectChannel(3), DeviceLink::ChannelSelection::NoDevice);
    EXPECT_TRUE(Writes().empty());
}

TEST_F(Channels, ToolReportIsWrittenWithTheWholeOutputReportLength)
{
    const QByteArray read = ReadChannelRegisters();
    ASSERT_TRUE(host.WriteChannelReport(reinterpret_cast<const uint8_t*>(read.constData()), int(read.size())));
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_EQ(Writes()[0], ChannelToolReport(read) + QByteArray(16, '\0'));

    // An output report that would cut the 49 bytes is not written.
    host.m_outputReportLength = 48;
    EXPECT_FALSE(host.WriteChannelReport(reinterpret_cast<const uint8_t*>(read.constData()), int(read.size())));
    host.m_outputReportLength = 65;
    const QByteArray tooLong(48, '\x01');
    EXPECT_FALSE(host.WriteChannelReport(reinterpret_cast<const uint8_t*>(tooLong.constData()), 48));
    host.CloseDevice();
    EXPECT_FALSE(host.WriteChannelReport(reinterpret_cast<const uint8_t*>(read.constData()), int(read.size())));
    EXPECT_EQ(Writes().size(), 1u);
}

TEST_F(Channels, AnswerReportIsOneReadOfExactly49BytesFromSlave1)
{
    struct Case { const char* what; scripted::Read read; bool accepted; };
    const QByteArray good = ChannelToolReport(kReadAnswer);
    QByteArray otherSlave = good;
    otherSlave[1] = '\x02';
    const Case cases[] = {
        {"49 bytes", {scripted::Read::Report, good}, true},
        {"48 bytes", {scripted::Read::Report, good.left(48)}, false},
        {"50 bytes", {scripted::Read::Report, good + '\0'}, false},
        {"another slave", {scripted::Read::Report, otherSlave}, false},
        {"a protocol-A frame", {scripted::Read::Report, Hex("01A802FD8A")}, false},
        {"time-out", {scripted::Read::Timeout, {}}, false},
        {"library failure", {scripted::Read::Failure, {}}, false},
    };
    for (const Case& c : cases) {
        scripted::Get().reads = {c.read};
        uint8_t out[48];
        std::fill(std::begin(out), std::end(out), 0xEE);
        EXPECT_EQ(host.ReadChannelReport(out, 48, 150), c.accepted) << c.what;
        if (c.accepted) EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out), 48), good.mid(1)) << c.what;
        else EXPECT_EQ(out[0], 0xEE) << c.what << ": nothing copied";
    }
    // One read only: a wrong report is not read past.
    scripted::Get().reads = {{scripted::Read::Report, good.left(48)}, {scripted::Read::Report, good}};
    uint8_t out[48];
    EXPECT_FALSE(host.ReadChannelReport(out, 48, 150));
    EXPECT_EQ(scripted::Get().reads.size(), 1u);
    // A library failure leaves the device to the removal handling.
    EXPECT_EQ(host.readFailures, 0);
}

TEST_F(Channels, ReceiverReadAndWriteTakeOnlyTheirOwnAnswers)
{
    AdapterAnswering(ChannelToolReport(kReadAnswer));
    const auto regs = host.ReadReceiverChannel(3);
    ASSERT_TRUE(regs.has_value());
    EXPECT_EQ(regs->colour, 0x24);
    ASSERT_EQ(Writes().size(), 3u);
    EXPECT_EQ(scripted::Payload(Writes()[1], 8), Hex("A812000003E5EE8A"));
    EXPECT_EQ(Writes()[2].left(49), ChannelToolReport(ReadChannelRegisters()));

    struct Case { const char* what; QByteArray answer; };
    const Case refused[] = {
        {"exception", ChannelToolReport(Hex("01 83 04 40F3"))},
        {"short answer", ChannelToolReport(Hex("01 03 06 0024 1234 ABCD AB61"))},
        {"bad CRC", ChannelToolReport(Hex("01 03 08 0024 1234 ABCD 0000 F2B9"))},
        {"no answer", QByteArray()},
    };
    for (const Case& c : refused) {
        AdapterAnswering(c.answer);
        EXPECT_FALSE(host.ReadReceiverChannel(3).has_value()) << c.what;
    }

    AdapterAnswering(ChannelToolReport(Hex("01 10 0000 0004 C1CA")));
    EXPECT_TRUE(host.WriteReceiverChannel(3, *regs));
    AdapterAnswering(ChannelToolReport(Hex("01 90 04 4DC3")));
    EXPECT_FALSE(host.WriteReceiverChannel(3, *regs));
    // A read answer to a write is no acknowledgement.
    AdapterAnswering(ChannelToolReport(kReadAnswer));
    EXPECT_FALSE(host.WriteReceiverChannel(3, *regs));

    // An unacknowledged selection sends no tool report.
    scripted::Get().onWrite = nullptr;
    Writes().clear();
    EXPECT_FALSE(host.ReadReceiverChannel(3).has_value());
    EXPECT_EQ(Writes().size(), 6u);
    for (const QByteArray& w : Writes()) EXPECT_NE(uint8_t(w[0]), ChannelToolReportId);
}

} // namespace
