/*
 * Checks the device link's frame builders and parsers against fixed byte sequences: short
 * protocol-A probes, protocol-A command frames with their XMODEM CRC, protocol-B register requests
 * with their Modbus CRC, the program card's library version, file query and file record frames,
 * and the report id tables. Each test builds a frame with the functions under test and either
 * compares it with a hex text or checks its length, layout and CRC. Where a builder has a limit
 * (text length, name length, file size, piece index), the test checks the last accepted value and
 * the first refused one. The tests share no state.
 */
#include "devlink/crc.h"
#include "devlink/frames.h"

#include <gtest/gtest.h>

namespace {

// Blanks in the hex texts only group bytes; fromHex skips them.
QByteArray Hex(const char* text) { return QByteArray::fromHex(text); }
// Gives the array's bytes as unsigned bytes for builders and parsers that take a pointer. The
// pointer is only valid while the array lives, so every call below passes a named array rather
// than a temporary.
const uint8_t* U(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

// Builds the same connect command in both protocols: a four-byte protocol-A probe, and a
// protocol-B request taken from the register table on bus state 0.
TEST(Frames, ConnectProbeInBothProtocols)
{
    EXPECT_EQ(ShortFrame(0xAB, CmdConnect, 0xBA), Hex("AB00FFBA"));
    const auto spec = RegisterRequestFor(CmdConnect);
    ASSERT_TRUE(spec.has_value());
    EXPECT_EQ(spec->busState, 0);
    // The request starts with the address byte 'd' (0x64) and ends with two CRC bytes. Register
    // 0x2C24 and value 1 sit big-endian in bytes 4 to 7.
    EXPECT_EQ(RegisterRequest('d', spec->function, spec->reg, spec->value), Hex("646604032C2400018D09"));
}

// For each device family the trailer is the header with its two nibbles swapped (0xA9 gives 0x9A),
// and the connect probe is framed by that pair.
TEST(Frames, EveryMarkerPairIsTheHeaderWithNibblesSwapped)
{
    struct Case { uint8_t header; uint8_t trailer; const char* probe; };
    const Case cases[] = {
        {HeaderSpeedController, 0x9A, "A900FF9A"},
        {HeaderProgramCard, 0xBA, "AB00FFBA"},
        {HeaderLinkAdapter, 0x8A, "A800FF8A"},
        {HeaderMotorChecker, 0x6B, "B600FF6B"},
        {HeaderReceiver, 0xCA, "AC00FFCA"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SwapNibbles(c.header), c.trailer);
        EXPECT_EQ(ShortFrame(c.header, CmdConnect, c.trailer), Hex(c.probe));
    }
}

TEST(Frames, ProtocolAFrameByCommand)
{
    struct Case { uint8_t command; const char* model; uint8_t mode; uint8_t scan; const char* frame; };
    // Of the three AERO_UNIT names, only the exact AERO_UNIT_V2 yields the nine-byte frame that
    // carries mode 0xFF. AERO_UNIT and AERO_UNIT_PID yield one and the same eight-byte frame.
    const Case cases[] = {
        {CmdGetInfo, "ROAD_ESC", 0, 0, "A9070000003 5D39A"},
        {CmdGetInfo, "ROAD_ESC", 0, 1, "A90700000 1"},   // scan flag changes byte 4 (CRC checked below)
        {CmdReadSettings, "ROAD_ESC", 2, 0, "A90901000002 40579A"},
        {CmdReadSettings, "AERO_UNIT_V2", 0xFF, 0, "A909010000FFF2699A"},   // exact match only
        {CmdReadSettings, "AERO_UNIT", 0xFF, 0, "A9090000006F719A"},
        {CmdReadSettings, "AERO_UNIT_PID", 0xFF, 0, "A9090000006F719A"},
        {CmdDisconnect, "", 0, 0, "A905FA9A"},
        {CmdSwitchToProtocolB, "", 0, 0, "A920DF9A"},
        {CmdAck, "", 0, 0, "A902FD9A"},
        {CmdNak, "", 0, 0, "A903FC9A"},
    };
    for (const Case& c : cases) {
        const QByteArray f = ProtocolAFrameFor(c.command, 0xA9, 0x9A, c.model, c.mode, c.scan);
        QByteArray expected = Hex(c.frame);
        if (expected.size() == 5) {   // only the head given: check layout and CRC
            ASSERT_EQ(f.size(), 8);
            EXPECT_EQ(f.left(5), expected);
            // The CRC covers the five head bytes and is stored low byte first at offsets 5 and 6,
            // before the trailer at 7.
            const uint16_t crc = Crc16Xmodem(U(f), 5);
            EXPECT_EQ(uint8_t(f[5]), crc & 0xFF);
            EXPECT_EQ(uint8_t(f[6]), crc >> 8);
            EXPECT_EQ(uint8_t(f[7]), 0x9A);
        } else {
            EXPECT_EQ(f, expected) << "command " << int(c.command) << " model " << c.model;
        }
    }
}

TEST(Frames, SetLinkModeUsesTheAdapterPairAndBusByte)
{
    struct Case { uint8_t argument; DeviceKind kind; const char* frame; };
    // Command 21 is framed with the link adapter's pair 0xA8/0x8A in every case here, even though
    // the card's pair is passed. The device kind sets the byte just before the argument: Travobus3
    // and Travobus4 differ from Travobus2 only there.
    const Case cases[] = {
        {1, DeviceKind::Travobus1, "A81500000 18A9F8A"},
        {2, DeviceKind::Travobus2, "A815000002E9AF8A"},
        {2, DeviceKind::Travobus3, "A815000102D89C8A"},
        {2, DeviceKind::Travobus4, "A8150002028BC98A"},
        {3, DeviceKind::Travobus5, "A815000003C8BF8A"},
    };
    for (const Case& c : cases) {
        // The active pair is the program card's: command 21 ignores it.
        EXPECT_EQ(LinkFrameFor(CmdSetLinkMode, c.argument, 0xAB, 0xBA, c.kind),
                  Hex(c.frame))
            << "argument " << int(c.argument);
    }
    // Other link commands keep the active pair and bus 0.
    const QByteArray select = LinkFrameFor(CmdSelectChannel, 3, 0xB6, 0x6B, DeviceKind::Travobus3);
    // Select channel keeps the pair it is given, 0xB6/0x6B, and its byte before the argument stays
    // 0 even for Travobus3.
    EXPECT_EQ(select.left(5), Hex("B612000003"));
    EXPECT_EQ(uint8_t(select[7]), 0x6B);
}

TEST(Frames, RegisterRequestsOfTheCommandTable)
{
    struct Case { uint8_t command; int32_t bus; uint8_t function; uint16_t reg; uint16_t value; bool paged; };
    // Each listed command maps to a bus state, a Modbus function (0x03 reads registers, 0x06
    // writes one), a register, a value or quantity, and whether the read is paged.
    const Case cases[] = {
        {CmdConnect, 0, 0x03, 0x2C24, 1, false},
        {CmdDisconnect, 2, 0x06, 0x2B02, 0x5500, false},
        {CmdGetInfo, 4, 0x03, 0x2C25, 16, true},
        {CmdReadSettings, 5, 0x03, 0x3138, 16, true},
        {CmdRestoreDefaults, 1, 0x06, 0x2B01, 0x5500, false},
        {CmdReadMaxValues, 12, 0x03, 0x2C55, 16, false},
        {CmdReadFileLibraryVersion, 13, 0x03, 0x8939, 8, false},
        {CmdCommitFileLibrary, 17, 0x06, 0x8949, 0xAA00, false},
        {CmdReadCurvePoints, 17, 0x03, 0x895A, 16, true},
    };
    for (const Case& c : cases) {
        const auto spec = RegisterRequestFor(c.command);
        ASSERT_TRUE(spec.has_value()) << int(c.command);
        EXPECT_EQ(spec->busState, c.bus);
        EXPECT_EQ(spec->function, c.function);
        EXPECT_EQ(spec->reg, c.reg);
        EXPECT_EQ(spec->value, c.value);
        EXPECT_EQ(spec->paged, c.paged);
    }
    // These command numbers have no protocol-B request and must give an empty optional rather than
    // a default entry.
    for (uint8_t unlisted : {1, 2, 3, 4, 8, 12, 17, 18, 21, 32, 33, 38})
        EXPECT_FALSE(RegisterRequestFor(unlisted).has_value()) << int(unlisted);
    // A read of 16 registers: the quantity follows the register big-endian as 0x0010.
    EXPECT_EQ(RegisterRequest('d', 0x03, 0x2C35, 16), Hex("646604032C350010 1D00"));
}

TEST(Frames, LibraryVersionWrite)
{
    const QByteArray text("V1.2.3");
    // A six-byte text gives a nine-byte head, the text, zeros through byte 29 and the CRC, so 9 +
    // 21 + 2 = 32 bytes.
    const QByteArray f = LibraryVersionWrite('g', U(text), static_cast<int>(text.size()));
    EXPECT_EQ(f, Hex("676604108941000810"
                     "56312E322E33" "000000000000000000000000000000"
                     "0E64"));
    // Longer texts are cut to 16 bytes; the frame stays 32 bytes.
    const QByteArray longText(40, 'x');
    // A 40-byte text is cut to its first 16 bytes; bytes 25 to 29 stay zero and the CRC still
    // checks.
    const QByteArray g = LibraryVersionWrite('g', U(longText), 40);
    ASSERT_EQ(g.size(), 32);
    EXPECT_EQ(g.mid(9, 16), QByteArray(16, 'x'));
    EXPECT_EQ(g.mid(25, 5), QByteArray(5, '\0'));
    EXPECT_TRUE(HasValidModbusCrc(U(g), 32));
}

TEST(Frames, FileQueryPadsTheNameWithBlanks)
{
    const QByteArray name("FONT01.BIN");
    // A ten-byte name fills bytes 6 to 15, and 45 blanks fill the rest of the 55-byte name field
    // before the two CRC bytes.
    const QByteArray f = FileQuery('g', U(name), 10);
    ASSERT_EQ(f.size(), 63);
    EXPECT_EQ(f.left(6), Hex("676604430037"));
    EXPECT_EQ(f.mid(6, 10), name);
    EXPECT_EQ(f.mid(16, 45), QByteArray(45, ' '));
    EXPECT_EQ(f.right(2), Hex("B55D"));
    // A name longer than 55 bytes is cut, never written past byte 60.
    const QByteArray longName(80, 'n');
    // Of an 80-byte name only the first 55 bytes are written, in bytes 6 to 60, with the CRC at 61
    // and 62.
    const QByteArray g = FileQuery('g', U(longName), 80);
    ASSERT_EQ(g.size(), 63);
    EXPECT_EQ(g.mid(6, 55), QByteArray(55, 'n'));
    EXPECT_TRUE(HasValidModbusCrc(U(g), 63));
}

TEST(Frames, FileRecordLayout)
{
    // Header, big-endian length, CRC of everything after the header, the
    // file, zeros to a multiple of 63.
    const QByteArray small = FileRecord('d', QByteArray("AB"));
    // Two file bytes give a length field of 63 − 8 = 55 (0x0037) in bytes 4 and 5 and the CRC in
    // bytes 6 and 7. Then come the two bytes and 53 zeros.
    EXPECT_EQ(small, Hex("6466044400373EA7" "4142") + QByteArray(53, '\0'));

    QByteArray file;
    for (int i = 1; i <= 56; ++i) file.append(char(i));
    // 56 file bytes plus the eight head bytes make 64, one more than a piece, so the record grows
    // to 126 and its length field reads 118 (0x0076).
    const QByteArray two = FileRecord('d', file);
    ASSERT_EQ(two.size(), 126);
    EXPECT_EQ(two.left(8), Hex("646604440076EEEA"));
    EXPECT_EQ(two.mid(8, 56), file);
    // Everything after the file, 126 − 64 = 62 bytes, is zero.
    EXPECT_EQ(two.mid(64), QByteArray(62, '\0'));

    // The commit that ends a library transfer: register 0x8949 := 0xAA00.
    const auto commit = RegisterRequestFor(CmdCommitFileLibrary);
    ASSERT_TRUE(commit.has_value());
    // The commit frame is built from its table entry, the same way as the connect request in the
    // first test.
    EXPECT_EQ(RegisterRequest('d', commit->function, commit->reg, commit->value), Hex("646604068949AA004D78"));
}

TEST(Frames, FileRecordLengthFollowsTheFileSize)
{
    struct Case { qsizetype size; int total; };
    // The total is eight head bytes plus the file, rounded up to a multiple of 63: a 55-byte file
    // gives 63, 56 gives 126 and 119 gives 189. A negative size, or a size whose length field
    // (total − 8) would pass 65535, gives −1.
    const Case cases[] = {
        {0, 63}, {1, 63}, {55, 63}, {56, 126}, {118, 126}, {119, 189},
        // The largest record whose length (total - 8) fits 16 bits, and one byte more.
        {MaxLibraryFileSize, 65520}, {MaxLibraryFileSize + 1, -1}, {1 << 20, -1}, {-1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(FileRecordLength(c.size), c.total) << c.size;
    // 65512 + 8 = 65520 = 63 × 1040, so there is no padding. One byte more rounds up to 65583,
    // whose length of 65575 no longer fits in 16 bits.
    EXPECT_EQ(MaxLibraryFileSize, 65512);

    const QByteArray largest = FileRecord('d', QByteArray(MaxLibraryFileSize, 'x'));
    ASSERT_EQ(largest.size(), 65520);
    // The length field holds 65520 − 8 = 65512, written big-endian as 0xFFE8.
    EXPECT_EQ(largest.mid(4, 2), Hex("FFE8"));
    // A file that is too large gives an empty record, not a cut one.
    EXPECT_TRUE(FileRecord('d', QByteArray(MaxLibraryFileSize + 1, 'x')).isEmpty());
}

TEST(Frames, RecordPiecesCoverTheRecordExactly)
{
    const QByteArray record = FileRecord('d', QByteArray(119, 'q'));
    // A 119-byte file makes a 189-byte record, which splits into three 63-byte pieces that join
    // back into it. Indexes outside 0..2 give empty pieces, and an empty record has no pieces.
    ASSERT_EQ(RecordPieceCount(record), 3);
    QByteArray joined;
    for (int j = 0; j < 3; ++j) {
        const QByteArray piece = RecordPiece(record, j);
        EXPECT_EQ(piece.size(), 63) << j;
        joined += piece;
    }
    EXPECT_EQ(joined, record);
    EXPECT_TRUE(RecordPiece(record, 3).isEmpty());
    EXPECT_TRUE(RecordPiece(record, -1).isEmpty());
    EXPECT_EQ(RecordPieceCount(QByteArray()), 0);
}

TEST(Frames, DataPacketRoundTrip)
{
    const uint8_t data[] = {1, 2, 3};
    const QByteArray p = DataPacket(0xAB, CmdWriteSettings, 1, data, 3, 0xBA);
    // Three data bytes give an 11-byte packet: header, type, count, a two-byte sequence (low byte
    // first), the data, two CRC bytes and the trailer.
    EXPECT_EQ(p, Hex("AB0803010001020 36BC6BA"));
    PacketView v;
    ASSERT_TRUE(ParseDataPacket(U(p), static_cast<int>(p.size()), 0xAB, 0xBA, &v));
    EXPECT_EQ(v.type, CmdWriteSettings);
    EXPECT_EQ(v.count, 3);
    EXPECT_EQ(v.seq, 1);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(v.data), 3), Hex("010203"));
}

TEST(Frames, DataPacketParserRefusesBadPackets)
{
    uint8_t full[16];
    for (int i = 0; i < 16; ++i) full[i] = uint8_t(i);
    const QByteArray good = DataPacket(0xA9, CmdGetInfo, 0x0102, full, 16, 0x9A);
    // Sixteen data bytes, the most the parser accepts, give 16 + 8 = 24 bytes.
    ASSERT_EQ(good.size(), 24);
    PacketView v;
    ASSERT_TRUE(ParseDataPacket(U(good), 24, 0xA9, 0x9A, &v));
    EXPECT_EQ(v.seq, 0x0102);

    QByteArray badCrc = good;
    // Byte 10 is a data byte; flipping one of its bits makes the stored CRC disagree.
    badCrc[10] = char(badCrc[10] ^ 1);
    EXPECT_FALSE(ParseDataPacket(U(badCrc), 24, 0xA9, 0x9A, &v));
    EXPECT_FALSE(ParseDataPacket(U(good), 24, 0xAB, 0x9A, &v));    // other header
    EXPECT_FALSE(ParseDataPacket(U(good), 24, 0xA9, 0xBA, &v));    // other trailer
    EXPECT_FALSE(ParseDataPacket(U(good), 23, 0xA9, 0x9A, &v));    // cut short
    QByteArray tooLong = good;
    // A count of 17 is refused even though the 40 appended bytes make the buffer long enough to
    // hold it.
    tooLong[2] = char(17);                                         // n above 16
    tooLong.append(QByteArray(40, '\0'));
    EXPECT_FALSE(ParseDataPacket(U(tooLong), static_cast<int>(tooLong.size()), 0xA9, 0x9A, &v));
}

TEST(Frames, ChunkWriteRepeatsRegisterAndQuantity)
{
    const uint8_t data[] = {9, 8, 7, 6};
    // Four data bytes give 19 bytes: register 0x3548 and quantity 2 appear twice, then the byte
    // count 4, the data and the CRC.
    EXPECT_EQ(ChunkWrite('d', 0x3548, data, 4), Hex("646604173548000235480002040908070 63067"));
    uint8_t block[32] = {};
    const QByteArray full = ChunkWrite('d', 0x895A, block, 32);
    // The fixed part is 15 bytes, so 32 data bytes give 47, and the byte count at offset 12 reads
    // 32.
    EXPECT_EQ(full.size(), 47);
    EXPECT_EQ(uint8_t(full[12]), 32);
    EXPECT_EQ(ChunkWrite('d', 0x3538, block, 0).size(), 15);   // an empty chunk
}

TEST(Frames, ModbusCrcPositionOfFileDataAnswers)
{
    // Function 0x44 answers keep their CRC one byte before the end.
    QByteArray answer = Hex("66670444000A0A");
    AppendModbusCrc(answer);
    answer.append('\0');
    // For function 0x44 the validator looks for the CRC at offsets size − 3 and size − 2. The
    // first answer passes because one byte follows its CRC; the second fails because its CRC ends
    // the frame.
    EXPECT_TRUE(HasValidModbusCrc(U(answer), static_cast<int>(answer.size())));
    QByteArray atEnd = Hex("66670444000A0A00");
    AppendModbusCrc(atEnd);
    EXPECT_FALSE(HasValidModbusCrc(U(atEnd), static_cast<int>(atEnd.size())));
}

TEST(Frames, ReportIdTables)
{
    const std::pair<int, int> output[] = {{4, 1}, {8, 2}, {9, 3}, {10, 10}, {12, 11}, {26, 24}, {27, 12}, {31, 14},
                                          {32, 23}, {47, 13}, {62, 254}, {63, 253}, {5, 4}, {15, 4}, {64, 4}};
    // Payload lengths map to output report ids. Lengths with no entry, such as 5, 15 and 64, fall
    // back to id 4.
    for (auto [length, id] : output) EXPECT_EQ(OutputReportId(length), id) << "payload " << length;

    const std::pair<int, int> input[] = {{1, 4}, {5, 4}, {2, 8}, {6, 8}, {3, 9}, {7, 9}, {4, 24}, {8, 24},
                                         {15, 10}, {16, 11}, {17, 12}, {18, 32}, {19, 41}, {20, 42}, {21, 26},
                                         {22, 58}, {25, 25}, {255, 62}, {9, 48}, {0, 48}, {254, 48}};
    // Input report ids map to payload lengths, and some ids share a length (ids 1 and 5 both give
    // 4). Ids with no entry, such as 0, 9 and 254, give 48.
    for (auto [id, length] : input) EXPECT_EQ(InputPayloadLength(uint8_t(id)), length) << "report " << id;

    for (int length : {4, 8, 9, 24, 10, 11, 12, 32, 41, 42, 26, 58, 25, 62, 48})
        EXPECT_EQ(InputPayloadLength(InputReportIdFor(length)), length);
    EXPECT_EQ(InputReportIdFor(13), 0);
}

} // namespace
