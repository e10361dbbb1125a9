#pragma once
// Frames of protocols A and B as pure functions, the command table and the
// report-ID tables of the HID transport. Nothing here touches a device, so
// the simulated devices build and check their frames with the same code.

#include "devicekind.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>

// One command table for both protocols.
enum Command : uint8_t {
    CmdConnect = 0,
    CmdConnectReply = 1,
    CmdAck = 2,
    CmdNak = 3,
    CmdWriteFirmware = 4,
    CmdDisconnect = 5,
    CmdWriteSettingsB = 6,
    CmdGetInfo = 7,
    CmdWriteSettings = 8,
    CmdReadSettings = 9,
    CmdRestoreDefaults = 10,
    CmdWriteDriver = 12,
    CmdScanChannels = 17,
    CmdSelectChannel = 18,
    CmdSetLinkMode = 21,
    CmdSwitchToProtocolB = 32,
    CmdWriteImageCrc = 33,
    CmdReadMaxValues = 34,
    CmdReadFileLibraryVersion = 35,
    CmdCommitFileLibrary = 36,
    CmdReadCurvePoints = 37,
    CmdWriteCurvePoints = 38,
};

// Protocol-B function codes (byte 3 of requests and answers).
enum Function : uint8_t {
    FuncReadRegisters = 0x03,
    FuncWriteRegister = 0x06,
    FuncWriteRegisters = 0x10,
    FuncReadWriteRegisters = 0x17,
    FuncBlockControl = 0x41,
    FuncBlockData = 0x42,
    FuncFileQuery = 0x43,
    FuncFileData = 0x44,
    ExceptionReply = 0x83,
};

enum Register : uint16_t {
    RegRestoreDefaults = 0x2B01,
    RegDisconnect = 0x2B02,
    RegCapabilities = 0x2C24,
    RegDeviceInfo = 0x2C25,
    RegDeviceInfoSecondPage = 0x2C35,
    RegMaxValues = 0x2C55,
    RegParameterImage = 0x3138,
    RegParameterImageEnd = 0x3937,   // last register of the image block
    RegSettingsWrite = 0x3538,
    RegFileLibraryVersion = 0x8939,
    RegFileLibraryVersionSet = 0x8941,
    RegFileLibraryCommit = 0x8949,
    RegCurvePoints = 0x895A,
    RegCurvePointsEnd = 0x89D9,      // last register of the curve block
};

constexpr uint8_t ProtocolBMarker = 0x66;
constexpr int PacketDataSize = 16;   // data bytes of a full protocol-A packet
constexpr int ChunkDataSize = 32;    // data bytes of a full protocol-B chunk
constexpr int PageDataSize = 32;     // data bytes of one protocol-B page answer

// Protocol-A marker pairs: the trailer is the header with its nibbles swapped.
constexpr uint8_t SwapNibbles(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }
constexpr uint8_t HeaderSpeedController = 0xA9;
constexpr uint8_t HeaderProgramCard = 0xAB;
constexpr uint8_t HeaderLinkAdapter = 0xA8;
constexpr uint8_t HeaderMotorChecker = 0xB6;
constexpr uint8_t HeaderReceiver = 0xAC;

// The protocol-B register request a command becomes.
struct RegisterRequestSpec {
    int32_t busState;   // answer the receivers expect next
    uint8_t function;
    uint16_t reg;       // base register; paged reads add the register offset
    uint16_t value;     // register count of a read, value of a write
    bool paged;
};
// Empty for commands that have no protocol-B request.
std::optional<RegisterRequestSpec> RegisterRequestFor(uint8_t command);

// ---- protocol A (CRC-16/XMODEM, low byte first, trailer last) --------------
QByteArray ShortFrame(uint8_t header, uint8_t command, uint8_t trailer);
QByteArray CommandFrame(uint8_t header, uint8_t command, uint8_t scanFlag, uint8_t trailer);
QByteArray ModeCommandFrame(uint8_t header, uint8_t command, uint8_t mode, uint8_t trailer);
QByteArray LinkCommandFrame(uint8_t header, uint8_t command, uint8_t bus, uint8_t argument, uint8_t trailer);
// [header, type, n, seqLo, seqHi, data, crcLo, crcHi, trailer]; n is cut to 16.
QByteArray DataPacket(uint8_t header, uint8_t type, uint16_t seq, const uint8_t* data, int n, uint8_t trailer);

// The frame SendCommandA writes for `command`: a ShortFrame for 0 to 3, 5
// and 32, a ModeCommandFrame for 9 and 10 (a CommandFrame for the models
// "AERO_UNIT" and "AERO_UNIT_PID"), a CommandFrame for every other command.
QByteArray ProtocolAFrameFor(uint8_t command, uint8_t header, uint8_t trailer, const QByteArray& model, uint8_t mode,
                             uint8_t scanFlag);
// The frame SendLinkCommand writes. Command 21 always travels on the link
// adapter's pair; its bus byte picks the adapter's second or third bus.
QByteArray LinkFrameFor(uint8_t command, uint8_t argument, uint8_t header, uint8_t trailer, DeviceKind checked);

// True when frame[0..3] is the short frame of `command` on this pair.
bool IsShortFrame(const uint8_t* frame, int length, uint8_t header, uint8_t command, uint8_t trailer);

struct PacketView {
    uint8_t type = 0;
    int count = 0;          // n, 0..16
    uint16_t seq = 0;
    const uint8_t* data = nullptr;
};
// Checks header, n <= 16, that the packet fits in `length`, the CRC and the
// trailer; fills `out` when all hold.
bool ParseDataPacket(const uint8_t* frame, int length, uint8_t header, uint8_t trailer, PacketView* out);

