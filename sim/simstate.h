#pragma once
// Shared state of the simulator: the plugged adapters, the open handles,
// the answers on their way, the faults and the wire log. Everything is
// guarded by one mutex; the functions ending in Locked expect it held.

#include "simadapter.h"
#include "simcontrol.h"
#include "simpersonality.h"
#include "simunit.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct hid_device_info;
struct udev_monitor;

// The hidapi handle: one per hid_open_path.
struct hid_device_ {
    int id = 0;
    int adapterSerial = 0;           // 0: the unrelated HID device every enumeration lists
    bool nonBlocking = false;
    std::deque<QByteArray> ready;    // input reports that arrived, report ID first
    std::wstring error = L"Success";
    hid_device_info* info = nullptr; // hid_get_device_info, freed with the handle
};

namespace sim {

struct Adapter {
    PersonalitySpec spec;
    int serial = 0;     // unique for the process: handles opened before a Reset() never reach a later adapter
    int number = 0;     // 1, 2, ... in plug order since the last Reset()
    QByteArray path;
    int pullAfterWrites = -1;   // host reports to it still to come before it is pulled
    QString replacement;        // the personality plugged in its place then
    std::vector<Unit> units;
    std::unique_ptr<ChannelAdapter> channels;   // an adapter with eight channels
    // The unit being configured: on a channel adapter the controller it routes to.
    Unit& Configured()
    {
        Unit* routed = channels ? channels->RoutedController() : nullptr;
        return routed ? *routed : units.back();
    }
};

// An answer on its way to a handle.
struct InFlight {
    uint64_t dueUs;   // clock time it becomes readable, in microseconds
    int handleId;
    int adapterSerial;
    QByteArray report;
    int channel = 0;   // the channel the link adapter routed to when it answered
    int adapterNumber = 0;
};

// The copy of a repeated answer, waiting for the host's later reports.
struct PendingCopy {
    int adapterSerial;
    int reportsLeft;   // host reports to its adapter still to come
    QByteArray report;
    int channel;
};

struct SimState {
    std::mutex mutex;
    bool resetCalled = false;
    bool envChecked = false;
    std::vector<std::shared_ptr<Adapter>> adapters;   // plugged, in plug order
    std::vector<std::shared_ptr<Adapter>> plugHistory;   // every adapter since Reset(), by number; kept after a pull
    int inspected = 0;                                // the adapter the state functions act on; 0: plugged last
    std::vector<hid_device_*> handles;
    std::deque<std::pair<Fault, AnswerFilter>> faults;   // with the answers each one sees (all when empty)
    uint32_t latency = 1;
    std::vector<WireReport> log;
    std::vector<InFlight> inFlight;                   // ordered by due time
    std::vector<PendingCopy> copies;                  // repeated answers still to come
    std::atomic<uint64_t> answersQueued{0};           // counts the answers put in flight
    std::atomic<int> readersWaiting{0};               // reads waiting for an answer to arrive
    int unplugAfterWrites = -1;
    int stalledWrites = 0;                            // host reports still to be held up
    uint32_t stallMs = 0;
    std::atomic<int> pulls{0};                        // counts the pulls; a stalled write ends with one
    std::vector<BootStatusOverride> bootOverrides;
    int failWritesSkip = 0;
    int failWritesCount = 0;
    std::vector<udev_monitor*> monitors;              // the hot-plug monitors open (simudev.cpp)
    bool hotplugNotices = false;                      // plugs and pulls notify the monitors
    bool unrelatedPlugged = false;                    // the second unrelated device (a mouse)
    int nextSerial = 1;
    int nextHandleId = 1;
    std::wstring globalError = L"Success";
};

SimState& State();

// The unrelated devices' paths, vendor and product: the keyboard is always
// there, the mouse only while plugged.
extern const char* const OtherDevicePath;
extern const char* const UnrelatedDevicePath;
constexpr uint16_t OtherVendor = 0x1209;
constexpr uint16_t OtherProduct = 0x0001;

uint64_t NowMs();
// Answers are timed in microseconds of the clock, so that on the steady
// clock an answer takes its whole latency, not what is left of a millisecond.
uint64_t NowUs();
void CheckEnvironmentLocked();
// The new adapter's number; 0 for an unknown personality.
int PlugLocked(const QString& personality);
void UnplugLocked();
// Pulls one adapter; the others stay.
void UnplugAdapterLocked(int number);
Adapter* PluggedAdapterLocked(int serial);
bool IsOpenLocked(const hid_device_* handle);
// Answers due by `nowUs` cross the wire: into the log (at the millisecond
// they became readable) and the handle's queue.
void FlushLocked(uint64_t nowUs);
// When the handle's next answer becomes readable, in microseconds.
std::optional<uint64_t> NextDueLocked(int handleId);
// A host report reaches the adapter behind `handle`; its answers are queued.
void DeliverLocked(hid_device_* handle, const unsigned char* data, size_t length);
// A hidraw device came (arrival) or went: every monitor receiving gets an
// "add" or "remove" notice while notices are on.
void NoticeLocked(bool arrival);

} // namespace sim
