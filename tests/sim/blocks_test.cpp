// Block reads and writes of both protocols against the simulated devices:
// whole images, chunking, faults the transfer recovers from and faults it
// cannot.

#include "simfixture.h"

#include <algorithm>

namespace {

using simtest::Bytes;

// Host-to-device protocol-A data packets of one command: their counts n.
std::vector<int> PacketCounts(uint8_t command)
{
    // Byte 1 is the command and byte 2 the count; payloads under 8 bytes or with 0x66 at byte 0
    // are skipped, and a closing empty packet counts as 0.
    std::vector<int> counts;
    for (const QByteArray& p : simtest::Sent())
        if (p.size() >= 8 && uint8_t(p[1]) == command && uint8_t(p[0]) != 0x66) counts.push_back(uint8_t(p[2]));
    return counts;
}

// One protocol-B chunk write as Chunks parses it: the starting register and the declared byte
// count.
struct Chunk {
    uint16_t reg;
    int count;
};

// Host-to-device protocol-B chunk writes (function 0x17).
std::vector<Chunk> Chunks()
{
    // A chunk frame needs at least 15 bytes, 0x66 at byte 1 and function 0x17 at byte 3. The
    // register is big-endian in bytes 4 and 5, so 0x35 and 0x38 give 0x3538, and the count is byte
    // 12.
    std::vector<Chunk> chunks;
    for (const QByteArray& p : simtest::Sent())
        if (p.size() >= 15 && uint8_t(p[1]) == 0x66 && uint8_t(p[3]) == 0x17)
            chunks.push_back({uint16_t((uint8_t(p[4]) << 8) | uint8_t(p[5])), uint8_t(p[12])});
    return chunks;
}

// Registers of the host's protocol-B read requests.
std::vector<uint16_t> ReadRequests()
{
    // Decodes the register as Chunks does, but for function 0x03 frames of at least 10 bytes, kept
    // in sending order.
    std::vector<uint16_t> regs;
    for (const QByteArray& p : simtest::Sent())
        if (p.size() >= 10 && uint8_t(p[1]) == 0x66 && uint8_t(p[3]) == 0x03)
            regs.push_back(uint16_t((uint8_t(p[4]) << 8) | uint8_t(p[5])));
    return regs;
}

// Keeps the time of the latest device-to-host report, or 0 if there is none; subtracting it from
// Now() gives the host's pause after the final acknowledgement.
uint64_t LastAnswerTime()
{
    uint64_t t = 0;
    for (const sim::WireReport& r : sim::WireLog())
        if (r.direction == sim::Direction::DeviceToHost) t = r.timeMs;
    return t;
}

class Blocks : public SimLink {
protected:
    // Identifies the controller of the personality and starts a device
    // operation, as the connection set-up does.
    void Connect(const char* personality, bool protocolB = false)
    {
        host.m_protocolA = !protocolB;
        Plug(personality);
        // An empty message means the controller behind any card answered its own information read
        // within two rounds.
        ASSERT_EQ(Identify(), QString());
        host.m_reading = true;
        // Identification traffic is dropped so that wire-log counts cover only the test's own
        // transfer.
        sim::ClearWireLog();
    }

