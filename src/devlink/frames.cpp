/*
 * Builds and checks the byte frames of both protocols without touching a device. A protocol-A
 * frame ends in the CRC-16/XMODEM of all the bytes before it, low byte first, and then the
 * trailer. A protocol-B frame starts with the address, 0x66, 0x04 and a function code, and ends in
 * its CRC-16/MODBUS, low byte first. Library file records differ: their CRC sits inside the
 * header. ProtocolAFrameFor and RegisterRequestFor pick a command's frame. A library file goes out
 * as one FileRecord, sliced by RecordPiece. The channel-tool helpers wrap plain Modbus RTU to
 * slave 1 in a 49-byte report.
 */
#include "frames.h"

#include "crc.h"

#include <algorithm>

namespace {

uint8_t Lo(uint16_t v) { return static_cast<uint8_t>(v & 0xFF); }
uint8_t Hi(uint16_t v) { return static_cast<uint8_t>(v >> 8); }

const uint8_t* Bytes(const QByteArray& a) { return reinterpret_cast<const uint8_t*>(a.constData()); }

// Appends the XMODEM CRC of the whole frame so far, then the trailer.
QByteArray CloseFrameA(QByteArray frame, uint8_t trailer)
{
    // The CRC covers the header through the last payload byte. A CommandFrame, for example, has 5
    // covered bytes and 3 appended ones, 8 in all.
    const uint16_t crc = Crc16Xmodem(Bytes(frame), static_cast<unsigned>(frame.size()));
    frame.append(static_cast<char>(Lo(crc)));
    frame.append(static_cast<char>(Hi(crc)));
    frame.append(static_cast<char>(trailer));
    return frame;
}

QByteArray Of(std::initializer_list<uint8_t> bytes)
{
    QByteArray a;
    a.reserve(static_cast<int>(bytes.size()));
    for (uint8_t b : bytes) a.append(static_cast<char>(b));
    return a;
}

} // namespace

// Reads carry a register count in `value`, and writes carry a fixed value such as 0x5500 or
// 0xAA00. Only the info, settings and curve reads are paged. Commit and curve read share busState
// 17.
std::optional<RegisterRequestSpec> RegisterRequestFor(uint8_t command)
{
    switch (command) {
    case CmdConnect: return RegisterRequestSpec{0, FuncReadRegisters, RegCapabilities, 1, false};
    case CmdDisconnect: return RegisterRequestSpec{2, FuncWriteRegister, RegDisconnect, 0x5500, false};
    case CmdGetInfo: return RegisterRequestSpec{4, FuncReadRegisters, RegDeviceInfo, 16, true};
    case CmdReadSettings: return RegisterRequestSpec{5, FuncReadRegisters, RegParameterImage, 16, true};
    case CmdRestoreDefaults: return RegisterRequestSpec{1, FuncWriteRegister, RegRestoreDefaults, 0x5500, false};
    case CmdReadMaxValues: return RegisterRequestSpec{12, FuncReadRegisters, RegMaxValues, 16, false};
    case CmdReadFileLibraryVersion: return RegisterRequestSpec{13, FuncReadRegisters, RegFileLibraryVersion, 8, false};
    case CmdCommitFileLibrary: return RegisterRequestSpec{17, FuncWriteRegister, RegFileLibraryCommit, 0xAA00, false};
    case CmdReadCurvePoints: return RegisterRequestSpec{17, FuncReadRegisters, RegCurvePoints, 16, true};
    default: return std::nullopt;
    }
}

QByteArray ShortFrame(uint8_t header, uint8_t command, uint8_t trailer)
{
    // The third byte is the command's complement, so command 9 gives 0xF6. IsShortFrame checks the
    // same four bytes.
    return Of({header, command, static_cast<uint8_t>(command ^ 0xFF), trailer});
}

QByteArray CommandFrame(uint8_t header, uint8_t command, uint8_t scanFlag, uint8_t trailer)
{
    return CloseFrameA(Of({header, command, 0, 0, scanFlag}), trailer);
}

QByteArray ModeCommandFrame(uint8_t header, uint8_t command, uint8_t mode, uint8_t trailer)
{
    // Byte 2 is 1 here instead of 0, and the mode follows as a sixth byte, so the frame is 9 bytes
    // long.
    return CloseFrameA(Of({header, command, 1, 0, 0, mode}), trailer);
}

