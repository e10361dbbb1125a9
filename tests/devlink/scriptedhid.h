#pragma once
// A scripted stand-in for the HID library, for tests that need exact control
// over each report: what a read returns (any length, a time-out, a library
// failure) and what was written. It implements the hidapi functions that
// hidport.cpp calls; time runs on the program's clock.

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace scripted {

struct Device {
    QByteArray path;
    uint16_t vendor = 0x10C4;
    uint16_t product = 0x82CD;
};

// One result of hid_read_timeout.
struct Read {
    enum Kind { Report, Timeout, Failure } kind = Report;
    QByteArray bytes;   // report ID first; returned as is (its length is the result)
};

struct State {
    std::vector<Device> devices;
    bool openFails = false;
    int writeResult = 0;   // 0: the written length; otherwise this value
    std::deque<Read> reads;
    std::vector<QByteArray> writes;   // every written report, as written
    int inits = 0;
    int exits = 0;
    int opens = 0;
    int closes = 0;
    // Called after each write with the report; may queue answers.
    std::function<void(const QByteArray&)> onWrite;
};

State& Get();
void Reset();

// Queues an input report: report ID by payload length (from the transport's
// table), then the payload.
void QueueAnswer(const QByteArray& payload);
void QueueRaw(const QByteArray& bytes);
void QueueTimeout();
void QueueFailure();

// A protocol-A data packet.
QByteArray PacketA(uint8_t header, uint8_t type, int seq, const QByteArray& data, uint8_t trailer);
// A protocol-A device that answers the request for `command` with the first
// packet and every ACK with the next one.
void StreamPacketsA(std::vector<QByteArray> packets, uint8_t header, uint8_t command, uint8_t trailer);
// The packets of a block: full ones and the short or empty last one.
std::vector<QByteArray> BlockPacketsA(uint8_t header, uint8_t command, const QByteArray& block, uint8_t trailer);

// Payload of a written report (report ID dropped, cut to `length` bytes).
QByteArray Payload(const QByteArray& report, int length);

// One scripted device in a fresh script, enumerated and opened by `host` as
// an arrival does.
template <class Host>
bool AttachSingleDevice(Host& host)
{
    Reset();
    Get().devices = {{"/sim/card0"}};
    return host.Attach();
}

} // namespace scripted
