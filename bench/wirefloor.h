#pragma once
// The protocol's own floor for a stretch of the wire log: every wait the
// conversation that took place must make when the device answers at once,
// plus one round trip per device answer at the simulated latency. What a
// fault adds (a retry, a read that runs out because an answer was lost, the
// pause after it) is not part of it: it is what the conversation waits
// beyond its floor.
//
// A receiver that finds nothing reads three times, each read running out its
// time-out and followed by a 5 ms pause: "three empty reads" of t ms below is
// 3 x (t + 5) ms. Waits counted, recognised on the wire:
//   500 ms before the information read of the connection set-up (the request
//          of command 7, or of register 0x2C25; not the information read that
//          checks the device before programming),
//    50 ms at the start of each block read, then the reads for stale connect
//          answers (two times three empty reads of 50 ms: nothing is queued),
//          and one 2 ms request turn,
//    10 ms after each block frame received (a protocol-A data packet, or a
//          protocol-B page of the information, image or curve block),
//    50 ms at the start of each block write and one read for a stale connect
//          answer (three empty reads of 50 ms); the pause after its last
//          packet or chunk: 500 ms for a protocol-A settings or driver write,
//          300 ms for a protocol-A firmware write and for a protocol-B
//          settings or curve write,
//   the maximum values (command 34, register 0x2C55): read until three reads
//          failed, three empty reads of 150 ms after the answer,
//   a probe (command 0, or register 0x2C24) nobody answers: three empty reads
//          of 15 ms; 150 ms before each probe of a set-up's probe loop but its
//          first, that is after an unanswered probe of the same frame unless
//          it was the tenth of its loop,
//   50 ms before the probe of a programming cycle (the probe right before a
//          driver write or a bootloader transfer); 100 ms before each probe
//          that waits for the controller to restart into a new driver (those
//          between the driver's last packet and the probe of the firmware
//          write),
//   a bootloader transfer: 50 ms at its start and the read for a stale
//          acknowledgement (three empty reads of 50 ms), 10 ms after each
//          block start, 20 ms between the 32-byte pieces of a data frame,
//          10 ms before each block end, 300 ms after the last block (before
//          the first tail frame),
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
    int bootBlocks = 0;
    int unansweredProbes = 0;
    int protocolSwitches = 0;
    double prescribedMs = 0;   // the waits listed above
    double roundTripMs = 0;    // deviceReports x latency
    double FloorMs() const { return prescribedMs + roundTripMs; }
};

// Whether the stretch is a connection set-up, whose information read follows
// its 500 ms pause.
enum class InfoPause { Counted, None };

WireFloor FloorOf(const std::vector<sim::WireReport>& log, uint32_t latencyMs, InfoPause infoPause);
