/*
 * Encodes and decodes the frames of the two wire protocols. A protocol-A frame starts with a
 * header byte and ends with TrailerOf(header). ParseFrameA sorts frames by command byte into
 * short, data, mode and command frames, and it sets no kind when a length, the trailer or a check
 * does not fit. A protocol-B request carries an address, MarkerB, a function and a big-endian
 * register and value. ParseFrameB sets valid only when the Modbus check over the frame's length
 * matches. ShortFrame, DataPacket and AnswerB build the frames that go the other way.
 */
#include "simwire.h"

namespace sim {

namespace {

uint8_t At(const QByteArray& bytes, int i)
{
    return static_cast<uint8_t>(bytes.at(i));
}

// Protocol-A sequence numbers and both protocols' checksums are little-endian.
uint16_t Le16(const QByteArray& bytes, int i)
{
    return static_cast<uint16_t>(At(bytes, i) | (At(bytes, i + 1) << 8));
}

// Protocol-B registers and values are big-endian.
uint16_t Be16(const QByteArray& bytes, int i)
{
    return static_cast<uint16_t>((At(bytes, i) << 8) | At(bytes, i + 1));
}

void AppendLe16(QByteArray& bytes, uint16_t value)
{
    bytes.append(static_cast<char>(value & 0xFF));
    bytes.append(static_cast<char>(value >> 8));
}

bool IsShortCommand(uint8_t c)
{
    return c == 0 || c == 1 || c == 2 || c == 3 || c == 5 || c == 32;
}

bool IsDataCommand(uint8_t c)
{
    return c == 4 || c == 8 || c == 12 || c == 33;
}

} // namespace

// Gives the payload length for each output report id, and -1 for an id not listed.
int OutputPayloadLength(uint8_t reportId)
{
    switch (reportId) {
    case 1: return 4;
    case 2: return 8;
    case 3: return 9;
    case 4: return 64;
    case 10: return 10;
    case 11: return 12;
    case 24: return 26;
    case 12: return 27;
    case 14: return 31;
    case 23: return 32;
    case 13: return 47;
    case 254: return 62;
    case 253: return 63;
    default: return -1;
    }
}

FrameA ParseFrameA(const QByteArray& p)
{
    FrameA f;
    // Under 4 bytes the frame is returned as it was constructed.
    if (p.size() < 4) return f;
    const uint8_t h = At(p, 0);
    const uint8_t c = At(p, 1);
    const uint8_t t = TrailerOf(h);
    f.header = h;
    f.command = c;

    if (IsShortCommand(c)) {
        // A short frame is the command, its complement and the trailer. Command 2, for example, is
        // followed by 0xFD.
        if (At(p, 2) == (c ^ 0xFF) && At(p, 3) == t) {
            f.kind = FrameKindA::Short;
            f.length = 4;
        }
        return f;
    }
    if (IsDataCommand(c)) {
        if (p.size() < 8) return f;
        const int n = At(p, 2);
        // n is the data length, at most 16. The frame is header, command, n, a 2-byte sequence
        // number, the data, a 2-byte CRC and the trailer, which makes n + 8 bytes; with n = 16 the
        // trailer sits at byte 23.
        if (n > 16 || p.size() < n + 8 || At(p, n + 7) != t) return f;
        f.kind = FrameKindA::Data;
        f.length = n + 8;
        f.seq = Le16(p, 3);
        f.data = p.mid(5, n);
        // A bad CRC still gives a Data frame, with crcOk false, so the unit can answer with a NAK.
        f.crcOk = XmodemOf(p, n + 5) == Le16(p, n + 5);
        return f;
    }
    // Commands 9 and 10 can come as a 9-byte mode frame. It has 1 at byte 2, the mode at byte 5,
    // the CRC of bytes 0 to 5 at bytes 6 and 7, and the trailer at byte 8.
    if ((c == 9 || c == 10) && p.size() >= 9 && At(p, 2) == 1 && At(p, 8) == t &&
        XmodemOf(p, 6) == Le16(p, 6)) {
        f.kind = FrameKindA::Mode;
        f.length = 9;
        f.mode = At(p, 5);
        return f;
    }
    // Any other frame is taken as an 8-byte command frame. It has arguments at bytes 2 to 4, the
    // CRC of bytes 0 to 4 at bytes 5 and 6, and the trailer at byte 7.
    if (p.size() >= 8 && At(p, 7) == t && XmodemOf(p, 5) == Le16(p, 5)) {
        f.kind = FrameKindA::Command;
        f.length = 8;
        f.arg2 = At(p, 2);
        f.arg3 = At(p, 3);
        f.arg4 = At(p, 4);
    }
    return f;
}

QByteArray ShortFrame(uint8_t header, uint8_t command)
{
    QByteArray f;
    f.append(static_cast<char>(header));
    f.append(static_cast<char>(command));
    f.append(static_cast<char>(command ^ 0xFF));
    f.append(static_cast<char>(TrailerOf(header)));
    return f;
}

QByteArray DataPacket(uint8_t header, uint8_t type, uint16_t seq, const QByteArray& data)
{
    QByteArray f;
    f.append(static_cast<char>(header));
    f.append(static_cast<char>(type));
    f.append(static_cast<char>(data.size()));
    AppendLe16(f, seq);
    f.append(data);
    // The CRC covers every byte before it, header included.
    AppendLe16(f, XmodemOf(f, static_cast<int>(f.size())));
    f.append(static_cast<char>(TrailerOf(header)));
    return f;
}

FrameB ParseFrameB(const QByteArray& p)
{
    FrameB f;
    // A request has its address at byte 0 and MarkerB at byte 1. An answer from AnswerB has them
    // the other way round.
    if (p.size() < 10 || At(p, 1) != MarkerB) return f;
    f.address = p.at(0);
    f.function = At(p, 3);
    f.reg = Be16(p, 4);
    f.value = Be16(p, 6);

    int length = 10;
    // A read-write frame carries a second register and value at bytes 8 to 11, a byte count c at
    // byte 12 and the data from byte 13, so it is c + 15 bytes long.
    if (f.function == FuncReadWrite) {
        if (p.size() < 15) return f;
        const int c = At(p, 12);
        length = c + 15;
        if (p.size() < length) return f;
        f.reg2 = Be16(p, 8);
        f.value2 = Be16(p, 10);
        f.data = p.mid(13, c);
    } else if (f.function == FuncWriteMany) {
        length = 32;   // the program card's library version write
        if (p.size() < length) return f;
        f.data = p.mid(8, 17);
    } else if (f.function == FuncFileQuery) {
        length = 63;   // the program card's file query: the name from byte 6, blanks up to byte 60
        if (p.size() < length) return f;
        f.data = p.mid(6, 55);
    }
    // A frame too short for its function returns before this point, with valid left unset.
    f.length = length;
    f.valid = ModbusOf(p, length - 2) == Le16(p, length - 2);
    return f;
}

QByteArray AnswerB(char address, uint8_t function, uint16_t reg, const QByteArray& body)
{
    // The answer is MarkerB, the address, 0x04, the function, the register big-endian at bytes 4
    // and 5, the body and then the little-endian check.
    QByteArray f;
    f.append(static_cast<char>(MarkerB));
    f.append(address);
    f.append(static_cast<char>(0x04));
    f.append(static_cast<char>(function));
    f.append(static_cast<char>(reg >> 8));
    f.append(static_cast<char>(reg & 0xFF));
    f.append(body);
    AppendLe16(f, ModbusOf(f, static_cast<int>(f.size())));
    return f;
}

QByteArray ErrorAnswerB(char address, uint16_t reg, uint8_t code)
{
    // An error answer's body is just the error code byte.
    return AnswerB(address, FuncError, reg, QByteArray(1, static_cast<char>(code)));
}

} // namespace sim
