// The connection set-up and a settings read and write against the simulated
// devices, on the real (steady) clock with a per-report latency, against the
// protocol's own floor (wirefloor.h).
//
// The whole window does the work, as it does for a user: polling ticks
// (driven here one after the other, without the 200 ms between them) until
// the device is connected and its image read and its pages built; then the
// settings read (GetSettings) and the write button (btnUpdateClick).
//
// Each iteration runs the scenario twice:
//   - on the steady clock: the figure (<phase>_ms) and the wire log the floor
//     is counted from (<phase>_floor_ms);
//   - on the virtual clock, where every wait costs nothing but moves the
//     clock: <phase>_waits_ms is all the time the conversation spends
//     waiting (prescribed waits, round trips, time-outs that expire), and
//     <phase>_cpu_ms the wall time of that run, the work between the waits.
// So figure = waits + work + scheduling, and waits = floor + time-outs.
// <phase>_prescribed_share is the part of the figure that is the protocol's
// own prescribed waits (wirefloor.h).
//
// A user sees a frozen window wherever the event loop serves no event: on
// the steady clock, <phase>_stall_ms is the longest time the loop went
// without serving one during the phase, bare_stall_ms the same for a bare
// window whose loop has nothing else to do, over the same length of time
// (<phase>_stall_ratio = phase / bare).
//
// lang.ini is the shipped one, whose device sections are those of the
// simulated controllers, followed by 16 other full-size device sections.

#include "benchsupport.h"
#include "langgen.h"
#include "silentui.h"
#include "wirefloor.h"

#include "devlink/clock.h"
#include "shell/mainwindow.h"
#include "shell/programfolder.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QApplication>
#include <QEventLoop>
#include <QMainWindow>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

constexpr uint32_t kLatencyMs = 1;
constexpr int kMaxTicks = 30;

enum Phase { Connect, Read, Write, PhaseCount };
const char* const kPhaseNames[PhaseCount] = {"connect", "read", "write"};

struct PhaseRun {
    double wallSeconds = 0;
    double clockMs = 0;
    double longestStallMs = 0;   // steady clock: longest time no event was served
    std::vector<sim::WireReport> wire;
};

// The longest time the event loop goes without serving an event: a timer
// that is always due fires on every pass of the loop (and on every pump of
// messages inside the program's waits).
class EventLoopStalls {
public:
    EventLoopStalls()
    {
        m_beat.setInterval(0);
        QObject::connect(&m_beat, &QTimer::timeout, [this] { Beat(); });
    }
    void Start()
    {
        m_longestMs = 0;
        m_last = std::chrono::steady_clock::now();
        m_beat.start();
    }
    double StopMs()
    {
        Beat();
        m_beat.stop();
        return m_longestMs;
    }

private:
    void Beat()
    {
        const auto now = std::chrono::steady_clock::now();
        m_longestMs = std::max(m_longestMs, std::chrono::duration<double, std::milli>(now - m_last).count());
        m_last = now;
    }
    QTimer m_beat;
    std::chrono::steady_clock::time_point m_last;
    double m_longestMs = 0;
};

// The same figure for a bare window whose loop runs for `ms`.
double BareWindowStallMs(int ms)
{
    QMainWindow bare;
    bare.resize(800, 600);
    bare.show();
    const Stopwatch watch;
    while (!(bare.windowHandle() && bare.windowHandle()->isExposed()) && watch.Seconds() < 5)
        QApplication::processEvents();
    EventLoopStalls stalls;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    stalls.Start();
    loop.exec();
    return stalls.StopMs();
}

struct ScenarioRun {
    std::array<PhaseRun, PhaseCount> phases;
    int ticks = 0;
    QString failure;   // empty when every phase succeeded
};

class Scenario {
public:
    explicit Scenario(QString personality) : m_personality(std::move(personality))
    {
        CopyShippedSideFiles(m_folder.Path());
        m_folder.Write(QStringLiteral("lang.ini"), ShippedLangIniWith(GenericSections(16)));
    }

    // One run of the three phases on `clock` (nullptr: the steady clock).
    ScenarioRun Run(Clock* clock)
    {
        ScenarioRun run;
        SetProgramFolder(m_folder.Path());
        PollTimer::SetDrivenByCaller(true);
        SetClock(clock);
        sim::Reset();
        sim::SetAnswerLatency(kLatencyMs);
        if (!sim::Plug(m_personality)) run.failure = QStringLiteral("unknown personality");

        auto window = std::make_unique<TfrmInterface>();
        if (run.failure.isEmpty()) {
            ShowWindow(*window);
            RunPhases(*window, run);
        }
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        sim::Reset();
        SetClock(nullptr);
        PollTimer::SetDrivenByCaller(false);
        SetProgramFolder(QString());
        return run;
    }

private:
    static void ShowWindow(TfrmInterface& w)
    {
        w.show();
        w.activateWindow();
        const Stopwatch watch;
        while (!(w.windowHandle() && w.windowHandle()->isExposed()) && watch.Seconds() < 5)
            QApplication::processEvents();
        // The first activation enumerates and opens the device.
        w.FormActivate();
    }

    template <typename Work>
    static void Measure(PhaseRun& phase, Work work)
    {
        sim::ClearWireLog();
        const uint64_t clockStart = GetClock().NowMs();
        EventLoopStalls stalls;
        stalls.Start();
        const Stopwatch watch;
        work();
        phase.wallSeconds = watch.Seconds();
        phase.longestStallMs = stalls.StopMs();
        phase.clockMs = static_cast<double>(GetClock().NowMs() - clockStart);
        phase.wire = sim::WireLog();
    }

