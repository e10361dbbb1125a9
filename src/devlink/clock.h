#pragma once
// The one clock of the program. Delay, every read time-out and the tick
// counter go through it. The program runs on the steady clock; tests install
// a virtual clock that Delay and the simulated devices advance.

#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() = 0;
    // Blocks for ms milliseconds (the virtual clock just moves on).
    virtual void Sleep(uint32_t ms) = 0;
};

class SteadyClock final : public Clock {
public:
    uint64_t NowMs() override;
    void Sleep(uint32_t ms) override;
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint64_t startMs = 1000) : m_now(startMs) {}
    uint64_t NowMs() override { return m_now; }
    void Sleep(uint32_t ms) override { m_now += ms; }
    void Advance(uint64_t ms) { m_now += ms; }

private:
    uint64_t m_now;
};

Clock& GetClock();
// nullptr restores the steady clock. The caller keeps ownership.
void SetClock(Clock* clock);
// Millisecond tick counter; wraps like the platform's 32-bit counter.
uint32_t TickCount();
