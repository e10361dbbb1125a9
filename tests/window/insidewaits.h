#pragma once
// The event loop as it runs inside the program's waits: the poll timer that
// fires by itself on the virtual clock, and a user or the system acting at a
// chosen moment of a device conversation, all through real events.

#include "devlink/clock.h"
#include "devlink/hotplug.h"
#include "shell/mainwindow.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <functional>

// The poll timer as the real one runs it: due 200 ms (on the program's clock)
// after the previous tick ended, firing whenever the event loop gets a turn,
// also inside the waits of a running conversation. It counts the ticks that
// fired inside one.
class SelfFiringPoll {
public:
    explicit SelfFiringPoll(TfrmInterface& w) : m_window(w)
    {
        m_turn.setInterval(0);
        QObject::connect(&m_turn, &QTimer::timeout, [this] { Turn(); });
        m_last = GetClock().NowMs();
        m_turn.start();
    }
    // The next turn of the event loop fires a tick.
    void DueNow() { m_last = GetClock().NowMs() - static_cast<uint64_t>(m_window.Timer1->Interval()); }
    int TicksInsideConversations() const { return m_inside; }
    // Reports that ticks fired inside a conversation sent: a tick there
    // starts nothing, so none.
    int ReportsFromTicksInside() const { return m_insideReports; }

private:
    void Turn()
    {
        PollTimer* t = m_window.Timer1;
        if (!t || !t->Enabled()) return;
        if (t->InHandler()) {
            m_last = GetClock().NowMs();
            return;
        }
        if (GetClock().NowMs() - m_last < static_cast<uint64_t>(t->Interval())) return;
        const bool inside = m_window.InConversation();
        const size_t before = sim::WireLog().size();
        t->Tick();
        m_last = GetClock().NowMs();
        if (!inside) return;
        ++m_inside;
        const auto& log = sim::WireLog();
        for (size_t i = before; i < log.size(); ++i) m_insideReports += log[i].direction == sim::Direction::HostToDevice;
    }
    TfrmInterface& m_window;
    QTimer m_turn;
    uint64_t m_last = 0;
    int m_inside = 0;
    int m_insideReports = 0;
};

// Runs `act` once, in the first turn of the event loop in which `when`
// holds (checked on every turn, inside the waits too).
class AtMoment {
public:
    AtMoment(std::function<bool()> when, std::function<void()> act) : m_when(std::move(when)), m_act(std::move(act))
    {
        m_turn.setInterval(0);
        QObject::connect(&m_turn, &QTimer::timeout, [this] {
            if (m_done || !m_when()) return;
            m_done = true;
            m_turn.stop();
            m_act();
        });
        m_turn.start();
    }
    bool Done() const { return m_done; }

private:
    std::function<bool()> m_when;
    std::function<void()> m_act;
    QTimer m_turn;
    bool m_done = false;
};

// Host reports that went to `adapter` so far.
inline int ReportsTo(int adapter)
{
    int n = 0;
    for (const sim::WireReport& r : sim::WireLog())
        n += r.direction == sim::Direction::HostToDevice && r.adapter == adapter;
    return n;
}

// The hot-plug monitor's arrival notice, as the window receives it.
inline void NoticeArrival(TfrmInterface& w)
{
    if (auto* monitor = w.findChild<HotplugMonitor*>()) emit monitor->deviceArrived();
}