QByteArray LinkCommandFrame(uint8_t header, uint8_t command, uint8_t bus, uint8_t argument, uint8_t trailer)
{
    return CloseFrameA(Of({header, command, 0, bus, argument}), trailer);
}

QByteArray DataPacket(uint8_t header, uint8_t type, uint16_t seq, const uint8_t* data, int n, uint8_t trailer)
{
    // n is clamped to 0..16 before it is written into byte 2, so n = 20 sends 16 data bytes and
    // says 16. `data` must hold at least the clamped count. The frame is n + 8 bytes long.
    n = std::clamp(n, 0, PacketDataSize);
    QByteArray frame = Of({header, type, static_cast<uint8_t>(n), Lo(seq), Hi(seq)});
    if (n > 0) frame.append(reinterpret_cast<const char*>(data), n);
    return CloseFrameA(frame, trailer);
}

QByteArray ProtocolAFrameFor(uint8_t command, uint8_t header, uint8_t trailer, const QByteArray& model, uint8_t mode,
                             uint8_t scanFlag)
{
    switch (command) {
    case CmdConnect:
    case CmdConnectReply:
    case CmdAck:
    case CmdNak:
    case CmdDisconnect:
    case CmdSwitchToProtocolB:
        return ShortFrame(header, command, trailer);
    case CmdReadSettings:
    case CmdRestoreDefaults:
        // Only the two first AERO models take the plain CommandFrame here, and the _V2 models get
        // the mode frame.
        if (model == "AERO_UNIT" || model == "AERO_UNIT_PID") return CommandFrame(header, command, scanFlag, trailer);
        return ModeCommandFrame(header, command, mode, trailer);
    default:
        return CommandFrame(header, command, scanFlag, trailer);
    }
}

QByteArray LinkFrameFor(uint8_t command, uint8_t argument, uint8_t header, uint8_t trailer, DeviceKind checked)
{
    uint8_t bus = 0;
    // The caller's header and trailer are replaced by the link adapter's pair, 0xA8 and 0x8A. The
    // bus byte stays 0 unless argument 2 comes with Travobus3 (bus 1) or Travobus4 (bus 2).
    if (command == CmdSetLinkMode) {
        header = HeaderLinkAdapter;
        trailer = SwapNibbles(HeaderLinkAdapter);
        if (argument == 2 && checked == DeviceKind::Travobus3) bus = 1;
        if (argument == 2 && checked == DeviceKind::Travobus4) bus = 2;
    }
    return LinkCommandFrame(header, command, bus, argument, trailer);
}

bool IsShortFrame(const uint8_t* frame, int length, uint8_t header, uint8_t command, uint8_t trailer)
{
    return length >= 4 && frame[0] == header && frame[1] == command && frame[2] == static_cast<uint8_t>(command ^ 0xFF) &&
           frame[3] == trailer;
}

bool ParseDataPacket(const uint8_t* frame, int length, uint8_t header, uint8_t trailer, PacketView* out)
{
    // 8 bytes is the shortest packet: 5 header bytes and 3 closing bytes with n = 0.
    if (length < 8 || frame[0] != header) return false;
    const int n = frame[2];
    // A packet whose stated n runs past `length` is rejected, while bytes after the trailer are
    // ignored. The CRC then covers the n + 5 bytes before it.
    if (n > PacketDataSize || n + 8 > length) return false;
    const uint16_t crc = Crc16Xmodem(frame, static_cast<unsigned>(n + 5));
    if (frame[n + 5] != Lo(crc) || frame[n + 6] != Hi(crc) || frame[n + 7] != trailer) return false;
    out->type = frame[1];
    out->count = n;
    out->seq = static_cast<uint16_t>(frame[3] | (frame[4] << 8));
    out->data = frame + 5;
    return true;
}

void AppendModbusCrc(QByteArray& frame)
{
    const uint16_t crc = Crc16Modbus(Bytes(frame), static_cast<int>(frame.size()));
    frame.append(static_cast<char>(Lo(crc)));
    frame.append(static_cast<char>(Hi(crc)));
}

bool HasValidModbusCrc(const uint8_t* frame, int length)
{
    if (length < 4) return false;
    // File-data answers carry one byte after their CRC.
    const int covered = frame[3] == FuncFileData ? length - 3 : length - 2;
    const uint16_t crc = Crc16Modbus(frame, covered);
    return frame[covered] == Lo(crc) && frame[covered + 1] == Hi(crc);
}