    void RunPhases(TfrmInterface& w, ScenarioRun& run)
    {
        Measure(run.phases[Connect], [&] {
            while (!(w.m_connected && w.m_paramsRead) && run.ticks < kMaxTicks) {
                w.Timer1->Tick();
                ++run.ticks;
            }
        });
        if (!(w.m_connected && w.m_paramsRead)) {
            run.failure = QStringLiteral("not connected after %1 ticks").arg(kMaxTicks);
            return;
        }

        QString read;
        Measure(run.phases[Read], [&] {
            // As the set-up calls it: a device operation is running.
            w.m_hSending = true;
            read = w.GetSettings();
            w.m_hSending = false;
        });
        if (!read.isEmpty()) {
            run.failure = QStringLiteral("settings read: ") + read;
            return;
        }

        m_ui.shown.clear();
        Measure(run.phases[Write], [&] { w.btnUpdateClick(); });
        const QString success = w.LangText(QStringLiteral("setting_succ"), QStringLiteral("setting_succ"));
        if (m_ui.shown.isEmpty() || m_ui.shown.last() != success)
            run.failure = QStringLiteral("settings write: ") + (m_ui.shown.isEmpty() ? QString() : m_ui.shown.last());
    }

    QString m_personality;
    ScratchFolder m_folder;
    SilentUi m_ui;
};

struct PhaseTotals {
    double wallMs = 0;
    double floorMs = 0;
    double prescribedMs = 0;
    double stallMs = 0;
    double waitsMs = 0;
    double cpuMs = 0;
};

void BM_ConnectReadWrite(benchmark::State& state, const char* personality)
{
    Scenario scenario(QString::fromLatin1(personality));
    std::array<PhaseTotals, PhaseCount> totals{};
    PairedTimes times;
    WireFloor lastFloor;
    int ticks = 0;
    int extraReports = 0;
    double bareStallMs = 0;
    for (auto _ : state) {
        const ScenarioRun steady = scenario.Run(nullptr);
        VirtualClock virtualClock;
        const ScenarioRun waits = scenario.Run(&virtualClock);
        if (!steady.failure.isEmpty() || !waits.failure.isEmpty()) {
            const QString why = steady.failure.isEmpty() ? waits.failure : steady.failure;
            state.SkipWithError(why.toLocal8Bit().constData());
            break;
        }
        double figure = 0;
        double floor = 0;
        for (int p = 0; p < PhaseCount; ++p) {
            const PhaseRun& s = steady.phases[static_cast<size_t>(p)];
            const PhaseRun& v = waits.phases[static_cast<size_t>(p)];
            const WireFloor f = FloorOf(s.wire, kLatencyMs);
            // Both runs should hold the same conversation; a difference means
            // a time-out fired on the steady clock that did not on the virtual one.
            extraReports += std::abs(static_cast<int>(s.wire.size()) - static_cast<int>(v.wire.size()));
            PhaseTotals& t = totals[static_cast<size_t>(p)];
            t.wallMs += s.wallSeconds * 1000;
            t.floorMs += f.FloorMs();
            t.prescribedMs += f.prescribedMs;
            t.stallMs += s.longestStallMs;
            t.waitsMs += v.clockMs;
            t.cpuMs += v.wallSeconds * 1000;
            figure += s.wallSeconds;
            floor += f.FloorMs() / 1000;
            if (p == Connect) lastFloor = f;
        }
        ticks = steady.ticks;
        // The bare window's loop over the length of the longest phase.
        double longestPhaseMs = 0;
        for (const PhaseRun& s : steady.phases) longestPhaseMs = std::max(longestPhaseMs, s.wallSeconds * 1000);
        bareStallMs += BareWindowStallMs(static_cast<int>(std::max(100.0, longestPhaseMs)));
        times.AddFigure(figure);
        times.AddBaseline(floor);
        state.SetIterationTime(figure);
    }
    times.Report(state);
    const double n = std::max<double>(1, static_cast<double>(state.iterations()));
    for (int p = 0; p < PhaseCount; ++p) {
        const PhaseTotals& t = totals[static_cast<size_t>(p)];
        const std::string name = kPhaseNames[p];
        state.counters[name + "_ms"] = t.wallMs / n;
        state.counters[name + "_floor_ms"] = t.floorMs / n;
        state.counters[name + "_waits_ms"] = t.waitsMs / n;
        state.counters[name + "_cpu_ms"] = t.cpuMs / n;
        state.counters[name + "_ratio"] = t.floorMs > 0 ? t.wallMs / t.floorMs : 0.0;
        state.counters[name + "_prescribed_share"] = t.wallMs > 0 ? t.prescribedMs / t.wallMs : 0.0;
        state.counters[name + "_stall_ms"] = t.stallMs / n;
        state.counters[name + "_stall_ratio"] = bareStallMs > 0 ? t.stallMs / bareStallMs : 0.0;
    }
    state.counters["bare_stall_ms"] = bareStallMs / n;
    state.counters["connect_ticks"] = ticks;
    state.counters["connect_frames"] = lastFloor.blockFrames;
    state.counters["latency_ms"] = kLatencyMs;
    state.counters["extra_reports"] = extraReports;
}

} // namespace

BENCHMARK_CAPTURE(BM_ConnectReadWrite, card_road_a, "card-road-a")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(2));
BENCHMARK_CAPTURE(BM_ConnectReadWrite, esc_b, "esc-b")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(2));
