/*
 * Simulates the adapter side of the link: an eight-channel adapter plus a Modbus RTU slave that
 * answers reads (function 3) and multi-register writes (0x10) against four registers. Command 18
 * sets m_routed and command 21 sets m_mode, and both shape later traffic: OnToolReport forwards a
 * frame only in mode 3 and only to a receiver on the routed channel. ShortenedModbusAnswer and
 * ModbusException turn a good answer into a damaged or refused one.
 */
#include "simadapter.h"

namespace sim {

namespace {

constexpr uint8_t CmdAck = 2;
constexpr uint8_t CmdNak = 3;
constexpr uint8_t CmdScanChannels = 17;
constexpr uint8_t CmdSelectChannel = 18;
constexpr uint8_t CmdSetLinkMode = 21;

constexpr uint8_t Slave = 0x01;
constexpr uint8_t ModbusRead = 0x03;
constexpr uint8_t ModbusWrite = 0x10;
constexpr uint8_t IllegalFunction = 0x01;
constexpr uint8_t IllegalAddress = 0x02;
constexpr uint8_t IllegalValue = 0x03;
constexpr int ToolFrameMax = 47;

uint8_t At(const QByteArray& b, int i) { return static_cast<uint8_t>(b.at(i)); }
uint16_t Be16(const QByteArray& b, int i) { return static_cast<uint16_t>((At(b, i) << 8) | At(b, i + 1)); }

// The CRC goes low byte first, as Modbus RTU sends it.
QByteArray CloseModbus(QByteArray frame)
{
    const uint16_t crc = ModbusOf(frame, static_cast<int>(frame.size()));
    frame.append(static_cast<char>(crc & 0xFF));
    frame.append(static_cast<char>(crc >> 8));
    return frame;
}

// For example, refusing function 3 with IllegalValue gives [1, 0x83, 3, CRC low, CRC high].
QByteArray Modbus(std::initializer_list<uint8_t> head, const QByteArray& body = {})
{
    QByteArray f;
    for (uint8_t b : head) f.append(static_cast<char>(b));
    return CloseModbus(f + body);
}

Answer AdapterAnswer(const QByteArray& payload, uint8_t header)
{
    Answer a;
    a.payload = payload;
    a.header = header;
    return a;
}

} // namespace

// ---- the receiver --------------------------------------------------------------

QByteArray ModbusReceiver::OnRequest(const QByteArray& f)
{
    // Four bytes is the least a frame can be: address, function and CRC. An empty result means the
    // slave stays silent.
    if (f.size() < 4 || At(f, 0) != Slave) return {};
    // The CRC covers every byte but the last two, which hold it little-endian.
    if (ModbusOf(f, static_cast<int>(f.size()) - 2) != (At(f, f.size() - 2) | (At(f, f.size() - 1) << 8))) return {};
    const uint8_t function = At(f, 1);
    auto refuse = [&](uint8_t code) { return Modbus({Slave, static_cast<uint8_t>(function | 0x80), code}); };

    const int registers = static_cast<int>(m_registers.size());
    if (function == ModbusRead) {
        // A read request is exactly address, function, start, count and CRC.
        if (f.size() != 8) return refuse(IllegalValue);
        const int start = Be16(f, 2);
        const int count = Be16(f, 4);
        // The count is checked before the range. Count 0 or above 4 is an illegal value, while
        // start 3 with count 2 (3 + 2 > 4) is an illegal address.
        if (count < 1 || count > registers) return refuse(IllegalValue);
        if (start + count > registers) return refuse(IllegalAddress);
        QByteArray data;
        for (int r = start; r < start + count; ++r) {
            data.append(static_cast<char>(m_registers[static_cast<size_t>(r)] >> 8));
            data.append(static_cast<char>(m_registers[static_cast<size_t>(r)] & 0xFF));
        }
        return Modbus({Slave, ModbusRead, static_cast<uint8_t>(2 * count)}, data);
    }
    if (function == ModbusWrite) {
        // A write request is address, function, start, count, byte count, data and CRC, so it is 9
        // + 2 × count bytes. With count 2 that is byte count 4 and 13 bytes.
        if (f.size() < 9) return refuse(IllegalValue);
        const int start = Be16(f, 2);
        const int count = Be16(f, 4);
        if (count < 1 || count > registers || At(f, 6) != 2 * count || f.size() != 9 + 2 * count)
            return refuse(IllegalValue);
        if (start + count > registers) return refuse(IllegalAddress);
        // Registers change only after every check has passed, so a refused write leaves them as
        // they were.
        for (int i = 0; i < count; ++i) m_registers[static_cast<size_t>(start + i)] = Be16(f, 7 + 2 * i);
        // The write answer echoes the start and count bytes (2..5).
        return Modbus({Slave, ModbusWrite}, f.mid(2, 4));
    }
    return refuse(IllegalFunction);
}

QByteArray ShortenedModbusAnswer(const QByteArray& answer)
{
    // For a 9-byte read answer of two registers, dropping 4 bytes leaves [1, 3, 4, d, d]. The byte
    // count then becomes 2, and the new CRC makes 7 bytes.
    if (answer.size() < 5) return answer;
    QByteArray f = answer.left(answer.size() - 4);
    if (At(f, 1) == ModbusRead && f.size() >= 3) f[2] = static_cast<char>(f.size() - 3);
    return CloseModbus(f);
}

QByteArray ModbusException(const QByteArray& answer, uint8_t code)
{
    // An answer of one byte or none yields function 0x80.
    const uint8_t function = answer.size() > 1 ? static_cast<uint8_t>(At(answer, 1) | 0x80) : 0x80;
    return Modbus({Slave, function, code});
}

// ---- the adapter -------------------------------------------------------------------

ChannelAdapter::ChannelAdapter(const std::vector<ChannelSpec>& channels)
{
    // There are always eight channels. Specs past the eighth are ignored, and channels without a
    // spec stay empty. The silent flag is copied for any kind.
    m_channels.resize(Channels);
    for (size_t i = 0; i < channels.size() && i < m_channels.size(); ++i) {
        const ChannelSpec& c = channels[i];
        if (c.kind == ChannelSpec::Kind::Controller) m_channels[i].controller.emplace(c.controller);
        if (c.kind == ChannelSpec::Kind::Receiver) m_channels[i].receiver.emplace(c.registers);
        m_channels[i].silent = c.silent;
    }
}

QByteArray ChannelAdapter::PresencePacket(uint8_t header) const
{
    // [header, 17, 0, 0, 0, one byte a channel (1: a controller answers there),
    //  eight zero bytes, CRC-16/XMODEM of bytes 0..20, trailer]
    QByteArray p;
    p.append(static_cast<char>(header));
    p.append(static_cast<char>(CmdScanChannels));
    p.append(QByteArray(3, '\0'));
    // Before the CRC the packet is 1 + 1 + 3 + 8 + 8 = 21 bytes.
    for (const Channel& c : m_channels) p.append(c.controller ? '\x01' : '\0');
    p.append(QByteArray(8, '\0'));
    const uint16_t crc = XmodemOf(p, static_cast<int>(p.size()));
    p.append(static_cast<char>(crc & 0xFF));
    p.append(static_cast<char>(crc >> 8));
    p.append(static_cast<char>(TrailerOf(header)));
    return p;
}

bool ChannelAdapter::OnLinkCommand(const FrameA& f, std::vector<Answer>& answers)
{
    if (f.kind != FrameKindA::Command) return false;
    switch (f.command) {
    case CmdScanChannels:
        answers.push_back(AdapterAnswer(PresencePacket(f.header), f.header));
        return true;
    case CmdSelectChannel:
        // A channel outside 1..8 gets a NAK and leaves the routing unchanged.
        if (f.arg4 < 1 || f.arg4 > Channels) {
            answers.push_back(AdapterAnswer(ShortFrame(f.header, CmdNak), f.header));
            return true;
        }
        // A silent channel gets no answer and is not routed to.
        if (m_channels[static_cast<size_t>(f.arg4 - 1)].silent) return true;
        // Routing to an empty channel is still acknowledged.
        m_routed = f.arg4;
        answers.push_back(AdapterAnswer(ShortFrame(f.header, CmdAck), f.header));
        return true;
    case CmdSetLinkMode:
        // Any mode value is stored. The answer is a short frame of command 21 itself.
        m_mode = f.arg4;
        answers.push_back(AdapterAnswer(ShortFrame(f.header, CmdSetLinkMode), f.header));
        return true;
    default:
        return false;
    }
}

std::vector<Answer> ChannelAdapter::OnToolReport(const QByteArray& bytes)
{
    // The frame's length sits in byte 47, so at least 48 bytes are needed, and nothing is
    // forwarded outside mode 3.
    if (bytes.size() < ToolFrameMax + 1 || m_mode != ParameterMode) return {};
    const int length = At(bytes, ToolFrameMax);
    ModbusReceiver* receiver = Receiver(m_routed);
    // With no channel routed yet (0), Receiver returns null, so the report is dropped.
    if (!receiver || length < 4 || length > ToolFrameMax) return {};
    const QByteArray reply = receiver->OnRequest(bytes.left(length));
    if (reply.isEmpty()) return {};
    Answer a;
    a.payload = reply;
    a.channelTool = true;
    return {a};
}

Unit* ChannelAdapter::RoutedController() { return Controller(m_routed); }

Unit* ChannelAdapter::Controller(int channel)
{
    if (channel < 1 || channel > Channels) return nullptr;
    auto& c = m_channels[static_cast<size_t>(channel - 1)].controller;
    return c ? &*c : nullptr;
}

bool ChannelAdapter::SetController(int channel, const UnitSpec& controller)
{
    if (channel < 1 || channel > Channels) return false;
    Channel& c = m_channels[static_cast<size_t>(channel - 1)];
    // The channel's silent flag is kept; only the unit on it changes.
    c.receiver.reset();
    c.controller.emplace(controller);
    return true;
}

bool ChannelAdapter::SetSilent(int channel, bool silent)
{
    if (channel < 1 || channel > Channels) return false;
    m_channels[static_cast<size_t>(channel - 1)].silent = silent;
    return true;
}

ModbusReceiver* ChannelAdapter::Receiver(int channel)
{
    if (channel < 1 || channel > Channels) return nullptr;
    auto& r = m_channels[static_cast<size_t>(channel - 1)].receiver;
    return r ? &*r : nullptr;
}

} // namespace sim
