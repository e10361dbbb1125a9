#pragma once
// One simulated unit (a speed controller, a program card or box): its
// information block, parameter image, curve key points and the device side
// of protocols A and B.

#include "simbootloader.h"
#include "simcontrol.h"
#include "simfilelibrary.h"
#include "simimage.h"
#include "simwire.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <vector>

namespace sim {

enum class Speaks {
    A,              // protocol A only
    B,              // protocol B only
    AUntilSwitch,   // protocol A until command 32, protocol B afterwards
    Both,           // protocol A at its marker pair and protocol B at its address, side by side
};

// Register 0x2C24, low byte.
constexpr uint16_t CapCountLayout = 0x01;
constexpr uint16_t CapModeTable = 0x02;
constexpr uint16_t CapAdvancedCurves = 0x04;

struct UnitSpec {
    QByteArray model;
    QByteArray hardware;
    QByteArray firmware;
    QByteArray fourth;          // bytes 48..63: boot text, statistics record or identity
    QByteArray identity;        // bytes 64..79; empty: the block has 64 bytes
    Speaks speaks = Speaks::A;
    uint8_t header = 0xA9;      // protocol-A marker pair the unit listens on
    char address = 'd';         // protocol-B address
    uint16_t capabilities = 0;  // CapCountLayout | CapModeTable | CapAdvancedCurves
    ImageSpec imageA;           // the image as protocol A serves it (size 0: none)
    ImageSpec imageB;           // the image as protocol B serves it (size 0: none)
    QByteArray maxCurrent = "01600";   // register 0x2C55: maximum current x 10, five digits
    QByteArray libraryVersion;         // register 0x8939: 16 bytes, NUL-padded
    // A program card leaves the last packet of a driver or firmware write unanswered.
    bool lastProgramPacketUnanswered = false;
    // A program card that keeps a file library (protocol B, from libraryVersion on).
    bool fileLibrary = false;
};


// One answer of a unit, before the wire decides how it travels.
struct Answer {
    QByteArray payload;
    bool protocolB = false;
    bool dataPacket = false;   // protocol-A block packet
    uint8_t header = 0;        // protocol A: the unit's marker pair
    char address = 0;          // protocol B
    uint16_t reg = 0;          // protocol B: the register of the request
    bool channelTool = false;  // a receiver's Modbus answer, carried in the tool's report
};

class Unit {
public:
    explicit Unit(const UnitSpec& spec);

    const UnitSpec& Spec() const { return m_spec; }
    // The firmware text the unit reports from now on.
    void SetFirmware(const QByteArray& firmware) { m_spec.firmware = firmware; }
    bool ListensA(uint8_t header) const;
    bool ListensB(char address) const;
    bool InProtocolB() const;

    std::vector<Answer> OnFrameA(const FrameA& frame);
    std::vector<Answer> OnFrameB(const FrameB& frame);
    // A report taken as a piece of a file record (see FileLibrary::OnReport);
    // nullopt when the unit keeps no file library or the report is no piece.
    std::optional<std::vector<Answer>> OnLibraryReport(const QByteArray& payload);
    FileLibrary* Library() { return m_spec.fileLibrary ? &m_library : nullptr; }
    // A refusal went out in place of the pending block packet: the unit
    // gives the block up, as it would after refusing it itself.
    void StreamRefused() { m_stream.active = false; }

    // The bootloader takes every report while it runs.
    bool InBootloader() const { return m_bootloader.Active(); }
    std::vector<Answer> OnBootReport(const QByteArray& payload, const std::vector<BootStatusOverride>& overrides,
                                     int* used);
    ProgrammedFlash Programmed() const;
    // Switched off and on: whatever conversation was under way is gone.
    void PowerCycle();

    QByteArray InfoBlock() const;
    // Image, factory image and layout of the protocol the unit speaks now.
    QByteArray& Image() { return m_image[Side()]; }
    const QByteArray& FactoryImage() const { return m_factory[Side()]; }
    ResolvedLayout Layout() const;
    QByteArray& CurvePoints() { return m_curvePoints; }
    void SetCapabilities(uint16_t word) { m_capabilities = word; }
    uint16_t Capabilities() const { return m_capabilities; }
    // Problems of the built images (areas that overlap or fall outside).
    QStringList ImageProblems() const { return m_problems; }

private:
    int Side() const { return InProtocolB() ? 1 : 0; }
    Answer AnswerA(const QByteArray& payload, bool dataPacket = false) const;
    Answer AnswerFromB(const QByteArray& payload, uint16_t reg) const;

    std::vector<Answer> StartOrRepeatBlock(uint8_t command, const QByteArray& data);
    Answer BlockPacket() const;
    std::vector<Answer> OnBlockAck();
    std::vector<Answer> OnSettingsPacket(const FrameA& frame);
    void RestoreFactory();
    std::vector<Answer> OnProgramPacket(const FrameA& frame);
    // A fixture image names its version at the start of its driver: the
    // unit reports that version from now on.
    void TakeVersionFrom(const QByteArray& driver);

    std::vector<Answer> ReadRegisters(const FrameB& frame);
    std::vector<Answer> WriteRegister(const FrameB& frame);
    std::vector<Answer> WriteChunk(const FrameB& frame);

    UnitSpec m_spec;
    uint16_t m_capabilities;
    bool m_switched = false;
    QByteArray m_image[2];
    QByteArray m_factory[2];
    QByteArray m_curvePoints;
    QByteArray m_factoryCurvePoints;
    QStringList m_problems;

    // Protocol-A block being sent: each packet after the host's ACK of the last.
    struct Block {
        bool active = false;
        uint8_t command = 0;
        QByteArray data;
        int current = 0;
    } m_stream;

    Bootloader m_bootloader;
    FileLibrary m_library;
    // Protocol-A driver (12) or firmware (4) write being received.
    struct Program {
        uint8_t command = 0;
        QByteArray data;
        int expected = 0;
        bool active = false;
    } m_program;
    QByteArray m_programmedDriver;
    QByteArray m_programmedFirmware;

    // Protocol-A settings write being received.
    struct Receive {
        QByteArray data;
        int expected = 0;
        bool active = false;
    } m_receive;
};

} // namespace sim
