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
#include <functional>
#include <map>
#include <vector>

namespace sim {

enum class Direction { HostToDevice, DeviceToHost };

struct WireReport {
    Direction direction;
    QByteArray report;   // report ID first, then the payload (the payload length the report ID stands for)
    uint64_t timeMs;     // clock time when it crossed the wire
    // On the link adapter with eight channels: the channel it routed to once
    // it had taken a host report (a selection it acknowledged is on the
    // channel it chose), or when it sent an answer. 0 before any selection
    // and on other adapters.
    int channel = 0;
    // The number of the adapter the report went to or came from (see
    // PlugAdapter); 0 for a report to the unrelated device.
    int adapter = 0;
};
// Output report 4 is the adapters' catch-all 64-byte report: its entry holds
// the frame the device recognised in it (a 24-byte data packet, a 47-byte
// chunk write, ...), or all 64 bytes when it recognised none. An answer is
// logged when it becomes readable, so the log is in time order.


// Faults apply to the device's next answers, in the order injected.
enum class FaultKind {
    Silence,     // the answer is not sent
    BadCrc,      // the answer's checksum is wrong (a short frame: its complement byte)
    Nak,         // protocol A data packet: a NAK is sent instead (protocol B: the error answer)
    Exception,   // protocol B: an error answer (function 0x83) instead (protocol A: a NAK)
    Late,        // the answer arrives after `delayMs`
    DropPacket,  // protocol A block read: one data packet is lost (the rest follow)
    Short,       // receiver tool: the Modbus answer loses the two bytes before its CRC
    Repeat,      // the answer is sent, and a copy of it again later (see copyAfterReports)
};
// A device that sent a NAK or an error answer in place of a block packet
// gives that block up: the host's next request starts it from packet 0.
// For the receiver tool's answers a bad CRC is the Modbus CRC's, and NAK and
// Exception give the Modbus exception answer (code 4). Short hits only
// those answers and counts only them; a read answer's byte count shrinks
// with it and the CRC is made anew.
// A lost packet (Silence, DropPacket) is sent again when the host repeats
// its request without having acknowledged it.
// A repeated answer's copy becomes readable on the handle that wrote the
// report it waits for, just after the adapter took that report and before
// anything the device answers to it; the wire log holds it as an answer
// (with the channel of the answer it copies). It is lost with its adapter.

struct Fault {
    FaultKind kind;
    int count = 1;          // how many answers it hits
    uint32_t delayMs = 0;   // for Late
    // Answers let through before the fault hits. DropPacket counts and hits
    // protocol-A data packets only; the other kinds count every answer.
    int skip = 0;
    // For Repeat: the copy comes once the host has written this many more
    // reports to the same adapter (0: right behind the answer itself).
    int copyAfterReports = 1;
};

// Back to nothing plugged, no faults, an empty wire log, default latency.
// After the first Reset() the environment variable ESCDESK_SIM is ignored.
void Reset();

// Plugs an adapter with the named personality, beside any adapter already
// plugged (enumerated in plug order); false for an unknown name. A plug
// before the first hid_init also makes ESCDESK_SIM ignored.
bool Plug(const QString& personality);
// The same, giving the adapter's number: 1, 2, ... in plug order since the
// last Reset(), a new one for every plug (a number is never given twice).
// 0 for an unknown name.
int PlugAdapter(const QString& personality);
// The numbers of the adapters plugged now, in plug order.
std::vector<int> PluggedAdapters();
// The adapters are pulled: enumeration no longer lists them, and reads and
// writes on a handle opened before fail (-1). Answers not yet read are lost.
void Unplug();
// The adapters disappear after the host has written `reports` more reports
// to any of them (the last of them still reaches its device; its answers
// are lost). 0 pulls them at once.
void UnplugAfterWrites(int reports);
// One adapter is pulled as Unplug() pulls them all (with one removal
// notice); the others stay plugged and keep answering. Nothing happens for
// a number not plugged.
void UnplugAdapter(int adapter);
// That adapter disappears after the host has written `reports` more reports
// to it (the last of them still reaches it; its answers are lost); 0 pulls
// it at once. When `replacement` names a personality, a new adapter with it
// is plugged in its place at that moment (its number is the next one, its
// arrival notice follows the removal notice). A later call for the same
// adapter replaces the earlier one.
void UnplugAdapterAfterWrites(int adapter, int reports, const QString& replacement = {});
// A stalled adapter: each of the next `reports` host reports is taken only
// `ms` after hid_write was called (on the program's clock), and hid_write
// blocks that long. A pull of its adapter ends the stall at once (hid_write
// fails then).
void StallWrites(int reports, uint32_t ms);
bool IsPlugged();
QStringList Personalities();

// ---- plug-in and removal notices ----------------------------------------------
// The simulator stands in for the udev monitor the program watches for
// hidraw devices. While notices are on (off after Reset()), every plug and
// every pull (the plugs and pulls above, and the unrelated device below)
// sends an "add" or "remove" notice to each monitor that receives;
// the program reads it from its event loop. While they are off the monitor
// stays quiet and tests deliver notices to the window themselves.
void SetHotplugNotices(bool on);
// A second HID device that is no adapter (a mouse: listed by the
// enumeration, matching neither adapter's vendor and product), plugged
// and pulled beside the adapters. Not plugged after Reset().
void PlugUnrelatedDevice();
void UnplugUnrelatedDevice();

void InjectFault(const Fault& fault);
// A fault that sees only the answers whose payload (without the report ID)
// `only` accepts: it counts, skips and hits those alone, so that one answer
// of a kind (a block status, a file-query answer) can be chosen. It runs
// under the simulator's lock: it must not call back into the simulator.
using AnswerFilter = std::function<bool(const QByteArray& payload)>;
void InjectFault(const Fault& fault, AnswerFilter only);
// Drops the faults not yet used up, the copies of repeated answers still to
// come and the bootloader's chosen end statuses.
void ClearFaults();
// Faults injected and not yet used up, and copies of repeated answers still
// to come.
int PendingFaults();

// Time between a host report and the device's answer (default 1 ms).
void SetAnswerLatency(uint32_t ms);

const std::vector<WireReport>& WireLog();
void ClearWireLog();

// ---- the inspected adapter ------------------------------------------------------
// The functions below that read or change a device (images, programming,
// channels, the card's library) act on the inspected adapter: the one
// plugged last unless a test chose another. Its memory stays readable after
// it was pulled.
// Chooses the adapter by its number; 0 goes back to the one plugged last.
// A number not given since the last Reset() stands for no adapter: reads
// are empty and changes do nothing. Reset() goes back to 0.
void InspectAdapter(int adapter);

// The parameter image of the unit behind the adapter (the speed controller,
// or the unit itself), and its factory image (restored by command 10).
// A unit that speaks both protocols has one image per protocol;
// these are the image of the protocol it speaks now. Empty when none.
QByteArray DeviceImage();
// A protocol-A image must end with a packet of 0 to 4 bytes (size modulo 16),
// the only short packets an input report carries.
void SetDeviceImage(const QByteArray& image);
QByteArray FactoryImage();
// The 256 curve key-point bytes of that unit.
QByteArray DeviceCurvePoints();

// The capability word the unit reports in register 0x2C24 (bit 0 count
// layout, bit 1 mode table, bit 2 advanced curves). The images stay as they
// were built for the personality's own flags.
void SetCapabilityWord(uint16_t word);
uint16_t CapabilityWord();

// ---- firmware programming ------------------------------------------------------
// What programming left in the configured unit of the inspected adapter:
// the protocol-A driver and firmware, the protocol-B bootloader's committed
// image, and whether its bootloader still runs (an interrupted flash leaves
// it there, answering nothing but bootloader frames).
struct ProgrammedFlash {
    QByteArray driver;
    QByteArray firmware;
    QByteArray image;
    bool inBootloader = false;
};
ProgrammedFlash Programmed();
// The firmware text the unit of the inspected adapter that listens on the
// protocol-A marker pair `header` reports from now on, as when another
// unit takes its place behind the same adapter. False when none listens there.
bool SetUnitFirmware(uint8_t header, const QByteArray& firmware);
// The configured unit of the inspected adapter is switched off and on
// while the adapter stays plugged: a bootloader left without a commit ends,
// and the unit runs the firmware it held before (the bootloader takes an
// image over only on its commit).
void PowerCycle();
// The bootloader answers `status` to the end of block `block` on its
// attempt `attempt` (1 = first; 0 = every attempt).
void SetBootEndStatus(int block, int attempt, uint8_t status);
// The next `count` host writes fail (hid_write returns -1, nothing reaches
// the device) after `skip` more have gone through.
void FailWrites(int count, int skip = 0);

// ---- the link adapter with eight channels (personality "link-8ch") -----------
// Holding registers 0..3 of the Modbus receiver on `channel` (1..8) of the
// inspected adapter; empty when that channel holds no receiver.
std::vector<uint16_t> ReceiverRegisters(int channel);
void SetReceiverRegisters(int channel, const std::vector<uint16_t>& registers);
// The channel the adapter routes to (0 before command 18 chose one) and the
// mode command 21 set (0 before it came).
int RoutedChannel();
int LinkMode();
// What a channel (1..8) of that adapter holds, changed from tests: a copy of
// the controller on another channel (with nothing programmed yet), another
// firmware text for its controller (another batch of the version rules), or
// silence: the scan still lists its controller, but the adapter never
// acknowledges the channel's selection (nor routes to it). False for a
// channel out of range, or holding neither a controller nor (for silence) a
// receiver.
bool CopyChannelController(int from, int to);
bool SetChannelFirmware(int channel, const QByteArray& firmware);
bool SetChannelSilent(int channel, bool silent = true);
// What programming left in the controller on `channel`; empty when none.
ProgrammedFlash ChannelProgrammed(int channel);

// ---- the program card's file library (personality "card-library") ------------
// The card of the inspected adapter that holds a file library. It speaks
// protocol A at its marker pair 0xAB/0xBA and protocol B at address 'g'.
// Files are known by their library name (the file name without its
// extension); a stored file holds what its record carried: the file and the
// zero bytes up to the record's end. A record belongs to the file queried
// last; it is stored once its last piece came with a good CRC.
void SetCardFile(const QByteArray& name, const QByteArray& contents);
void ClearCardFiles();
std::map<QByteArray, QByteArray> CardFiles();
// The library version the card reports (register 0x8939); setting it drops
// a staged one.
void SetCardLibraryVersion(const QByteArray& version);
QByteArray CardLibraryVersion();
// The version written to the card and not yet committed; empty when none.
QByteArray StagedCardLibraryVersion();
// The card answers `status` to piece `piece` (0 = the record's first) of a
// record for `file` (empty: any file), once or every time. A refused piece
// is not taken; after a CRC or length error (0x0C, 0x0D) the card drops the
// whole record.
struct PieceFailure {
    int piece = 0;
    uint8_t status = 0x0B;
    bool always = false;
    QByteArray file;
};
void FailCardPiece(const PieceFailure& failure);
// The card leaves connect commands (protocol A command 0, protocol B read
// of register 0x2C24) unanswered while set.
void IgnoreCardConnects(bool ignore);
// The card answers a commit with an error (device failure) while set; the
// staged version stays staged.
void RefuseCardCommits(bool refuse);

} // namespace sim
