#pragma once
// The link adapter with eight channels: a controller (protocol A or B) or a
// Modbus receiver on some of them, the others empty. The adapter answers its
// link commands itself on whichever marker pair they come, routes every
// other frame to the channel it was told, and in its parameter mode hands
// the receiver tool's Modbus frames to the receiver on that channel.

#include "simunit.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

struct ChannelSpec {
    enum class Kind { Empty, Controller, Receiver };
    Kind kind = Kind::Empty;
    UnitSpec controller;                   // Kind::Controller
    // The scan lists a controller here, but the adapter never acknowledges
    // the selection of this channel (nor routes to it).
    bool silent = false;
    std::array<uint16_t, 4> registers{};   // Kind::Receiver: holding registers 0..3 of slave 1
};

// Modbus slave 1 with four holding registers: functions 3 and 0x10.
class ModbusReceiver {
public:
    explicit ModbusReceiver(const std::array<uint16_t, 4>& registers) : m_registers(registers) {}
    // The answer to one RTU request; empty for another slave or a bad CRC
    // (a real slave stays silent then).
    QByteArray OnRequest(const QByteArray& frame);
    const std::array<uint16_t, 4>& Registers() const { return m_registers; }
    // Registers beyond the four are ignored, missing ones keep their value.
    void SetRegisters(const std::vector<uint16_t>& registers)
    {
        for (size_t i = 0; i < registers.size() && i < m_registers.size(); ++i) m_registers[i] = registers[i];
    }

private:
    std::array<uint16_t, 4> m_registers;
};

class ChannelAdapter {
public:
    static constexpr int Channels = 8;
    // Mode argument of command 21 in which the tool's frames are forwarded.
    static constexpr int ParameterMode = 3;

    explicit ChannelAdapter(const std::vector<ChannelSpec>& channels);

    // Commands 17, 18 and 21 as protocol-A command frames on any pair: the
    // adapter's answers go to `answers`. False for any other frame.
    bool OnLinkCommand(const FrameA& frame, std::vector<Answer>& answers);
    // A tool report's 48 bytes after the report ID: the frame (its length in
    // the last byte) for the receiver on the routed channel.
    std::vector<Answer> OnToolReport(const QByteArray& bytes);
    // The controller on the routed channel; null when there is none.
    Unit* RoutedController();
    // The controller on `channel` (1..8); null when there is none.
    Unit* Controller(int channel);
    // Puts a controller on `channel`, in place of whatever sat there.
    bool SetController(int channel, const UnitSpec& controller);
    bool SetSilent(int channel, bool silent);
    ModbusReceiver* Receiver(int channel);

    int RoutedChannel() const { return m_routed; }
    int Mode() const { return m_mode; }

private:
    struct Channel {
        std::optional<Unit> controller;
        std::optional<ModbusReceiver> receiver;
        bool silent = false;
    };
    QByteArray PresencePacket(uint8_t header) const;

    std::vector<Channel> m_channels;
    int m_routed = 0;   // 1..8; 0 until command 18 chose one
    int m_mode = 0;     // argument of the last command 21
};

// A channel-tool answer whose Modbus frame loses the two bytes before its
// CRC (a read answer's byte count shrinks with it); the CRC is made anew.
QByteArray ShortenedModbusAnswer(const QByteArray& answer);
// The exception answer (function | 0x80, code) to the request of `answer`.
QByteArray ModbusException(const QByteArray& answer, uint8_t code);

} // namespace sim
