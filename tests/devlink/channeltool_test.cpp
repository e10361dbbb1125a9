// The link adapter's frames, byte for byte: the scan command, the channel
// selection, and the receiver tool's Modbus frames, reports and answers.

#include "devlink/frames.h"

#include <gtest/gtest.h>

namespace {

// QByteArray::fromHex skips characters that are not hex digits, so the spaces in the expected
// strings only group the fields for reading.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }

// Builds registers from a colour byte, the four middle bytes taken from the first four bytes of a
// hex string (which must hold at least four), and the direction byte.
ChannelRegisters Regs(uint8_t colour, const char* middle, uint8_t direction)
{
    ChannelRegisters r;
    r.colour = colour;
    const QByteArray m = Hex(middle);
    for (size_t i = 0; i < 4; ++i) r.middle[i] = uint8_t(m[int(i)]);
    r.direction = direction;
    return r;
}

TEST(ChannelFrames, ScanAndSelectionFramesOnTheScanPairs)
{
    // Each expected frame is header, command, two zero bytes, the argument, two check bytes and
    // the trailer. The second and third cases differ only in the argument 0 or 1, and that changes
    // the check bytes too.
    struct Case { const char* what; QByteArray frame; const char* bytes; };
    const Case cases[] = {
        {"17, UART scan pair", CommandFrame(0xA8, CmdScanChannels, 0, 0x8A), "A8 11 00 00 00 5A45 8A"},
        {"17, CAN scan pair", CommandFrame(0xB6, CmdScanChannels, 0, 0x6B), "B6 11 00 00 00 A88E 6B"},
        {"17, CAN->ESC scan flag", CommandFrame(0xB6, CmdScanChannels, 1, 0x6B), "B6 11 00 00 01 899E 6B"},
        {"18 to channel 2 after a UART scan", LinkFrameFor(CmdSelectChannel, 2, 0xA8, 0x8A, DeviceKind::Travobus2),
         "A8 12 00 00 02 C4FE 8A"},
        {"18 to channel 2 after a CAN scan", LinkFrameFor(CmdSelectChannel, 2, 0xB6, 0x6B, DeviceKind::Travobus4),
         "B6 12 00 00 02 3635 6B"},
        {"18 to channel 3 from the tool", LinkFrameFor(CmdSelectChannel, 3, 0xA8, 0x8A, DeviceKind::Travobus5),
         "A8 12 00 00 03 E5EE 8A"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.frame, Hex(c.bytes)) << c.what;
}

TEST(ChannelFrames, ModbusRequestsOfTheTool)
{
    // The read request is slave 1, function 3, start register 0 and quantity 4, then the Modbus
    // CRC 0x0944 low byte first, as the CRC test checks.
    EXPECT_EQ(ReadChannelRegisters(), Hex("01 03 0000 0004 4409"));
    struct Case { bool red, green, blue; const char* middle; uint8_t direction; const char* bytes; };
    const Case cases[] = {
        // Red and blue, counter-clockwise: register 0 is 00 A4, register 3 is 00 01.
        {true, false, true, "1234ABCD", 1, "01 10 0000 0004 08 00A4 1234 ABCD 0001 911D"},
        // No colour still sets bit 2.
        {false, false, false, "00000000", 0, "01 10 0000 0004 08 0004 0000 0000 0000 F3BA"},
        {true, true, true, "01020304", 0, "01 10 0000 0004 08 00E4 0102 0304 0000 2BE0"},
    };
    for (const Case& c : cases) {
        // A write request is 17 bytes: slave, function 0x10, start, quantity 4, byte count 8, four
        // registers and the CRC. The cases show ChannelColour always setting 0x04, with all three
        // colours together adding 0xE0.
        const QByteArray f = WriteChannelRegisters(Regs(ChannelColour(c.red, c.green, c.blue), c.middle, c.direction));
        EXPECT_EQ(f.size(), 17);
        EXPECT_EQ(f, Hex(c.bytes));
    }
}

TEST(ChannelFrames, ToolReportCarriesTheFrameAndItsLengthInTheLastByte)
{
    const QByteArray read = ReadChannelRegisters();
    // The 49-byte report is 0x0A, the frame, zero padding and, in byte 48, the frame length. The
    // 8-byte read gives 1 + 8 + 39 + 1 bytes, and the 17-byte write gives 30 bytes of padding and
    // 0x11.
    const QByteArray report = ChannelToolReport(read);
    ASSERT_EQ(report.size(), 49);
    EXPECT_EQ(report, Hex("0A 0103000000044409") + QByteArray(39, '\0') + Hex("08"));

    const QByteArray write = WriteChannelRegisters(Regs(0xA4, "1234ABCD", 1));
    EXPECT_EQ(ChannelToolReport(write), Hex("0A") + write + QByteArray(30, '\0') + Hex("11"));
    // The longest frame fills bytes 1..47; nothing longer, nothing empty.
    EXPECT_EQ(ChannelToolReport(QByteArray(47, '\x01')).at(48), char(47));
    EXPECT_TRUE(ChannelToolReport(QByteArray(48, '\x01')).isEmpty());
    EXPECT_TRUE(ChannelToolReport(QByteArray()).isEmpty());
}

TEST(ChannelFrames, AnswerReportsAreTakenOnlyWhole)
{
    QByteArray report = ChannelToolReport(Hex("01030800241234ABCD0000F2B8"));
    auto answer = [](const QByteArray& r) {
        return ChannelToolAnswer(reinterpret_cast<const uint8_t*>(r.constData()), int(r.size()));
    };
    // Only a report of exactly 49 bytes whose byte 1 is slave 1 is taken, and the answer is the 48
    // bytes after the report byte.
    EXPECT_EQ(answer(report), report.mid(1));
    EXPECT_EQ(answer(report).size(), 48);
    EXPECT_TRUE(answer(report.left(48)).isEmpty());
    EXPECT_TRUE(answer(report + '\0').isEmpty());
    report[1] = '\x02';   // another slave
    EXPECT_TRUE(answer(report).isEmpty());
}

TEST(ChannelFrames, ReadAnswerNeedsFunctionByteCountAndCrc)
{
    const QByteArray good = Hex("01 03 08 0024 1234 ABCD 0000 F2B8") + QByteArray(35, '\0');
    const auto r = ParseChannelRegisters(good);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->colour, 0x24);
    EXPECT_EQ(r->middle, (std::array<uint8_t, 4>{0x12, 0x34, 0xAB, 0xCD}));
    EXPECT_EQ(r->direction, 0);
    const auto ccw = ParseChannelRegisters(Hex("01 03 08 00C4 0102 0304 0001 E84F"));
    ASSERT_TRUE(ccw.has_value());
    EXPECT_EQ(ccw->direction, 1);

    QByteArray badCrc = good;
    // Byte 12 is the last CRC byte of the 13-byte read answer, so flipping its low bit leaves a
    // frame whose length and fields are still right.
    badCrc[12] = char(badCrc[12] ^ 0x01);
    struct Case { const char* what; QByteArray answer; };
    const Case refused[] = {
        {"exception", Hex("01 83 04 40F3") + QByteArray(43, '\0')},
        {"short answer with its own good CRC", Hex("01 03 06 0024 1234 ABCD AB61") + QByteArray(37, '\0')},
        {"bad CRC", badCrc},
        {"write answer", Hex("01 10 0000 0004 C1CA")},
        {"another slave", Hex("02 03 08 0024 1234 ABCD 0000 F2B8")},
        {"cut before its CRC", Hex("01 03 08 0024 1234 ABCD 0000")},
        {"empty", QByteArray()},
    };
    for (const Case& c : refused) EXPECT_FALSE(ParseChannelRegisters(c.answer).has_value()) << c.what;
}

TEST(ChannelFrames, WriteAnswerNeedsRegisterQuantityAndCrc)
{
    // A write answer must echo start register 0 and quantity 4 with a matching CRC. Trailing
    // padding is allowed, but a quantity of 3 is refused even with its own good CRC.
    EXPECT_TRUE(IsChannelWriteAnswer(Hex("01 10 0000 0004 C1CA") + QByteArray(40, '\0')));
    EXPECT_FALSE(IsChannelWriteAnswer(Hex("01 90 04 4DC3")));
    EXPECT_FALSE(IsChannelWriteAnswer(Hex("01 10 0000 0004 C1CB")));
    EXPECT_FALSE(IsChannelWriteAnswer(Hex("01 10 0000 0004")));
    EXPECT_FALSE(IsChannelWriteAnswer(Hex("01 10 0000 0003 8008")));
}

} // namespace
