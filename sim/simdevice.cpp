// The adapters on the simulated bus: plugging, routing of host reports to
// the units, faults on the answers, timing and the wire log.

#include "simstate.h"
#include "simwire.h"

#include "devlink/clock.h"

#include <QDebug>

#include <algorithm>

namespace sim {

const char* const OtherDevicePath = "sim:keyboard";
const char* const UnrelatedDevicePath = "sim:mouse";

// One state for the whole simulator, built on first use and shared by every adapter, handle and
// control function; the functions named Locked expect its mutex to be held by their caller.
SimState& State()
{
    static SimState state;
    return state;
}

// Wire-log times are in milliseconds and the answer queue runs in microseconds, both read from the
// program's clock so that a virtual clock drives the simulator too.
uint64_t NowMs()
{
    return GetClock().NowMs();
}

uint64_t NowUs()
{
    return GetClock().NowUs();
}

namespace {

constexpr uint8_t LinkHeader = 0xA8;

bool IsLinkCommand(uint8_t command)
{
    // Only these three commands at the link header get the plain echo in Route, and only when the
    // channel part of the adapter has not taken the frame itself.
    return command == 17 || command == 18 || command == 21;
}

struct Routed {
    // The answers to one report, the unit that gave them (Refuse tells it when a data packet was
    // refused) and the length of the recognised frame, which trims what the wire log keeps of
    // report 4.
    std::vector<Answer> answers;
    Unit* unit = nullptr;
    int frameLength = 0;   // 0 when the payload held no frame the adapter knows
};

// The units a frame can reach: the adapter's own, and on a channel adapter
// the controller on the channel it routes to.
std::vector<Unit*> ReachableUnits(Adapter& adapter)
{
    // The adapter's own units come first, so in each loop of Route they win over the routed
    // channel controller.
    std::vector<Unit*> units;
    for (Unit& u : adapter.units) units.push_back(&u);
    if (adapter.channels)
        if (Unit* routed = adapter.channels->RoutedController()) units.push_back(routed);
    return units;
}

// What the adapter does with one output report's payload.
Routed Route(Adapter& adapter, const QByteArray& payload)
{
    // The order of the checks matters: a bootloader or a card record takes raw pieces whose bytes
    // could otherwise parse as protocol-B or protocol-A frames, and protocol B is tried before
    // protocol A.
    Routed r;
    // A controller in its bootloader takes every report (a data frame comes in pieces).
    for (Unit* u : ReachableUnits(adapter)) {
        if (!u->InBootloader()) continue;
        int used = 0;
        r.unit = u;
        // The first unit in its bootloader takes the report whatever it holds; `used` may stay 0,
        // and then the log keeps all 64 bytes of a report 4.
        r.answers = u->OnBootReport(payload, State().bootOverrides, &used);
        r.frameLength = used;
        return r;
    }
    // A program card takes the pieces of a file record, whatever their bytes.
    for (Unit* u : ReachableUnits(adapter)) {
        if (auto answers = u->OnLibraryReport(payload)) {
            r.unit = u;
            r.answers = std::move(*answers);
            r.frameLength = static_cast<int>(payload.size());
            return r;
        }
    }
    const FrameB b = ParseFrameB(payload);
    // A positive length means a protocol-B frame was recognised even when its CRC fails, so the
    // log is trimmed to it although no unit answers.
    if (b.length > 0) {
        r.frameLength = b.length;
        if (!b.valid) return r;   // a request with a bad CRC gets no answer
        // The first unit listening at that address answers; when none listens the report is logged
        // but gets no answer.
        for (Unit* u : ReachableUnits(adapter)) {
            if (u->ListensB(b.address)) {
                r.unit = u;
                r.answers = u->OnFrameB(b);
                break;
            }
        }
        return r;
    }
    const FrameA a = ParseFrameA(payload);
    if (a.kind == FrameKindA::None) return r;
    r.frameLength = a.length;
    // The channel part gets the first chance at a protocol-A frame; only when it declines is a
    // link command echoed as a short frame on a link adapter.
    if (adapter.channels && adapter.channels->OnLinkCommand(a, r.answers)) return r;
    if (adapter.spec.linkAdapter && a.kind == FrameKindA::Command && a.header == LinkHeader &&
        IsLinkCommand(a.command)) {
        Answer echo;
        echo.payload = ShortFrame(LinkHeader, a.command);
        echo.header = LinkHeader;
        r.answers.push_back(echo);
        return r;
    }
    // Any other protocol-A frame goes to the first unit listening on its marker header.
    for (Unit* u : ReachableUnits(adapter)) {
        if (u->ListensA(a.header)) {
            r.unit = u;
            r.answers = u->OnFrameA(a);
            break;
        }
    }
    return r;
}

// A report of the receiver tool: report 10 whose bytes are a Modbus frame,
// not the protocol-B request that report 10 also carries.
bool IsToolReport(const Adapter* adapter, uint8_t id, const QByteArray& bytes)
{
    // Needs a channel adapter, report 10 and at least a tool answer's size in bytes; a second byte
    // equal to the protocol-B marker keeps the report on the protocol-B path.
    return adapter && adapter->channels && id == ChannelToolReportId && bytes.size() >= ChannelToolAnswerSize &&
           static_cast<uint8_t>(bytes.at(1)) != MarkerB;
}

void Corrupt(Answer& a)
{
    // Protocol A short frames carry the complement of the command as their check.
    int at = 2;
    // The byte flipped is the third of a short frame, the first CRC byte of a protocol-B or tool
    // answer, or the third from the end of a data packet; XOR with 0xFF changes every bit, so the
    // check cannot still match.
    if (a.protocolB || a.channelTool) at = static_cast<int>(a.payload.size()) - 2;
    else if (a.dataPacket) at = static_cast<int>(a.payload.size()) - 3;
    a.payload[at] = static_cast<char>(a.payload.at(at) ^ 0xFF);
}

void Refuse(Answer& a, Unit* unit)
{
    if (a.channelTool) {
        // Each protocol gets its own refusal: the Modbus exception, the protocol-B error answer
        // with device failure, or a protocol-A short frame with command 3.
        a.payload = ModbusException(a.payload, ErrDeviceFailure);
        return;
    }
    if (a.protocolB) {
        a.payload = ErrorAnswerB(a.address, a.reg, ErrDeviceFailure);
        return;
    }
    // The unit gives up the block in progress so the host's next request starts it again; the
    // answer is then a short frame, no longer a data packet.
    if (a.dataPacket && unit) unit->StreamRefused();
    a.payload = ShortFrame(a.header, 3);
    a.dataPacket = false;
}

// Applies the front fault to one answer. False when the answer is lost.
// `copyAfter` becomes the host reports to wait before a copy of the answer
// comes again (-1: no copy).
bool ApplyFaultLocked(Answer& a, Unit* unit, uint64_t& due, int& copyAfter)
{
    // Only the front fault is looked at, so later faults wait until it is used up.
    SimState& s = State();
    if (s.faults.empty()) return true;
    auto& [f, only] = s.faults.front();
    // An answer the front fault does not see passes unchanged and counts neither for its skip nor
    // for its count.
    if (f.kind == FaultKind::DropPacket && (a.protocolB || !a.dataPacket)) return true;
    if (f.kind == FaultKind::Short && !a.channelTool) return true;
    if (only && !only(a.payload)) return true;
    if (f.skip > 0) {
        --f.skip;
        return true;
    }
    // The fault is copied before it may be popped, because popping destroys the element `f` refers
    // to.
    const Fault hit = f;
    if (--f.count <= 0) s.faults.pop_front();
    switch (hit.kind) {
    case FaultKind::Silence:
    case FaultKind::DropPacket:
        return false;
    case FaultKind::BadCrc:
        Corrupt(a);
        return true;
    case FaultKind::Nak:
    case FaultKind::Exception:
        Refuse(a, unit);
        return true;
    case FaultKind::Late:
        // The latency is replaced, not added to: with delayMs 250 the answer is due 250000 µs
        // after now.
        due = NowUs() + uint64_t{hit.delayMs} * 1000;
        return true;
    case FaultKind::Short:
        a.payload = ShortenedModbusAnswer(a.payload);
        return true;
    case FaultKind::Repeat:
        // A negative setting counts as 0, which puts the copy right behind the answer.
        copyAfter = std::max(hit.copyAfterReports, 0);
        return true;
    }
    return true;
}

int RoutedChannelOf(const Adapter* adapter)
{
    return adapter && adapter->channels ? adapter->channels->RoutedChannel() : 0;
}

void QueueLocked(const QByteArray& report, uint64_t due, int handleId, const Adapter& from, int channel)
{
    // The queue stays sorted by due time: with answers due at 5, 7 and 7, a new one due at 7 goes
    // after both 7s, so answers due together keep the order they were queued in.
    auto& q = State().inFlight;
    // After every answer due at the same time or earlier: answers keep their order.
    auto pos = std::upper_bound(q.begin(), q.end(), due,
                                [](uint64_t d, const InFlight& f) { return d < f.dueUs; });
    q.insert(pos, InFlight{due, handleId, from.serial, report, channel, from.number});
    // A read waiting on another thread works out its wake-up time anew.
    ++State().answersQueued;
    if (State().readersWaiting.load() > 0) GetClock().Wake();
}

void LogLocked(Direction direction, const QByteArray& report, uint64_t time, int channel, int adapter)
{
    State().log.push_back(WireReport{direction, report, time, channel, adapter});
}

// The adapter the state functions act on; null when there is none.
Adapter* InspectedLocked()
{
    // Adapter numbers are 1-based positions in plugHistory, which keeps pulled adapters, so a
    // pulled adapter stays inspectable; 0 means the one plugged last.
    const SimState& s = State();
    if (s.inspected == 0) return s.plugHistory.empty() ? nullptr : s.plugHistory.back().get();
    if (s.inspected < 0 || s.inspected > static_cast<int>(s.plugHistory.size())) return nullptr;
    return s.plugHistory[static_cast<size_t>(s.inspected - 1)].get();
}

// What the adapters whose serial `gone` accepts still had for the host is
// lost: answers on their way, copies to come and reports not yet read.
template <typename Gone>
void LoseAnswersLocked(Gone gone)
{
    SimState& s = State();
    // A handle opened on a lost adapter loses its whole queue of readable reports, not only those
    // still in flight.
    std::erase_if(s.inFlight, [&gone](const InFlight& f) { return gone(f.adapterSerial); });
    std::erase_if(s.copies, [&gone](const PendingCopy& c) { return gone(c.adapterSerial); });
    for (hid_device_* h : s.handles)
        if (gone(h->adapterSerial)) h->ready.clear();
}

// Pulls the adapter and plugs `replacement` (when it names one) in its place.
void ReplaceAdapterLocked(int number, const QString& replacement)
{
    // The pull comes first, so the removal notice precedes the replacement's arrival notice; an
    // unknown personality plugs nothing and only warns.
    UnplugAdapterLocked(number);
    if (!replacement.isEmpty() && PlugLocked(replacement) == 0)
        qWarning("simulator: no personality %s to plug in place of adapter %d", qPrintable(replacement), number);
}

// The host's report has reached `adapter`: copies of repeated answers that
// waited for it become readable on `handleId` now, before its own answers.
void ReleaseCopiesLocked(const Adapter& adapter, int handleId, uint64_t nowUs)
{
    auto& copies = State().copies;
    for (auto it = copies.begin(); it != copies.end();) {
        // Every pending copy of this adapter counts down by one per host report; copies of other
        // adapters are left alone. With copyAfterReports 1, the next report releases the copy.
        if (it->adapterSerial != adapter.serial || --it->reportsLeft > 0) {
            ++it;
            continue;
        }
        // A released copy is due now, before this report's answers, which carry at least the
        // latency and are queued after it even when that is 0.
        QueueLocked(it->report, nowUs, handleId, adapter, it->channel);
        it = copies.erase(it);
    }
}

} // namespace

void CheckEnvironmentLocked()
{
    SimState& s = State();
    // The variable is read at most once; Reset and PlugAdapter set the flag beforehand, so after
    // either it is never read.
    if (s.envChecked) return;
    s.envChecked = true;
    const QString name = qEnvironmentVariable("ESCDESK_SIM");
    if (!name.isEmpty()) PlugLocked(name);
}

int PlugLocked(const QString& personality)
{
    const PersonalitySpec* spec = FindPersonality(personality);
    if (!spec) return 0;
    SimState& s = State();
    auto adapter = std::make_shared<Adapter>();
    adapter->spec = *spec;
    // Serials come from a counter that nothing in this file resets, while numbers follow
    // plugHistory, which only Reset clears, so a number is never given twice between resets.
    adapter->serial = s.nextSerial++;
    adapter->number = static_cast<int>(s.plugHistory.size()) + 1;
    adapter->path = QStringLiteral("sim:%1:%2").arg(spec->name).arg(adapter->serial).toUtf8();
    for (const UnitSpec& u : spec->units) {
        adapter->units.emplace_back(u);
        // An image problem is only warned about; the adapter is still plugged.
        for (const QString& p : adapter->units.back().ImageProblems()) qWarning("simulator: %s", qPrintable(p));
    }
    if (!spec->channels.empty()) adapter->channels = std::make_unique<ChannelAdapter>(spec->channels);
    // Both lists share the adapter, so after a pull its memory stays readable through plugHistory.
    s.adapters.push_back(adapter);
    s.plugHistory.push_back(adapter);
    NoticeLocked(true);
    return adapter->number;
}

void UnplugLocked()
{
    SimState& s = State();
    // A single removal notice covers all the adapters pulled at once, and none is sent when
    // nothing was plugged.
    if (!s.adapters.empty()) NoticeLocked(false);
    s.adapters.clear();
    s.unplugAfterWrites = -1;
    s.stalledWrites = 0;
    ++s.pulls;
    // Answers, copies and readable reports go for every adapter serial other than 0.
    LoseAnswersLocked([](int serial) { return serial != 0; });
}

void UnplugAdapterLocked(int number)
{
    SimState& s = State();
    auto it = std::find_if(s.adapters.begin(), s.adapters.end(),
                           [number](const std::shared_ptr<Adapter>& a) { return a->number == number; });
    // A number that is not plugged now changes nothing, not even the pull counter.
    if (it == s.adapters.end()) return;
    const int serial = (*it)->serial;
    (*it)->pullAfterWrites = -1;
    s.adapters.erase(it);
    NoticeLocked(false);
    // The whole-bus countdown and the stall end with the last adapter, as in UnplugLocked.
    if (s.adapters.empty()) {
        s.unplugAfterWrites = -1;
        s.stalledWrites = 0;
    }
    ++s.pulls;
    LoseAnswersLocked([serial](int other) { return other == serial; });
}

Adapter* PluggedAdapterLocked(int serial)
{
    // Only adapters plugged now are found, so a write on a handle of a pulled adapter reaches no
    // device.
    for (auto& a : State().adapters)
        if (a->serial == serial) return a.get();
    return nullptr;
}

bool IsOpenLocked(const hid_device_* handle)
{
    const auto& hs = State().handles;
    // A handle counts as open only while its pointer is still listed, so a closed or unknown
    // handle is refused.
    return handle && std::find(hs.begin(), hs.end(), handle) != hs.end();
}

void FlushLocked(uint64_t now)
{
    SimState& s = State();
    // The queue is sorted, so every due answer is at the front; each is logged at its due time and
    // becomes readable on the handles with its handle id.
    while (!s.inFlight.empty() && s.inFlight.front().dueUs <= now) {
        InFlight f = s.inFlight.front();
        s.inFlight.erase(s.inFlight.begin());
        LogLocked(Direction::DeviceToHost, f.report, f.dueUs / 1000, f.channel, f.adapterNumber);
        for (hid_device_* h : s.handles)
            if (h->id == f.handleId) h->ready.push_back(f.report);
    }
}

std::optional<uint64_t> NextDueLocked(int handleId)
{
    // The first match in the sorted queue is that handle's earliest answer.
    for (const InFlight& f : State().inFlight)
        if (f.handleId == handleId) return f.dueUs;
    return std::nullopt;
}

void DeliverLocked(hid_device_* handle, const unsigned char* data, size_t length)
{
    SimState& s = State();
    const uint64_t now = NowMs();
    const uint64_t nowUs = NowUs();
    // Answers due before this write are logged first, keeping the wire log in time order.
    FlushLocked(nowUs);

    const uint8_t id = data[0];
    const int defined = OutputPayloadLength(id);
    // The report ID is the first byte; at most 64 payload bytes are taken from the rest.
    const int given = static_cast<int>(std::min<size_t>(length - 1, 64));
    QByteArray payload(reinterpret_cast<const char*>(data + 1), given);
    // The device receives the report's full size; short writes are zero-filled.
    const int size = defined > 0 ? defined : given;
    payload = payload.left(size);
    payload.append(QByteArray(size - payload.size(), '\0'));

    Adapter* adapter = PluggedAdapterLocked(handle->adapterSerial);
    Routed routed;
    int logged = size;
    const QByteArray written(reinterpret_cast<const char*>(data + 1), given);
    // The tool check looks at the bytes as written, before zero-filling, and the log keeps a tool
    // answer's size of them.
    if (IsToolReport(adapter, id, written)) {
        payload = written.left(ChannelToolAnswerSize);
        logged = ChannelToolAnswerSize;
        routed.answers = adapter->channels->OnToolReport(payload);
    } else if (adapter && defined > 0) {
        routed = Route(*adapter, payload);
    }

    if (id == 4 && routed.frameLength > 0) logged = routed.frameLength;
    // The channel is read after routing, so a selection the adapter acknowledged is logged on the
    // channel it chose.
    const int channel = RoutedChannelOf(adapter);
    LogLocked(Direction::HostToDevice, QByteArray(1, static_cast<char>(id)) + payload.left(logged), now, channel,
              adapter ? adapter->number : 0);
    // Without a plugged adapter the report is only logged and nothing answers.
    if (!adapter) return;
    ReleaseCopiesLocked(*adapter, handle->id, nowUs);

    for (Answer& a : routed.answers) {
        // Each answer starts due one latency after the write; a fault may drop it, change it,
        // delay it or plan a copy of it.
        uint64_t due = nowUs + uint64_t{s.latency} * 1000;
        int copyAfter = -1;
        if (!ApplyFaultLocked(a, routed.unit, due, copyAfter)) continue;
        QByteArray report;
        if (a.channelTool) {
            report = ChannelToolReport(a.payload);
        } else {
            // The input report is chosen by the answer's length; a length no report carries is
            // dropped with a warning.
            const uint8_t inId = InputReportIdFor(static_cast<int>(a.payload.size()));
            if (inId == 0) {
                qWarning("simulator: no input report carries a %d-byte answer; it is not sent",
                         static_cast<int>(a.payload.size()));
                continue;
            }
            report = QByteArray(1, static_cast<char>(inId)) + a.payload;
        }
        QueueLocked(report, due, handle->id, *adapter, channel);
        if (copyAfter == 0) QueueLocked(report, due, handle->id, *adapter, channel);
        else if (copyAfter > 0) s.copies.push_back(PendingCopy{adapter->serial, copyAfter, report, channel});
    }

    // The countdowns run after routing, so the last counted report still reaches its device while
    // the pull then loses the answers just queued.
    if (adapter->pullAfterWrites > 0 && --adapter->pullAfterWrites == 0)
        ReplaceAdapterLocked(adapter->number, adapter->replacement);
    if (s.unplugAfterWrites > 0 && --s.unplugAfterWrites == 0) UnplugLocked();
}

// ---- control interface ---------------------------------------------------------------

void Reset()
{
    SimState& s = State();
    std::lock_guard lock(s.mutex);
    // Setting envChecked here keeps ESCDESK_SIM unread from now on.
    s.resetCalled = true;
    s.envChecked = true;
    s.hotplugNotices = false;
    s.unrelatedPlugged = false;
    // The pull comes before plugHistory is cleared, and the queue is then emptied for every
    // serial, including 0.
    UnplugLocked();
    s.plugHistory.clear();
    s.inspected = 0;
    s.faults.clear();
    s.bootOverrides.clear();
    s.failWritesSkip = 0;
    s.failWritesCount = 0;
    s.latency = 1;
    s.log.clear();
    s.inFlight.clear();
    // Handles stay open across a reset; only what they had to read is lost.
    for (hid_device_* h : s.handles) h->ready.clear();
}

bool Plug(const QString& personality)
{
    return PlugAdapter(personality) != 0;
}

int PlugAdapter(const QString& personality)
{
    std::lock_guard lock(State().mutex);
    // A plug through the control interface also keeps ESCDESK_SIM from being read later.
    State().envChecked = true;
    return PlugLocked(personality);
}

std::vector<int> PluggedAdapters()
{
    std::lock_guard lock(State().mutex);
    std::vector<int> numbers;
    for (const auto& a : State().adapters) numbers.push_back(a->number);
    return numbers;
}

void Unplug()
{
    std::lock_guard lock(State().mutex);
    UnplugLocked();
}

void UnplugAfterWrites(int reports)
{
    std::lock_guard lock(State().mutex);
    // A count of 0 or below pulls every adapter at once.
    if (reports <= 0) UnplugLocked();
    else State().unplugAfterWrites = reports;
}

void UnplugAdapter(int adapter)
{
    std::lock_guard lock(State().mutex);
    UnplugAdapterLocked(adapter);
}

void UnplugAdapterAfterWrites(int adapter, int reports, const QString& replacement)
{
    std::lock_guard lock(State().mutex);
    // An unknown replacement is warned about here but still stored; the pull then happens and
    // plugs nothing in its place.
    if (!replacement.isEmpty() && !FindPersonality(replacement))
        qWarning("simulator: no personality %s to plug in place of adapter %d", qPrintable(replacement), adapter);
    Adapter* a = nullptr;
    for (auto& plugged : State().adapters)
        if (plugged->number == adapter) a = plugged.get();
    if (!a) return;
    if (reports <= 0) {
        ReplaceAdapterLocked(adapter, replacement);
        return;
    }
    // A later call overwrites both fields, so only the last countdown and replacement for an
    // adapter stay.
    a->pullAfterWrites = reports;
    a->replacement = replacement;
}

void InspectAdapter(int adapter)
{
    std::lock_guard lock(State().mutex);
    State().inspected = adapter;
}

void SetHotplugNotices(bool on)
{
    std::lock_guard lock(State().mutex);
    State().hotplugNotices = on;
}

void PlugUnrelatedDevice()
{
    std::lock_guard lock(State().mutex);
    State().unrelatedPlugged = true;
    // The add notice is sent even when the device was already plugged, unlike the removal, which
    // needs it plugged.
    NoticeLocked(true);
}

void UnplugUnrelatedDevice()
{
    std::lock_guard lock(State().mutex);
    if (!State().unrelatedPlugged) return;
    State().unrelatedPlugged = false;
    NoticeLocked(false);
}

void StallWrites(int reports, uint32_t ms)
{
    std::lock_guard lock(State().mutex);
    // A negative count means no stall.
    State().stalledWrites = std::max(reports, 0);
    State().stallMs = ms;
}

bool IsPlugged()
{
    std::lock_guard lock(State().mutex);
    return !State().adapters.empty();
}

QStringList Personalities()
{
    // No lock is taken here: the list comes from the personality table, not from the shared state.
    QStringList names;
    for (const PersonalitySpec& p : PersonalityTable()) names << p.name;
    return names;
}

void InjectFault(const Fault& fault) { InjectFault(fault, nullptr); }

void InjectFault(const Fault& fault, AnswerFilter only)
{
    std::lock_guard lock(State().mutex);
    // A fault whose count is 0 or below is dropped; the others queue in the order injected.
    if (fault.count > 0) State().faults.emplace_back(fault, std::move(only));
}

void ClearFaults()
{
    std::lock_guard lock(State().mutex);
    State().faults.clear();
    State().copies.clear();
    State().bootOverrides.clear();
}

int PendingFaults()
{
    std::lock_guard lock(State().mutex);
    return static_cast<int>(State().faults.size() + State().copies.size());
}

void SetAnswerLatency(uint32_t ms)
{
    std::lock_guard lock(State().mutex);
    State().latency = ms;
}

const std::vector<WireReport>& WireLog()
{
    std::lock_guard lock(State().mutex);
    // Answers already due are moved into the log before it is handed out.
    FlushLocked(NowUs());
    return State().log;
}

void ClearWireLog()
{
    std::lock_guard lock(State().mutex);
    State().log.clear();
}

QByteArray DeviceImage()
{
    std::lock_guard lock(State().mutex);
    Adapter* a = InspectedLocked();
    return a ? a->Configured().Image() : QByteArray();
}

void SetDeviceImage(const QByteArray& image)
{
    std::lock_guard lock(State().mutex);
    Adapter* a = InspectedLocked();
    if (!a) return;
    Unit& u = a->Configured();
    // A protocol-A image is only warned about, not refused: 100 bytes leave a 4-byte last packet
    // and pass, 101 bytes leave 5 and warn.
    if (!u.InProtocolB() && image.size() % 16 > 4)
        qWarning("simulator: a %d-byte image cannot be read in protocol A", static_cast<int>(image.size()));
    u.Image() = image;
}

QByteArray FactoryImage()
{
    std::lock_guard lock(State().mutex);
    Adapter* a = InspectedLocked();
    return a ? a->Configured().FactoryImage() : QByteArray();
}

QByteArray DeviceCurvePoints()
{
    std::lock_guard lock(State().mutex);
    Adapter* a = InspectedLocked();
    return a ? a->Configured().CurvePoints() : QByteArray();
}

void SetCapabilityWord(uint16_t word)
{
    std::lock_guard lock(State().mutex);
    if (Adapter* a = InspectedLocked()) a->Configured().SetCapabilities(word);
}

std::vector<uint16_t> ReceiverRegisters(int channel)
{
    std::lock_guard lock(State().mutex);
    Adapter* a = InspectedLocked();
    ModbusReceiver* r = a && a->channels ? a->channels->Receiver(channel) : nullptr;
    if (!r) return {};
    // The receiver's registers are copied out, so changing the returned vector does not change the
    // device.
    return {r->Registers().begin(), r->Registers().end()};
}

void SetReceiverRegisters(int channel, const std::vector<uint16_t>& registers)
{
    std::lock_guard lock(State().mutex);
    Adapter* a = InspectedLocked();
    if (ModbusReceiver* r = a && a->channels ? a->channels->Receiver(channel) : nullptr) r->SetRegisters(registers);
}

int RoutedChannel()
{
    std::lock_guard lock(State().mutex);
    Adapter* a = InspectedLocked();
    return a && a->channels ? a->channels->RoutedChannel() : 0;
}

int LinkMode()
{
    std::lock_guard lock(State().mutex);
    Adapter* a = InspectedLocked();
    return a && a->channels ? a->channels->Mode() : 0;
}

namespace {

ChannelAdapter* InspectedChannelAdapterLocked()
{
    Adapter* a = InspectedLocked();
    return a && a->channels ? a->channels.get() : nullptr;
}

} // namespace

bool CopyChannelController(int from, int to)
{
    std::lock_guard lock(State().mutex);
    ChannelAdapter* c = InspectedChannelAdapterLocked();
    const Unit* source = c ? c->Controller(from) : nullptr;
    // The new controller is built from the source's spec, so nothing programmed on the source
    // comes with it.
    return source && c->SetController(to, source->Spec());
}

bool SetChannelFirmware(int channel, const QByteArray& firmware)
{
    std::lock_guard lock(State().mutex);
    ChannelAdapter* c = InspectedChannelAdapterLocked();
    Unit* u = c ? c->Controller(channel) : nullptr;
    if (!u) return false;
    u->SetFirmware(firmware);
    return true;
}

bool SetChannelSilent(int channel, bool silent)
{
    std::lock_guard lock(State().mutex);
    ChannelAdapter* c = InspectedChannelAdapterLocked();
    // A channel with neither a controller nor a receiver is refused before the adapter is asked.
    return c && (c->Controller(channel) || c->Receiver(channel)) && c->SetSilent(channel, silent);
}

ProgrammedFlash ChannelProgrammed(int channel)
{
    std::lock_guard lock(State().mutex);
    ChannelAdapter* c = InspectedChannelAdapterLocked();
    const Unit* u = c ? c->Controller(channel) : nullptr;
    return u ? u->Programmed() : ProgrammedFlash();
}

ProgrammedFlash Programmed()
{
    std::lock_guard lock(State().mutex);
    Adapter* a = InspectedLocked();
    return a ? a->Configured().Programmed() : ProgrammedFlash();
}

bool SetUnitFirmware(uint8_t header, const QByteArray& firmware)
{
    std::lock_guard lock(State().mutex);
    Adapter* a = InspectedLocked();
    if (!a) return false;
    // Only the adapter's own units are searched, not the controllers on its channels; the first
    // one listening on the header takes the firmware.
    for (Unit& u : a->units) {
        if (!u.ListensA(header)) continue;
        u.SetFirmware(firmware);
        return true;
    }
    return false;
}

void PowerCycle()
{
    std::lock_guard lock(State().mutex);
    if (Adapter* a = InspectedLocked()) a->Configured().PowerCycle();
}

void SetBootEndStatus(int block, int attempt, uint8_t status)
{
    std::lock_guard lock(State().mutex);
    // Overrides accumulate and are passed to every bootloader that Route reaches, until
    // ClearFaults or Reset drops them.
    State().bootOverrides.push_back(BootStatusOverride{block, attempt, status});
}

void FailWrites(int count, int skip)
{
    std::lock_guard lock(State().mutex);
    // A later call replaces an earlier one; negative values count as 0.
    State().failWritesCount = std::max(count, 0);
    State().failWritesSkip = std::max(skip, 0);
}

namespace {

// The card with a file library on the inspected adapter.
FileLibrary* CardLibraryLocked()
{
    Adapter* a = InspectedLocked();
    if (!a) return nullptr;
    // The first of the adapter's own units that holds a library is the card.
    for (Unit& u : a->units)
        if (FileLibrary* library = u.Library()) return library;
    return nullptr;
}

} // namespace

void SetCardFile(const QByteArray& name, const QByteArray& contents)
{
    std::lock_guard lock(State().mutex);
    // A file stored under the same name is replaced.
    if (FileLibrary* library = CardLibraryLocked()) library->Files()[name] = contents;
}

void ClearCardFiles()
{
    std::lock_guard lock(State().mutex);
    if (FileLibrary* library = CardLibraryLocked()) library->Files().clear();
}

std::map<QByteArray, QByteArray> CardFiles()
{
    std::lock_guard lock(State().mutex);
    FileLibrary* library = CardLibraryLocked();
    return library ? library->Files() : std::map<QByteArray, QByteArray>();
}

void SetCardLibraryVersion(const QByteArray& version)
{
    std::lock_guard lock(State().mutex);
    if (FileLibrary* library = CardLibraryLocked()) library->SetCurrent(version);
}

QByteArray CardLibraryVersion()
{
    std::lock_guard lock(State().mutex);
    FileLibrary* library = CardLibraryLocked();
    return library ? library->Current() : QByteArray();
}

QByteArray StagedCardLibraryVersion()
{
    std::lock_guard lock(State().mutex);
    FileLibrary* library = CardLibraryLocked();
    return library ? library->Staged() : QByteArray();
}

void FailCardPiece(const PieceFailure& failure)
{
    std::lock_guard lock(State().mutex);
    if (FileLibrary* library = CardLibraryLocked()) library->AddFailure(failure);
}

void IgnoreCardConnects(bool ignore)
{
    std::lock_guard lock(State().mutex);
    if (FileLibrary* library = CardLibraryLocked()) library->ignoreConnects = ignore;
}

void RefuseCardCommits(bool refuse)
{
    std::lock_guard lock(State().mutex);
    if (FileLibrary* library = CardLibraryLocked()) library->refuseCommits = refuse;
}

uint16_t CapabilityWord()
{
    std::lock_guard lock(State().mutex);
    Adapter* a = InspectedLocked();
    // Without an inspected adapter the word reads as 0.
    return a ? a->Configured().Capabilities() : 0;
}

} // namespace sim
