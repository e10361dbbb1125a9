#include "clock.h"

#include <chrono>
#include <thread>

uint64_t SteadyClock::NowMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void SteadyClock::Sleep(uint32_t ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

namespace {
SteadyClock g_steady;
Clock* g_clock = &g_steady;
}

Clock& GetClock() { return *g_clock; }

void SetClock(Clock* clock) { g_clock = clock ? clock : &g_steady; }

uint32_t TickCount() { return static_cast<uint32_t>(GetClock().NowMs()); }
