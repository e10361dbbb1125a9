#include "clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using std::chrono::milliseconds;

// How often a blocked thread looks at its cancel condition.
constexpr milliseconds kCancelPoll{5};
// A thread the virtual clock waits for that neither finishes nor blocks on
// the clock within this much real time is taken as stuck: the clock moves on.
constexpr milliseconds kStuckAfter{2000};

} // namespace

void Clock::Wake()
{
    std::lock_guard lock(m_mutex);
    m_changed.notify_all();
}

// ---- steady clock ------------------------------------------------------------

uint64_t SteadyClock::NowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

uint64_t SteadyClock::NowUs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::Sleep(uint32_t ms)
{
    std::this_thread::sleep_for(milliseconds(ms));
}

void SteadyClock::SleepUntilUs(uint64_t untilUs, const std::function<bool()>& wake)
{
    const std::chrono::steady_clock::time_point until{std::chrono::microseconds(untilUs)};
    if (!wake) {
        std::this_thread::sleep_until(until);
        return;
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait_until(lock, until, wake);
}

bool SteadyClock::WaitFor(uint32_t ms, const std::function<bool()>& done)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, milliseconds(ms), done);
}

void SteadyClock::BlockUntil(uint64_t untilMs, const std::function<bool()>& cancel)
{
    for (;;) {
        const uint64_t now = NowMs();
        if (now >= untilMs || cancel()) return;
        std::this_thread::sleep_for(std::min(milliseconds(untilMs - now), kCancelPoll));
    }
}

// ---- virtual clock -----------------------------------------------------------

VirtualClock::~VirtualClock()
{
    std::unique_lock lock(m_mutex);
    m_closing = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_blocked.empty(); });
}

void VirtualClock::Advance(uint64_t ms)
{
    std::lock_guard lock(m_mutex);
    m_now += ms;
    if (!m_blocked.empty()) m_changed.notify_all();
}

void VirtualClock::SleepUntilUs(uint64_t untilUs, const std::function<bool()>& wake)
{
    if (wake && wake()) return;
    const uint64_t untilMs = (untilUs + 999) / 1000;
    const uint64_t now = m_now.load();
    if (untilMs > now) Advance(untilMs - now);
}

bool VirtualClock::WaitFor(uint32_t ms, const std::function<bool()>& done)
{
    std::unique_lock lock(m_mutex);
    const uint64_t end = m_now.load() + ms;
    // True when every other thread waits for a later time of the clock.
    auto othersWaitAhead = [&] { return !m_blocked.empty() && *m_blocked.begin() > m_now.load(); };
    for (;;) {
        if (done()) return true;
        if (m_now.load() >= end) return false;
        if (othersWaitAhead()) {
            // Nothing runs: move on to the first of their times (or to the end
            // of this wait) and let that thread go on.
            m_now = std::min(end, *m_blocked.begin());
            m_changed.notify_all();
            continue;
        }
        // A thread is at work: wait for the result, or for it to block.
        if (!m_changed.wait_for(lock, kStuckAfter, [&] { return done() || othersWaitAhead(); })) m_now = end;
    }
}

void VirtualClock::BlockUntil(uint64_t untilMs, const std::function<bool()>& cancel)
{
    std::unique_lock lock(m_mutex);
    const auto entry = m_blocked.insert(untilMs);
    m_changed.notify_all();
    while (m_now.load() < untilMs && !m_closing && !cancel()) m_changed.wait_for(lock, kCancelPoll);
    m_blocked.erase(entry);
    m_changed.notify_all();
}

// ---- the program's clock -------------------------------------------------------

namespace {
SteadyClock g_steady;
std::atomic<Clock*> g_clock{&g_steady};
} // namespace

Clock& GetClock() { return *g_clock.load(); }

void SetClock(Clock* clock) { g_clock = clock ? clock : &g_steady; }

uint32_t TickCount() { return static_cast<uint32_t>(GetClock().NowMs()); }