QByteArray RegisterRequest(char address, uint8_t function, uint16_t reg, uint16_t value)
{
    // The register and value are big-endian, while the appended CRC is little-endian. The frame is
    // 10 bytes.
    QByteArray frame = Of({static_cast<uint8_t>(address), ProtocolBMarker, 0x04, function, Hi(reg), Lo(reg), Hi(value), Lo(value)});
    AppendModbusCrc(frame);
    return frame;
}

QByteArray LibraryVersionWrite(char address, const uint8_t* text, int length)
{
    // The nine header bytes give quantity 8 registers and byte count 0x10 (16).
    QByteArray frame = Of({static_cast<uint8_t>(address), ProtocolBMarker, 0x04, FuncWriteRegisters,
                           Hi(RegFileLibraryVersionSet), Lo(RegFileLibraryVersionSet), 0x00, 0x08, 0x10});
    const int n = text ? std::clamp(length, 0, 16) : 0;
    if (n > 0) frame.append(reinterpret_cast<const char*>(text), n);
    // Zero padding to 30 bytes keeps the text field at 16 bytes even for short, empty or null
    // text, and the CRC brings it to 32.
    frame.append(30 - frame.size(), '\0');
    AppendModbusCrc(frame);
    return frame;
}

QByteArray FileQuery(char address, const uint8_t* name, int length)
{
    // 0x37 is 55, the fixed size of the name field.
    QByteArray frame = Of({static_cast<uint8_t>(address), ProtocolBMarker, 0x04, FuncFileQuery, 0x00, 0x37});
    const int n = name ? std::clamp(length, 0, 55) : 0;
    if (n > 0) frame.append(reinterpret_cast<const char*>(name), n);
    // Blanks fill up to byte 60, and the CRC ends the frame at 63 bytes. For example, a 10-byte
    // name gets 45 blanks.
    frame.append(61 - frame.size(), ' ');
    AppendModbusCrc(frame);
    return frame;
}

int FileRecordLength(qsizetype fileSize)
{
    if (fileSize < 0 || fileSize > MaxLibraryFileSize) return -1;
    const int raw = static_cast<int>(fileSize) + RecordHeaderSize;
    // Rounds header plus file up to a multiple of 63. A 100-byte file gives 108, which rounds to
    // 126. The largest file allowed, 65512 bytes, gives 65520, whose length field, 65512, still
    // fits 16 bits.
    return (raw + RecordPieceSize - 1) / RecordPieceSize * RecordPieceSize;
}

QByteArray FileRecord(char address, const QByteArray& file)
{
    const int total = FileRecordLength(file.size());
    if (total < 0) return {};
    // The length counts file bytes plus zero padding but not the 8-byte header: 126 - 8 = 118.
    const auto length = static_cast<uint16_t>(total - RecordHeaderSize);
    QByteArray record = Of({static_cast<uint8_t>(address), ProtocolBMarker, 0x04, FuncFileData, Hi(length), Lo(length), 0, 0});
    record.append(file);
    record.append(total - record.size(), '\0');
    // The CRC starts after the header, so storing it into bytes 6 and 7, which were zero until
    // now, does not change it.
    const uint16_t crc = Crc16Modbus(Bytes(record) + RecordHeaderSize, length);
    record[6] = static_cast<char>(Lo(crc));
    record[7] = static_cast<char>(Hi(crc));
    return record;
}

QByteArray RecordPiece(const QByteArray& record, int index)
{
    // Records from FileRecord are whole multiples of 63, so every piece is full. RecordPieceCount
    // truncates, so any partial tail is never returned.
    if (index < 0 || index >= RecordPieceCount(record)) return {};
    return record.mid(static_cast<qsizetype>(index) * RecordPieceSize, RecordPieceSize);
}

int RecordPieceCount(const QByteArray& record) { return static_cast<int>(record.size() / RecordPieceSize); }

