#pragma once
// Wire helpers of the simulated devices, written from the device's side:
// checksums, the report tables of the adapters' HID descriptors, parsing of
// the host's frames and building of the device's answers.

#include "devlink/crc.h"
#include "devlink/frames.h"

#include <QByteArray>

#include <cstdint>

namespace sim {

// The checksums of the frames (devlink/crc.h) over the first `count` bytes.
inline uint16_t XmodemOf(const QByteArray& bytes, int count)
{
    return ::Crc16Xmodem(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<unsigned>(count));
}
inline uint16_t ModbusOf(const QByteArray& bytes, int count)
{
    return ::Crc16Modbus(reinterpret_cast<const uint8_t*>(bytes.constData()), count);
}

// A 16-bit value, high byte first, as protocol B carries it.
inline QByteArray Be16Bytes(uint16_t value)
{
    QByteArray b;
    b.append(static_cast<char>(value >> 8));
    b.append(static_cast<char>(value & 0xFF));
    return b;
}

// The trailer of a protocol-A marker pair: the header with its nibbles swapped.
constexpr uint8_t TrailerOf(uint8_t header)
{
    return static_cast<uint8_t>((header << 4) | (header >> 4));
}

// Output reports (host to device): payload bytes the device receives for a
// report ID; ID 4 is the catch-all 64-byte report. -1 for an ID the
// adapters do not define.
int OutputPayloadLength(uint8_t reportId);
// Input reports (device to host) use the program's table in devlink/frames.h:
// InputReportIdFor(payload length), 0 when no input report has that length.

// ---- protocol A ------------------------------------------------------------

enum class FrameKindA { None, Short, Command, Mode, Data };

struct FrameA {
    FrameKindA kind = FrameKindA::None;
    uint8_t header = 0;
    uint8_t command = 0;
    int length = 0;        // bytes of the frame on the wire
    uint8_t mode = 0;      // mode frame
    uint8_t arg2 = 0;      // command frame bytes 2..4 (link commands: bus, argument)
    uint8_t arg3 = 0;
    uint8_t arg4 = 0;
    uint16_t seq = 0;      // data packet
    QByteArray data;       // data packet
    bool crcOk = true;     // data packet: a packet with a bad CRC is still recognised
};

// Recognises a protocol-A frame at the start of `payload`; kind None when
// the bytes are no protocol-A frame this program's devices know.
FrameA ParseFrameA(const QByteArray& payload);

QByteArray ShortFrame(uint8_t header, uint8_t command);
// [header, type, n, seqLo, seqHi, data, crcLo, crcHi, trailer]
QByteArray DataPacket(uint8_t header, uint8_t type, uint16_t seq, const QByteArray& data);

// ---- protocol B ------------------------------------------------------------

constexpr uint8_t MarkerB = 0x66;
constexpr uint8_t FuncRead = 0x03;
constexpr uint8_t FuncWrite = 0x06;
constexpr uint8_t FuncWriteMany = 0x10;
constexpr uint8_t FuncReadWrite = 0x17;
constexpr uint8_t FuncFileQuery = 0x43;   // program card: does it hold a library file?
constexpr uint8_t FuncFileData = 0x44;    // program card: a piece of a library file record
constexpr uint8_t FuncError = 0x83;

struct FrameB {
    bool valid = false;    // recognised and the CRC is good
    int length = 0;        // bytes of the frame on the wire (0 when not recognised)
    char address = 0;
    uint8_t function = 0;
    uint16_t reg = 0;
    uint16_t value = 0;    // count of a read, value of a write, quantity of a chunk
    uint16_t reg2 = 0;     // chunk: the register and quantity, sent twice
    uint16_t value2 = 0;
    QByteArray data;       // chunk data; the version text write: byte count and text; file query: the name field
};

// Recognises a protocol-B request at the start of `payload`.
FrameB ParseFrameB(const QByteArray& payload);

// [0x66, address, 0x04, function, regHi, regLo, body..., crcLo, crcHi]
QByteArray AnswerB(char address, uint8_t function, uint16_t reg, const QByteArray& body);
// The device's error answer: function 0x83 with the request's register and a code.
QByteArray ErrorAnswerB(char address, uint16_t reg, uint8_t code);

// Modbus exception codes the devices use.
constexpr uint8_t ErrIllegalFunction = 0x01;
constexpr uint8_t ErrIllegalAddress = 0x02;
constexpr uint8_t ErrIllegalValue = 0x03;
constexpr uint8_t ErrDeviceFailure = 0x04;

} // namespace sim
