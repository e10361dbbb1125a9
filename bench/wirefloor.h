#pragma once
// The protocol's own floor for a stretch of the wire log: the waits the
// protocol prescribes for the conversation that took place, plus one round
// trip per device answer at the simulated latency. Read time-outs that
// expire (drop reads, receivers that read until three reads failed, probes
// nobody answers) and the pauses after failed reads are not part of it:
// they are what the conversation waits beyond its floor.
//
// Prescribed waits counted, recognised on the wire:
//   500 ms before each information read (the request of command 7, or of
//          register 0x2C25),
//    50 + 2 ms at the start of each block read (the first request; one
//          request turn when nothing fails),
//    10 ms after each block frame received (a protocol-A data packet, or a
//          protocol-B page of the information, image or curve block),
//    50 ms at the start of each block write, and the pause after its last
//          packet or chunk: 500 ms for a protocol-A settings write, 300 ms
//          for a protocol-B settings or curve write,
//   100 ms before the switch to protocol B (command 32).

#include "sim/simcontrol.h"

#include <cstdint>
#include <vector>

struct WireFloor {
    int hostReports = 0;
    int deviceReports = 0;
    int infoReads = 0;
    int blockReads = 0;
    int blockFrames = 0;
    int blockWrites = 0;
    int protocolSwitches = 0;
    double prescribedMs = 0;   // the waits listed above
    double roundTripMs = 0;    // deviceReports x latency
    double FloorMs() const { return prescribedMs + roundTripMs; }
};

WireFloor FloorOf(const std::vector<sim::WireReport>& log, uint32_t latencyMs);