QByteArray ChunkWrite(char address, uint16_t reg, const uint8_t* data, int count)
{
    // Null data or a count of 0 or less sends no data. Larger counts are cut to 32 bytes, which
    // gives quantity 16 registers.
    const int c = data ? std::clamp(count, 0, ChunkDataSize) : 0;
    const uint16_t quantity = static_cast<uint16_t>(c / 2);
    QByteArray frame = Of({static_cast<uint8_t>(address), ProtocolBMarker, 0x04, FuncReadWriteRegisters, Hi(reg), Lo(reg),
                           Hi(quantity), Lo(quantity), Hi(reg), Lo(reg), Hi(quantity), Lo(quantity), static_cast<uint8_t>(c)});
    if (c > 0) frame.append(reinterpret_cast<const char*>(data), c);
    AppendModbusCrc(frame);
    return frame;
}

QByteArray BootEnterFrame(char address)
{
    // The frame writes 0x5500 to RegBootloader, 8 bytes plus CRC.
    QByteArray frame = Of({static_cast<uint8_t>(address), ProtocolBMarker, 0x04, FuncWriteRegister, Hi(RegBootloader),
                           Lo(RegBootloader), 0x55, 0x00});
    AppendModbusCrc(frame);
    return frame;
}

QByteArray BootBlockFrame(char address, uint16_t block, uint16_t size, bool end)
{
    // The last byte before the CRC is the end flag, 0 or 1.
    QByteArray frame = Of({static_cast<uint8_t>(address), ProtocolBMarker, 0x04, FuncBlockControl, Hi(block), Lo(block),
                           Hi(size), Lo(size), 0x00, static_cast<uint8_t>(end ? 0x01 : 0x00)});
    AppendModbusCrc(frame);
    return frame;
}

QByteArray BootDataFrame(char address, uint16_t block, const uint8_t* data, uint16_t size)
{
    QByteArray frame = Of({static_cast<uint8_t>(address), ProtocolBMarker, 0x04, FuncBlockData, Hi(block), Lo(block),
                           Hi(size), Lo(size)});
    // `data` must hold `size` bytes, and the frame is size + 10 bytes.
    frame.append(reinterpret_cast<const char*>(data), size);
    AppendModbusCrc(frame);
    return frame;
}

QByteArray BootTailFrame(char address, const uint8_t* last16)
{
    QByteArray frame = Of({static_cast<uint8_t>(address), ProtocolBMarker, 0x04, FuncWriteRegisters, Hi(RegImageTail),
                           Lo(RegImageTail), 0x00, 0x08, 0x10});
    // Exactly 16 bytes are read from last16: 9 header bytes, 16 data bytes and the CRC give 27.
    frame.append(reinterpret_cast<const char*>(last16), 16);
    AppendModbusCrc(frame);
    return frame;
}

// The lengths without an entry, such as 5 or 48, share report ID 4 with length 24's input
// counterpart. For example, 26 maps to 24 and 27 maps to 12.
uint8_t OutputReportId(int payloadLength)
{
    switch (payloadLength) {
    case 4: return 1;
    case 8: return 2;
    case 9: return 3;
    case 10: return 10;
    case 12: return 11;
    case 26: return 24;
    case 27: return 12;
    case 31: return 14;
    case 32: return 23;
    case 47: return 13;
    case 62: return 254;
    case 63: return 253;
    default: return 4;
    }
}

// IDs 1 to 4 and 5 to 8 pair up on the same lengths. Any ID without an entry, 9 included, gives
// 48.
int InputPayloadLength(uint8_t reportId)
{
    switch (reportId) {
    case 1: case 5: return 4;
    case 2: case 6: return 8;
    case 3: case 7: return 9;
    case 4: case 8: return 24;
    case 15: return 10;
    case 16: return 11;
    case 17: return 12;
    case 18: return 32;
    case 19: return 41;
    case 20: return 42;
    case 21: return 26;
    case 22: return 58;
    case 25: return 25;
    case 255: return 62;
    default: return 48;
    }
}

// This maps each length back to the lower ID of a pair. 48 gives 9, so 48 → 9 → 48 round-trips
// through InputPayloadLength.
uint8_t InputReportIdFor(int payloadLength)
{
    switch (payloadLength) {
    case 4: return 1;
    case 8: return 2;
    case 9: return 3;
    case 24: return 4;
    case 10: return 15;
    case 11: return 16;
    case 12: return 17;
    case 32: return 18;
    case 41: return 19;
    case 42: return 20;
    case 26: return 21;
    case 58: return 22;
    case 25: return 25;
    case 62: return 255;
    case 48: return 9;
    default: return 0;
    }
}