    QByteArray Image(int from, int n) const { return Bytes(host.m_paramImage.data() + from, n); }
};

TEST_F(Blocks, FullImageReadInProtocolA)
{
    Connect("card-road-a");
    ASSERT_TRUE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    const QByteArray device = sim::DeviceImage();
    // 4832 bytes are 302 packets of 16, hence the 303 acknowledgements counted below.
    ASSERT_EQ(device.size(), 4832);
    EXPECT_EQ(Image(0, 4832), device);
    // The bytes past the device's image must be zero after the read: it stops at the closing
    // packet instead of filling all of ImageSize.
    EXPECT_EQ(Image(4832, 64), QByteArray(64, '\0'));
    // 302 full packets and the closing empty one, each acknowledged.
    int acks = 0;
    // startsWith adds 0 or 1 per payload, so this counts acknowledgements by their fixed prefix.
    for (const QByteArray& p : simtest::Sent()) acks += p.startsWith(QByteArray::fromHex("A902FD9A"));
    EXPECT_EQ(acks, 303);
    EXPECT_EQ(host.blinkOn, host.blinkOff);
}

TEST_F(Blocks, FullImageReadInProtocolB)
{
    Connect("esc-b", true);
    ASSERT_TRUE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    EXPECT_EQ(Image(0, 4096), sim::DeviceImage());
    const std::vector<uint16_t> regs = ReadRequests();
    ASSERT_EQ(regs.size(), 128u);
    // Requests step by 16 registers; k = 127 gives 0x3138 + 0x7F0 = 0x3928.
    for (size_t k = 0; k < regs.size(); ++k) EXPECT_EQ(regs[k], 0x3138 + 16 * k);
    EXPECT_EQ(regs.back(), 0x3928);
    EXPECT_EQ(host.m_registerOffset, 128 * 16);
    // The last progress position is the offset of the final 32-byte chunk, 127 × 32 = 4064, not
    // 4096.
    EXPECT_EQ(host.lastProgressPosition, 127 * 32);
}

TEST_F(Blocks, CurvePointsReadInProtocolB)
{
    Connect("esc-b", true);
    ASSERT_TRUE(host.m_advancedCurves);
    // The buffer is filled with 0xFF first, so any byte the read skipped would differ from the
    // device's curve; 256 bytes in 32-byte requests make the 8 requests checked below.
    host.m_curvePoints.fill(0xFF);
    ASSERT_TRUE(host.GetParameter(CmdReadCurvePoints, host.m_curvePoints.data(), 256));
    EXPECT_EQ(Bytes(host.m_curvePoints.data(), 256), sim::DeviceCurvePoints());
    EXPECT_EQ(ReadRequests().size(), 8u);
}

TEST_F(Blocks, SettingsWriteInProtocolAIsStoredByteExact)
{
    Connect("card-road-a");
    ASSERT_TRUE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    const ImageLayout l = host.m_layout;
    // uint8_t wraps the pattern: i = 40 gives 283, stored as 27.
    for (int i = 0; i < l.m_settingsLength; ++i) host.m_paramImage[size_t(l.m_settingsStart + i)] = uint8_t(i * 7 + 3);
    // Taken before the write, so bytes outside the settings block must reach the device unchanged.
    const QByteArray expected = Image(0, 4832);
    sim::ClearWireLog();
    host.m_reading = false;
    ASSERT_EQ(host.WriteBlocksA(CmdWriteSettings, host.m_paramImage.data() + l.m_settingsStart, 500, l.m_settingsLength), 1);
    EXPECT_EQ(sim::DeviceImage(), expected);
    // 688 bytes: 43 full packets and an empty one; 500 ms after the last ACK.
    const std::vector<int> counts = PacketCounts(CmdWriteSettings);
    ASSERT_EQ(counts.size(), 44u);
    EXPECT_EQ(counts.back(), 0);
    // On the virtual clock the pause is exact: 500 ms pass from the last acknowledgement to the
    // return.
    EXPECT_EQ(Now() - LastAnswerTime(), 500u);
    // Progress counts data bytes only, 43 × 16 = 688.
    EXPECT_EQ(host.progressAdded, 688);
    EXPECT_TRUE(host.m_connected);
}

TEST_F(Blocks, FortyEightBytesGoAsThreeFullPacketsAndAnEmptyOne)
{
    Connect("card-corvelle-a");
    ASSERT_EQ(host.m_layout.m_settingsLength, 48);
    ASSERT_TRUE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    for (int i = 48; i < 96; ++i) host.m_paramImage[size_t(i)] ^= 0x5A;
    const QByteArray expected = Image(0, 2100);
    sim::ClearWireLog();
    ASSERT_EQ(host.WriteBlocksA(CmdWriteSettings, host.m_paramImage.data() + 48, 500, 48), 1);
    // 48 is a multiple of 16, yet the write still closes with an empty packet.
    EXPECT_EQ(PacketCounts(CmdWriteSettings), (std::vector<int>{16, 16, 16, 0}));
    EXPECT_EQ(sim::DeviceImage(), expected);
}

TEST_F(Blocks, SettingsWriteInProtocolBWithAndWithoutCountLayout)
{
    for (const bool countLayout : {true, false}) {
        SCOPED_TRACE(countLayout ? "count layout" : "no count layout");
        sim::Reset();
        host.m_cardInfo.ClearDeviceTexts();
        Connect("esc-b", true);
        ASSERT_TRUE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
        host.m_countLayout = countLayout;
        // The value is truncated to a byte: i = 300 gives 0x12C ^ 0xA5 = 0x189, stored as 0x89.
        for (int i = 0; i < 700; ++i) host.m_paramImage[size_t(2048 + i)] = uint8_t(i ^ 0xA5);
        const QByteArray expected = Image(0, 4096);
        sim::ClearWireLog();
        const uint64_t start = Now();
        ASSERT_EQ(host.WriteSettingsB(CmdWriteSettingsB, host.m_paramImage.data() + 2048, 300, 700), 1);
        EXPECT_EQ(sim::DeviceImage(), expected);
        const std::vector<Chunk> chunks = Chunks();
        // 700 bytes are 21 chunks of 32 with 28 left over, so there are 22 chunks in both layouts.
        ASSERT_EQ(chunks.size(), 22u);
        // 0x3538 is 0x400 registers, or 2048 bytes, past the read's base 0x3138, matching the
        // image offset 2048.
        for (size_t k = 0; k < chunks.size(); ++k) EXPECT_EQ(chunks[k].reg, 0x3538 + 16 * k);
        // With the count layout the last chunk is whole, 4 bytes past the block.
        EXPECT_EQ(chunks.back().count, countLayout ? 32 : 28);
        EXPECT_EQ(Now() - LastAnswerTime(), 300u);
        // The device answered after the write began, so LastAnswerTime is not the 0 of an empty
        // log.
        EXPECT_GT(LastAnswerTime(), start);
    }
}

TEST_F(Blocks, CurveBlockGoesInExactlyEightChunks)
{
    for (const bool countLayout : {true, false}) {
        SCOPED_TRACE(countLayout ? "count layout" : "no count layout");
        sim::Reset();
        host.m_cardInfo.ClearDeviceTexts();
        Connect("esc-b", true);
        host.m_countLayout = countLayout;
        for (int i = 0; i < 256; ++i) host.m_curvePoints[size_t(i)] = uint8_t(255 - i);
        ASSERT_EQ(host.WriteSettingsB(CmdWriteCurvePoints, host.m_curvePoints.data(), 300, 256), 1);
        const std::vector<Chunk> chunks = Chunks();
        // Unlike the 64-byte settings write below, the 256-byte curve block ends without an empty
        // chunk in either layout.
        ASSERT_EQ(chunks.size(), 8u);
        for (size_t k = 0; k < chunks.size(); ++k) {
            EXPECT_EQ(chunks[k].reg, 0x895A + 16 * k);
            EXPECT_EQ(chunks[k].count, 32);
        }
        EXPECT_EQ(sim::DeviceCurvePoints(), Bytes(host.m_curvePoints.data(), 256));
    }
}

TEST_F(Blocks, WholeChunksEndWithAnEmptyChunkWithoutCountLayout)
{
    Connect("esc-b", true);
    host.m_countLayout = false;
    // 64 bytes fill exactly two chunks, so a third chunk of 0 bytes at register 0x3538 + 32 closes
    // the write.
    ASSERT_EQ(host.WriteSettingsB(CmdWriteSettingsB, host.m_paramImage.data() + 2048, 0, 64), 1);
    const std::vector<Chunk> chunks = Chunks();
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[2].count, 0);
    EXPECT_EQ(chunks[2].reg, 0x3538 + 32);
}

