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
#include <QWindow>

#include <array>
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
    std::vector<sim::WireReport> wire;
};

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
        const Stopwatch watch;
        work();
        phase.wallSeconds = watch.Seconds();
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
            t.waitsMs += v.clockMs;
            t.cpuMs += v.wallSeconds * 1000;
            figure += s.wallSeconds;
            floor += f.FloorMs() / 1000;
            if (p == Connect) lastFloor = f;
        }
        ticks = steady.ticks;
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
    }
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