// ---- receiver channel tool ---------------------------------------------------

namespace {

constexpr uint8_t FuncReadHolding = 0x03;
constexpr uint8_t FuncWriteHolding = 0x10;
// Four holding registers are eight data bytes.
constexpr int ChannelRegisterCount = 4;

// Only the first `covered` bytes and the two after them are checked. Trailing bytes are ignored,
// so the zero-padded 48-byte answers pass.
bool ModbusCrcAt(const QByteArray& frame, int covered)
{
    if (covered < 0 || frame.size() < covered + 2) return false;
    const uint16_t crc = Crc16Modbus(Bytes(frame), covered);
    return static_cast<uint8_t>(frame[covered]) == Lo(crc) && static_cast<uint8_t>(frame[covered + 1]) == Hi(crc);
}

} // namespace

uint8_t ChannelColour(bool red, bool green, bool blue)
{
    // Bit 2 is always set. For example, red and blue give 0x04 + 0x20 + 0x80 = 0xA4.
    return static_cast<uint8_t>(0x04 + (red ? 0x20 : 0) + (green ? 0x40 : 0) + (blue ? 0x80 : 0));
}

QByteArray ReadChannelRegisters()
{
    QByteArray frame = Of({ChannelSlave, FuncReadHolding, 0x00, 0x00, 0x00, ChannelRegisterCount});
    AppendModbusCrc(frame);
    return frame;
}

QByteArray WriteChannelRegisters(const ChannelRegisters& r)
{
    // Each register is high byte first: register 0 is 00 then colour, registers 1 and 2 come from
    // middle, and register 3 is 00 then direction. With the CRC the frame is 17 bytes.
    QByteArray frame = Of({ChannelSlave, FuncWriteHolding, 0x00, 0x00, 0x00, ChannelRegisterCount,
                           2 * ChannelRegisterCount, 0x00, r.colour, r.middle[0], r.middle[1], r.middle[2],
                           r.middle[3], 0x00, r.direction});
    AppendModbusCrc(frame);
    return frame;
}

QByteArray ChannelToolReport(const QByteArray& frame)
{
    // At most 47 bytes fit, because bytes 1..47 carry the frame and byte 48 carries its length.
    if (frame.isEmpty() || frame.size() > ChannelToolFrameMax) return {};
    QByteArray report(ChannelToolReportSize, '\0');
    report[0] = static_cast<char>(ChannelToolReportId);
    report.replace(1, frame.size(), frame);
    report[ChannelToolReportSize - 1] = static_cast<char>(frame.size());
    return report;
}

QByteArray ChannelToolAnswer(const uint8_t* report, int length)
{
    // The report ID is dropped and the padding is kept. Parsers rely on ModbusCrcAt ignoring the
    // bytes past the CRC.
    if (!report || length != ChannelToolReportSize || report[1] != ChannelSlave) return {};
    return QByteArray(reinterpret_cast<const char*>(report + 1), ChannelToolAnswerSize);
}

std::optional<ChannelRegisters> ParseChannelRegisters(const QByteArray& a)
{
    constexpr int count = 2 * ChannelRegisterCount;
    // The answer needs at least 13 bytes: 3 header bytes, 8 data bytes and a CRC at bytes 11 and
    // 12.
    if (a.size() < 3 + count + 2 || static_cast<uint8_t>(a[0]) != ChannelSlave ||
        static_cast<uint8_t>(a[1]) != FuncReadHolding || static_cast<uint8_t>(a[2]) != count || !ModbusCrcAt(a, 3 + count))
        return std::nullopt;
    ChannelRegisters r;
    // a[3] and a[9] are the high bytes of registers 0 and 3, and they are skipped. a[5..8] hold
    // registers 1 and 2.
    r.colour = static_cast<uint8_t>(a[4]);
    for (int i = 0; i < 4; ++i) r.middle[static_cast<size_t>(i)] = static_cast<uint8_t>(a[5 + i]);
    r.direction = static_cast<uint8_t>(a[10]);
    return r;
}

bool IsChannelWriteAnswer(const QByteArray& a)
{
    // The answer echoes the request's first 6 bytes, and its CRC sits at bytes 6 and 7.
    return a.startsWith(Of({ChannelSlave, FuncWriteHolding, 0x00, 0x00, 0x00, ChannelRegisterCount})) && ModbusCrcAt(a, 6);
}