TEST_F(Blocks, BadPacketIsRefusedAndSentAgain)
{
    Connect("card-road-a");
    // Packet 3 arrives with a broken checksum.
    sim::InjectFault({sim::FaultKind::BadCrc, 1, 0, 3});
    // The damaged packet is refused once and taken again, so the image still arrives whole.
    ASSERT_TRUE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    EXPECT_EQ(Image(0, 4832), sim::DeviceImage());
    int naks = 0;
    for (const QByteArray& p : simtest::Sent()) naks += p.startsWith(QByteArray::fromHex("A903FC9A"));
    EXPECT_EQ(naks, 1);
}

TEST_F(Blocks, DeviceRefusalRestartsTheReadFromPacketZero)
{
    Connect("card-road-a");
    sim::InjectFault({sim::FaultKind::Nak, 1, 0, 10});
    ASSERT_TRUE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    EXPECT_EQ(Image(0, 4832), sim::DeviceImage());
    int requests = 0;
    // Read requests carry 0xA9 at byte 0 and the command at byte 1; a count of two means the read
    // started over.
    for (const QByteArray& p : simtest::Sent()) requests += uint8_t(p[1]) == CmdReadSettings && uint8_t(p[0]) == 0xA9;
    EXPECT_EQ(requests, 2);
}

TEST_F(Blocks, LostPacketIsRecoveredByRepeatingTheRequest)
{
    Connect("card-road-a");
    sim::InjectFault({sim::FaultKind::DropPacket, 1, 0, 5});
    const uint64_t start = Now();
    ASSERT_TRUE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    EXPECT_EQ(Image(0, 4832), sim::DeviceImage());
    EXPECT_GE(Now() - start, 3u * 300u);   // three read time-outs before the repeat
}

TEST_F(Blocks, ProtocolBErrorAnswerAndBadCrcAreRecovered)
{
    Connect("esc-b", true);
    sim::InjectFault({sim::FaultKind::Exception, 1, 0, 10});
    sim::InjectFault({sim::FaultKind::BadCrc, 1, 0, 40});
    ASSERT_TRUE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    EXPECT_EQ(Image(0, 4096), sim::DeviceImage());
    // Both faults must have been consumed, so the read really met each one and recovered from it.
    EXPECT_EQ(sim::PendingFaults(), 0);
}

