#pragma once
// Delays for a late answer aimed where it can be taken for another: into
// the read window of each later request that waits for the same frame.

#include "sim/simcontrol.h"

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <set>
#include <utility>
#include <vector>

// Whether a host frame starts with one of the hex heads.
inline bool StartsWithHex(const QByteArray& frame, std::initializer_list<const char*> heads)
{
    for (const char* h : heads)
        if (frame.startsWith(QByteArray::fromHex(h))) return true;
    return false;
}

// The delays that bring the chosen answer (the skip-th that `answer`
// accepts) of a run without the fault, `log`, into the read window of each
// later request that `waitsForIt`, once per request kind (its first two
// bytes) and routed channel; each also `shiftMs` later, as the miss of the
// late answer moves what follows by a retry.
inline std::vector<uint32_t> AimedDelays(const std::vector<sim::WireReport>& log, const sim::AnswerFilter& answer,
                                         int skip, const std::function<bool(const QByteArray&)>& waitsForIt,
                                         uint32_t shiftMs)
{
    uint64_t request = 0;
    auto chosen = log.end();
    for (auto r = log.begin(); r != log.end(); ++r) {
        if (r->direction == sim::Direction::HostToDevice) {
            request = r->timeMs;
        } else if (answer(r->report.mid(1)) && skip-- == 0) {
            chosen = r;
            break;
        }
    }
    std::vector<uint32_t> delays;
    if (chosen == log.end() || !waitsForIt) return delays;
    std::set<std::pair<QByteArray, int>> seen;
    for (auto r = chosen; r != log.end(); ++r) {
        const QByteArray frame = r->report.mid(1);
        if (r->direction != sim::Direction::HostToDevice || !waitsForIt(frame)) continue;
        if (!seen.insert({frame.left(2), r->channel}).second) continue;
        const auto since = static_cast<uint32_t>(r->timeMs - request);
        delays.push_back(since + 2);
        delays.push_back(since + shiftMs + 2);
    }
    return delays;
}
