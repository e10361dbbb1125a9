/*
 * Fakes the hidapi calls against one process-wide script, so a test decides every read result and
 * sees every write. Enumeration builds a calloc'd list from State::devices, every open hands out
 * the same static handle, each write is recorded and then passed to onWrite, which may queue
 * answers, and each read takes the front of the queued reads. Time-outs sleep on the program
 * clock, and a silent wait cut into slices is tracked across calls so that one queued time-out
 * covers all of its slices. The packet helpers script a protocol-A device that streams a block
 * packet by packet.
 */
#include "scriptedhid.h"

#include "devlink/clock.h"
#include "devlink/frames.h"

#include <hidapi/hidapi.h>

#include <cstdlib>
#include <memory>
#include <cstring>

struct hid_device_ {
    int id;
};

namespace scripted {

namespace {
State g_state;
hid_device_ g_handle{1};
// A time-out stands for a silent read, which the transport waits out in
// slices: the reads that go on from where it left the clock, with nothing
// written or queued meanwhile, are that same read and stay silent too.
bool g_silent = false;
// Clock time at which the last silent read ended; the next read continues it only if it starts at
// this exact millisecond.
uint64_t g_silentUntil = 0;
// Queue length when that read ended; anything queued or taken since then ends the silence.
size_t g_silentQueue = 0;
}

State& Get() { return g_state; }

void Reset()
{
    g_state = State();
    g_silent = false;
}

void QueueAnswer(const QByteArray& payload)
{
    const uint8_t id = InputReportIdFor(static_cast<int>(payload.size()));
    QByteArray report(1, static_cast<char>(id));
    report.append(payload);
    g_state.reads.push_back({Read::Report, report});
}

void QueueRaw(const QByteArray& bytes) { g_state.reads.push_back({Read::Report, bytes}); }
void QueueTimeout() { g_state.reads.push_back({Read::Timeout, {}}); }
void QueueFailure() { g_state.reads.push_back({Read::Failure, {}}); }

QByteArray Payload(const QByteArray& report, int length) { return report.mid(1, length); }

QByteArray PacketA(uint8_t header, uint8_t type, int seq, const QByteArray& data, uint8_t trailer)
{
    return DataPacket(header, type, uint16_t(seq), reinterpret_cast<const uint8_t*>(data.constData()),
                      static_cast<int>(data.size()), trailer);
}

void StreamPacketsA(std::vector<QByteArray> packets, uint8_t header, uint8_t command, uint8_t trailer)
{
    // Shared, so the stream position survives the copies of the lambda that std::function makes.
    auto next = std::make_shared<size_t>(0);
    g_state.onWrite = [packets, header, command, trailer, next](const QByteArray& report) {
        const QByteArray p = Payload(report, 8);
        // A write whose payload has the header, the command and the trailer at bytes 0, 1 and 7
        // restarts the stream from the first packet.
        const bool request = uint8_t(p[0]) == header && uint8_t(p[1]) == command && uint8_t(p[7]) == trailer;
        if (request) *next = 0;
        const bool ack = p.startsWith(ShortFrame(header, CmdAck, trailer));
        if ((request || ack) && *next < packets.size()) QueueAnswer(packets[(*next)++]);
    };
}

std::vector<QByteArray> BlockPacketsA(uint8_t header, uint8_t command, const QByteArray& block, uint8_t trailer)
{
    std::vector<QByteArray> packets;
    int seq = 0;
    // Stops after the first chunk shorter than PacketDataSize, so a block of exactly two full
    // chunks gives three packets, the last one empty, and an empty block gives one empty packet.
    for (int at = 0;; at += PacketDataSize, ++seq) {
        const QByteArray part = block.mid(at, PacketDataSize);
        packets.push_back(PacketA(header, command, seq, part, trailer));
        if (part.size() < PacketDataSize) break;
    }
    return packets;
}

} // namespace scripted

using scripted::g_state;

extern "C" {

int hid_init(void)
{
    ++g_state.inits;
    return 0;
}

int hid_exit(void)
{
    ++g_state.exits;
    return 0;
}

// The vendor and product arguments are ignored: every scripted device is listed in order, and the
// matching is left to the caller.
struct hid_device_info* hid_enumerate(unsigned short, unsigned short)
{
    hid_device_info* head = nullptr;
    hid_device_info** tail = &head;
    for (const scripted::Device& d : g_state.devices) {
        auto* info = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
        info->path = d.path.isEmpty() ? nullptr : strdup(d.path.constData());
        info->vendor_id = d.vendor;
        info->product_id = d.product;
        *tail = info;
        tail = &info->next;
    }
    return head;
}

void hid_free_enumeration(struct hid_device_info* devs)
{
    while (devs) {
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs);
        devs = next;
    }
}

hid_device* hid_open_path(const char*)
{
    if (g_state.openFails) return nullptr;
    ++g_state.opens;
    return &scripted::g_handle;
}

void hid_close(hid_device*) { ++g_state.closes; }

int hid_write(hid_device*, const unsigned char* data, size_t length)
{
    const QByteArray report(reinterpret_cast<const char*>(data), static_cast<int>(length));
    g_state.writes.push_back(report);
    scripted::g_silent = false;
    if (g_state.onWrite) g_state.onWrite(report);
    // writeResult is read after onWrite, so the hook can set the result of this same write.
    return g_state.writeResult != 0 ? g_state.writeResult : static_cast<int>(length);
}

int hid_read_timeout(hid_device*, unsigned char* data, size_t length, int milliseconds)
{
    using scripted::g_silent;
    using scripted::g_silentUntil;
    using scripted::g_silentQueue;
    // A read is a further slice of the last silent one when its time-out is positive, the clock
    // has not moved since and the queue is unchanged; it then stays silent without taking another
    // queued item.
    const bool goesOn = g_silent && milliseconds > 0 && GetClock().NowMs() == g_silentUntil &&
                        g_state.reads.size() == g_silentQueue;
    const bool timeout = !goesOn && !g_state.reads.empty() && g_state.reads.front().kind == scripted::Read::Timeout;
    if (goesOn || timeout || g_state.reads.empty()) {
        if (timeout) g_state.reads.pop_front();
        g_silent = goesOn || timeout;
        GetClock().Sleep(static_cast<uint32_t>(milliseconds));
        g_silentUntil = GetClock().NowMs();
        g_silentQueue = g_state.reads.size();
        return 0;
    }
    g_silent = false;
    const scripted::Read r = g_state.reads.front();
    g_state.reads.pop_front();
    if (r.kind == scripted::Read::Failure) return -1;
    const size_t n = std::min<size_t>(length, static_cast<size_t>(r.bytes.size()));
    std::memcpy(data, r.bytes.constData(), n);
    return static_cast<int>(n);
}

const wchar_t* hid_error(hid_device*) { return L"scripted failure"; }

} // extern "C"