TEST_F(Blocks, ReadThatCannotSucceedFails)
{
    Connect("card-road-a");
    sim::InjectFault({sim::FaultKind::Silence, 100000});
    EXPECT_FALSE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    EXPECT_EQ(host.blinkOn, host.blinkOff);

    // A cancelled operation does not start the read.
    sim::ClearFaults();
    // GetParameter then returns false before any read packet reaches the wire.
    host.m_hSending = false;
    sim::ClearWireLog();
    EXPECT_FALSE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    EXPECT_TRUE(PacketCounts(CmdReadSettings).empty());
}

TEST_F(Blocks, WritesThatCannotSucceedGiveUpAndDropTheConnection)
{
    Connect("card-road-a");
    sim::InjectFault({sim::FaultKind::Silence, 100000});
    // A return of 0 marks a write that gave up, and the connection is dropped as well.
    EXPECT_EQ(host.WriteBlocksA(CmdWriteSettings, host.m_paramImage.data() + 48, 500, 688), 0);
    EXPECT_FALSE(host.m_connected);
    EXPECT_EQ(PacketCounts(CmdWriteSettings).size(), 20u);   // the first packet, 20 times

    sim::Reset();
    host.m_cardInfo.ClearDeviceTexts();
    Connect("esc-b", true);
    sim::InjectFault({sim::FaultKind::Silence, 100000});
    EXPECT_EQ(host.WriteSettingsB(CmdWriteSettingsB, host.m_paramImage.data() + 2048, 300, 700), 0);
    EXPECT_FALSE(host.m_connected);
    // Protocol B likewise stops after 20 chunk writes.
    EXPECT_EQ(Chunks().size(), 20u);
}

TEST_F(Blocks, ProgramCardDoesNotAcknowledgeTheLastPacket)
{
    Connect("card-corvelle-a");
    ASSERT_TRUE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    // With the program card checked, 40 bytes go as 16, 16 and 8, and no empty packet follows.
    host.checked = DeviceKind::LcdProgramCard;
    sim::ClearWireLog();
    ASSERT_EQ(host.WriteBlocksA(CmdWriteSettings, host.m_paramImage.data() + 48, 500, 40), 1);
    EXPECT_EQ(PacketCounts(CmdWriteSettings), (std::vector<int>{16, 16, 8}));
    EXPECT_EQ(host.progressShown, 1);
    EXPECT_EQ(host.progressAdds, (std::vector<int>{16, 16, 8}));
}

TEST_F(Blocks, RemovalDuringAReadResetsTheLibrary)
{
    Connect("card-road-a");
    // The device disappears after 20 host writes, part-way through the read.
    sim::UnplugAfterWrites(20);
    EXPECT_FALSE(host.GetParameter(CmdReadSettings, host.m_paramImage.data(), DeviceLink::ImageSize));
    EXPECT_EQ(host.readFailures, 1);
    EXPECT_FALSE(host.IsDeviceOpen());
    EXPECT_TRUE(host.m_escInfo.model.isEmpty());
}

using Presence = SimLink;

TEST_F(Presence, RemovalProbesKeepTheDeviceThatStillAnswers)
{
    Plug("card-road-a");
    // The device still answers, so it stays open.
    EXPECT_TRUE(host.ProbeAfterRemoval());
    EXPECT_TRUE(host.IsDeviceOpen());
}

TEST_F(Presence, RemovalProbesResetTheLibraryWhenTheDeviceIsGone)
{
    Plug("card-road-a");
    sim::Unplug();
    EXPECT_FALSE(host.ProbeAfterRemoval());
    EXPECT_FALSE(host.IsDeviceOpen());
    // Nothing matching is left to enumerate.
    EXPECT_EQ(host.EnumerateMatchingDevices(), 0);
}

TEST_F(Presence, FirstOfTwoAdaptersIsSelected)
{
    // In this plug order the protocol-B controller is enumerated first.
    ASSERT_TRUE(sim::Plug(QStringLiteral("esc-b")));
    ASSERT_TRUE(sim::Plug(QStringLiteral("card-road-a")));
    ASSERT_EQ(host.EnumerateMatchingDevices(), 2);
    EXPECT_EQ(host.m_devicePath, host.m_devicePaths[0]);
    EXPECT_NE(host.m_devicePaths[0], host.m_devicePaths[1]);
    ASSERT_TRUE(host.OpenSelectedDevice());
    host.m_protocolA = false;
    EXPECT_EQ(Probe(), 0);   // the protocol-B controller answers: it was enumerated first
    // The protocol-B answer also leaves m_countLayout set.
    EXPECT_TRUE(host.m_countLayout);
}

} // namespace