// ---- protocol B (CRC-16/MODBUS, low byte first, at the end) -----------------
QByteArray RegisterRequest(char address, uint8_t function, uint16_t reg, uint16_t value);
// 32 bytes: function 0x10 to 0x8941..0x8948, the text cut to 16 bytes.
QByteArray LibraryVersionWrite(char address, const uint8_t* text, int length);
// 63 bytes: the name cut to 55 bytes, blanks through byte 60.
QByteArray FileQuery(char address, const uint8_t* name, int length);
// ---- program-card file library -------------------------------------------------
// A library file travels as one record: A, 0x66, 0x04, 0x44, (total - 8) as a
// big-endian 16-bit length, the Modbus CRC of bytes 8 .. total - 1 (low byte
// first), the file's bytes and zeros up to total, a multiple of 63 bytes. It
// is written in pieces of exactly 63 bytes.
constexpr int RecordPieceSize = 63;
constexpr int RecordHeaderSize = 8;
constexpr int MaxLibraryNameBytes = 55;   // the name field of the file query
// The largest file whose record length still fits the 16-bit length field.
constexpr int MaxLibraryFileSize = (0xFFFF + RecordHeaderSize) / RecordPieceSize * RecordPieceSize - RecordHeaderSize;
// The record's total length for a file of `fileSize` bytes; -1 when the file
// is larger than MaxLibraryFileSize (or the size is negative).
int FileRecordLength(qsizetype fileSize);
// The whole record; empty when the file does not fit.
QByteArray FileRecord(char address, const QByteArray& file);
// Piece `index` of a record (63 bytes); empty when there is no such piece.
QByteArray RecordPiece(const QByteArray& record, int index);
int RecordPieceCount(const QByteArray& record);

// Function 0x17: the same register and quantity twice, byte count, data.
// count is cut to 32.
QByteArray ChunkWrite(char address, uint16_t reg, const uint8_t* data, int count);
// ---- bootloader (protocol B) ---------------------------------------------------
constexpr int BootBlockSize = 1024;   // image bytes of a full block
constexpr int BootPieceSize = 32;     // a data frame goes out in reports of this many bytes
constexpr uint16_t RegBootloader = 0x2AF8;
constexpr uint16_t RegImageTail = 0x2AF9;
// Write 0x5500 to register 0x2AF8 (10 bytes).
QByteArray BootEnterFrame(char address);
// Block start (end = false) or block end (end = true) of block r with s bytes (12 bytes).
QByteArray BootBlockFrame(char address, uint16_t block, uint16_t size, bool end);
// Block r's s image bytes (s + 10 bytes).
QByteArray BootDataFrame(char address, uint16_t block, const uint8_t* data, uint16_t size);
// The image's last 16 bytes written to the eight registers from 0x2AF9 (27 bytes).
QByteArray BootTailFrame(char address, const uint8_t* last16);

// Appends the Modbus CRC of the whole frame, low byte first.
void AppendModbusCrc(QByteArray& frame);
// True when the protocol-B frame of `length` bytes ends in its CRC. An answer
// with function 0x44 keeps its CRC one byte before the end.
bool HasValidModbusCrc(const uint8_t* frame, int length);

// ---- HID reports -------------------------------------------------------------
// Output report ID by payload length (4 for lengths without an entry).
uint8_t OutputReportId(int payloadLength);
// Payload length by input report ID (48 for IDs without an entry).
int InputPayloadLength(uint8_t reportId);
// The input report ID a device uses for a payload length; 0 when the
// length has no ID of its own.
uint8_t InputReportIdFor(int payloadLength);

// ---- receiver channel tool ---------------------------------------------------
// Modbus RTU to slave 1 on one of the link adapter's channels (CRC-16/MODBUS,
// low byte first), carried in a report of its own: report ID 10, the frame
// from byte 1 (zeros after its end) and the frame's length in byte 48.
constexpr uint8_t ChannelToolReportId = 0x0A;
constexpr int ChannelToolReportSize = 49;
constexpr int ChannelToolFrameMax = 47;
constexpr int ChannelToolAnswerSize = 48;   // the bytes after the report ID
constexpr uint8_t ChannelSlave = 0x01;

// Register 0 low byte: bit 2 always set when writing, bits 5..7 red, green, blue.
uint8_t ChannelColour(bool red, bool green, bool blue);
// Registers 0..3 of a channel as the tool moves them.
struct ChannelRegisters {
    uint8_t colour = 0;                  // register 0, low byte
    std::array<uint8_t, 4> middle{};     // registers 1 and 2, high byte first, written back as read
    uint8_t direction = 0;               // register 3, low byte: 0 clockwise, 1 counter-clockwise
};
// 01 03 00 00 00 04 CRC: read the four holding registers from register 0.
QByteArray ReadChannelRegisters();
// 01 10 00 00 00 04 08, 00 colour, the middle registers, 00 direction, CRC (17 bytes).
QByteArray WriteChannelRegisters(const ChannelRegisters& registers);
// The 49-byte report for a frame; empty when the frame is empty or longer than 47 bytes.
QByteArray ChannelToolReport(const QByteArray& frame);
// The 48 answer bytes of an input report: only a report of exactly 49 bytes
// whose byte 1 is slave 1 carries one. Empty otherwise.
QByteArray ChannelToolAnswer(const uint8_t* report, int length);
// A read answer: slave 1, function 3, byte count 8 and a good CRC; anything
// else (an exception, a short or corrupted answer) gives nothing.
std::optional<ChannelRegisters> ParseChannelRegisters(const QByteArray& answer);
// The write answer: slave 1, function 0x10, register 0, quantity 4, good CRC.
bool IsChannelWriteAnswer(const QByteArray& answer);
