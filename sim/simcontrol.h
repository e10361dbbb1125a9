#pragma once
// Control of the simulated devices, for tests and for escdesk-sim.
//
// The simulator implements the hidapi functions the program calls over
// device models. A test resets it, plugs an adapter with a personality,
// drives the program, and reads the wire log and the device memory back.
// Time runs on the program's clock (devlink/clock.h): with a virtual clock,
// a read that waits for an answer that never comes just moves the clock on.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace sim {

enum class Direction { HostToDevice, DeviceToHost };

struct WireReport {
    Direction direction;
    QByteArray report;   // report ID first, then the payload (the payload length the report ID stands for)
    uint64_t timeMs;     // clock time when it crossed the wire
};

// Faults apply to the device's next answers, in the order injected.
enum class FaultKind {
    Silence,     // the answer is not sent
    BadCrc,      // the answer's checksum is wrong
    Nak,         // protocol A data packet: a NAK is sent instead
    Exception,   // protocol B: an error answer (function 0x83) instead
    Late,        // the answer arrives after `delayMs`
    DropPacket,  // protocol A block read: one data packet is lost (the rest follow)
};

struct Fault {
    FaultKind kind;
    int count = 1;          // how many answers it hits
    uint32_t delayMs = 0;   // for Late
};

// Back to nothing plugged, no faults, an empty wire log, default latency.
// After the first Reset() the environment variable ESCDESK_SIM is ignored.
void Reset();

// Plugs an adapter with the named personality; false for an unknown name.
bool Plug(const QString& personality);
// The adapter is pulled: enumeration no longer lists it, and reads and writes
// on a handle opened before fail.
void Unplug();
// The adapter disappears after the host has written `reports` more reports.
void UnplugAfterWrites(int reports);
bool IsPlugged();
QStringList Personalities();

void InjectFault(const Fault& fault);
void ClearFaults();

// Time between a host report and the device's answer (default 1 ms).
void SetAnswerLatency(uint32_t ms);

const std::vector<WireReport>& WireLog();
void ClearWireLog();

// The parameter image of the unit behind the adapter (the speed controller,
// or the unit itself), and its factory image (restored by command 10).
QByteArray DeviceImage();
void SetDeviceImage(const QByteArray& image);
QByteArray FactoryImage();
// The 256 curve key-point bytes of that unit.
QByteArray DeviceCurvePoints();

} // namespace sim
