#pragma once
// The one clock of the program. Delay, every read and write time-out and the
// tick counter go through it. The program runs on the steady clock; tests
// install a virtual clock that Delay and the simulated devices advance.
//
// Threads other than the program's own (the HID writer, a stalled simulated
// adapter) wait on the clock too: a virtual clock moves on for the program's
// wait only while every such thread is blocked on a time of the clock, so a
// wait on another thread's work is as exact as any other wait.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

// The longest a wait of the program's thread goes without serving the
// window's events: longer waits are cut into slices of at most this much.
constexpr uint32_t WaitSliceMs = 15;

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() = 0;
    // The same clock in microseconds (the virtual clock's are whole
    // milliseconds).
    virtual uint64_t NowUs() = 0;
    // Blocks for ms milliseconds (the virtual clock just moves on).
    virtual void Sleep(uint32_t ms) = 0;
    // Blocks until the clock reads untilUs microseconds, or until `wake`
    // holds after a Wake() (nullptr: never). One deadline wait: the steady
    // clock wakes at that very time, not a rounded-up sleep later; the
    // virtual clock moves on to the millisecond that holds untilUs unless
    // `wake` already holds.
    virtual void SleepUntilUs(uint64_t untilUs, const std::function<bool()>& wake) = 0;
    // The program's thread: waits until `done` holds or ms milliseconds of
    // this clock have passed. True when done. A thread that changes what
    // `done` looks at calls Wake() afterwards.
    virtual bool WaitFor(uint32_t ms, const std::function<bool()>& done) = 0;
    void Wake();
    // Another thread: blocks until the clock reads untilMs, or `cancel`
    // holds (looked at every few milliseconds of real time).
    virtual void BlockUntil(uint64_t untilMs, const std::function<bool()>& cancel) = 0;

protected:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

class SteadyClock final : public Clock {
public:
    uint64_t NowMs() override;
    uint64_t NowUs() override;
    void Sleep(uint32_t ms) override;
    void SleepUntilUs(uint64_t untilUs, const std::function<bool()>& wake) override;
    bool WaitFor(uint32_t ms, const std::function<bool()>& done) override;
    void BlockUntil(uint64_t untilMs, const std::function<bool()>& cancel) override;
};

class VirtualClock final : public Clock {
public:
    explicit VirtualClock(uint64_t startMs = 1000) : m_now(startMs) {}
    // Lets go of the threads still blocked on it before it goes.
    ~VirtualClock() override;
    uint64_t NowMs() override { return m_now.load(); }
    uint64_t NowUs() override { return m_now.load() * 1000; }
    void Sleep(uint32_t ms) override { Advance(ms); }
    void SleepUntilUs(uint64_t untilUs, const std::function<bool()>& wake) override;
    void Advance(uint64_t ms);
    bool WaitFor(uint32_t ms, const std::function<bool()>& done) override;
    void BlockUntil(uint64_t untilMs, const std::function<bool()>& cancel) override;

private:
    std::atomic<uint64_t> m_now;
    std::multiset<uint64_t> m_blocked;   // the times the blocked threads wait for
    bool m_closing = false;
};

Clock& GetClock();
// nullptr restores the steady clock. The caller keeps ownership.
void SetClock(Clock* clock);
// Millisecond tick counter; wraps like the platform's 32-bit counter.
uint32_t TickCount();
