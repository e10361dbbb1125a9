// Block reads against scripted device answers that a well-behaved device
// never sends: an end packet, more data than the buffer holds, pages of
// another block. None may write past the caller's buffer.

#include "devlink/testhost.h"
#include "scriptedhid.h"
#include "support/testsupport.h"

#include "devlink/frames.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint8_t H = 0xAB;
constexpr uint8_t T = 0xBA;

QByteArray Filled(int n, int seed)
{
    QByteArray a(n, '\0');
    for (int i = 0; i < n; ++i) a[i] = char(seed + i);
    return a;
}

QByteArray Packet(uint8_t type, int seq, const QByteArray& data) { return scripted::PacketA(H, type, seq, data, T); }

void StreamPackets(std::vector<QByteArray> packets, uint8_t command)
{
    scripted::StreamPacketsA(std::move(packets), H, command, T);
}

// A protocol-B device that answers every read request with a page of the
// given register.
void AnswerPagesOf(uint16_t reg)
{
    scripted::Get().onWrite = [reg](const QByteArray& report) {
        if (uint8_t(report[2]) != 0x66 || uint8_t(report[4]) != 0x03) return;
        QByteArray a = QByteArray::fromHex("66640403");
        a.append(char(reg >> 8));
        a.append(char(reg & 0xFF));
        a.append(char(32));
        a.append(Filled(32, 0x40));
        AppendModbusCrc(a);
        scripted::QueueAnswer(a);
    };
}

class BlockRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(scripted::AttachSingleDevice(host));
        host.BeginOperation();
    }

    ScopedVirtualClock vc;
    TestHost host;
};

TEST_F(BlockRead, EndPacketDeliversTheGatheredBytes)
{
    StreamPackets({Packet(CmdGetInfo, 0, Filled(16, 1)), Packet(CmdGetInfo, 1, Filled(16, 17)),
                   Packet(CmdGetInfo + 1, 2, QByteArray())},
                  CmdGetInfo);
    std::vector<uint8_t> out(DeviceLink::ImageSize, 0);
    ASSERT_TRUE(host.GetParameter(CmdGetInfo, out.data(), DeviceLink::ImageSize));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out.data()), 40), Filled(32, 1) + QByteArray(8, '\0'));
}

TEST_F(BlockRead, EndPacketDataBelongsToTheBlock)
{
    StreamPackets({Packet(CmdGetInfo, 0, Filled(16, 1)), Packet(CmdGetInfo + 1, 1, Filled(4, 17))}, CmdGetInfo);
    std::vector<uint8_t> out(64, 0);
    ASSERT_TRUE(host.GetParameter(CmdGetInfo, out.data(), 64));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(out.data()), 24), Filled(20, 1) + QByteArray(4, '\0'));
}

TEST_F(BlockRead, MorePacketsThanTheBufferHoldsFailTheRead)
{
    StreamPackets({Packet(CmdReadCurvePoints, 0, Filled(16, 1)), Packet(CmdReadCurvePoints, 1, Filled(16, 17)),
                   Packet(CmdReadCurvePoints, 2, Filled(16, 33))},
                  CmdReadCurvePoints);
    // A 32-byte buffer inside a larger one: nothing may land past it.
    std::vector<uint8_t> memory(64, 0xEE);
    EXPECT_FALSE(host.GetParameter(CmdReadCurvePoints, memory.data(), 32));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(memory.data()) + 32, 32), QByteArray(32, '\xEE'));
}

TEST_F(BlockRead, PagesOfAnotherBlockArePassedOver)
{
    host.m_protocolA = false;
    // Every curve page comes after a page of the parameter image, which must
    // land nowhere: the read goes on and delivers the curve block alone.
    scripted::Get().onWrite = [](const QByteArray& report) {
        if (uint8_t(report[2]) != 0x66 || uint8_t(report[4]) != 0x03) return;
        const uint16_t reg = uint16_t(uint8_t(report[5]) << 8 | uint8_t(report[6]));
        for (const uint16_t answered : {uint16_t(RegParameterImage), reg}) {
            QByteArray a = QByteArray::fromHex("66640403");
            a.append(char(answered >> 8));
            a.append(char(answered & 0xFF));
            a.append(char(32));
            a.append(answered == reg ? Filled(32, reg - RegCurvePoints) : QByteArray(32, '\x77'));
            AppendModbusCrc(a);
            scripted::QueueAnswer(a);
        }
    };
    std::vector<uint8_t> memory(512, 0xEE);
    ASSERT_TRUE(host.GetParameter(CmdReadCurvePoints, memory.data(), 256));
    QByteArray expected;
    for (int page = 0; page < 8; ++page) expected += Filled(32, page * 16);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(memory.data()), 256), expected);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(memory.data()) + 256, 256), QByteArray(256, '\xEE'));
}

TEST_F(BlockRead, PageReachingPastTheBufferFailsTheRead)
{
    host.m_protocolA = false;
    AnswerPagesOf(RegCurvePointsEnd);   // inside the curve block, but its 32 bytes are not
    std::vector<uint8_t> memory(512, 0xEE);
    EXPECT_FALSE(host.GetParameter(CmdReadCurvePoints, memory.data(), 256));
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(memory.data()) + 256, 256), QByteArray(256, '\xEE'));
}

TEST_F(BlockRead, EndlessUnrelatedPagesEndTheRead)
{
    host.m_protocolA = false;
    scripted::Get().onWrite = [](const QByteArray& report) {
        if (uint8_t(report[2]) != 0x66) return;
        for (int i = 0; i < 40; ++i) {
            QByteArray a = QByteArray::fromHex("666404031234020000");
            AppendModbusCrc(a);
            scripted::QueueAnswer(a);
        }
    };
    std::vector<uint8_t> out(256, 0);
    EXPECT_FALSE(host.GetParameter(CmdReadCurvePoints, out.data(), 256));
}

} // namespace
