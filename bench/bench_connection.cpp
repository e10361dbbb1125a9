// What a user waits on with a device plugged in, against the simulated
// devices on the real (steady) clock with 1 ms per answer: the connection
// set-up, a settings read and write, the PDF report, a settings import and a
// firmware upgrade (card_road_a: the protocol-A path, driver and firmware
// packets; esc_b: the protocol-B bootloader).
//
// The whole window does the work, as it does for a user: polling ticks
// (driven here one after the other, without the 200 ms between them) until
// the device is connected and its image read and its pages built; then the
// settings read (GetSettings), the write button, File > Print Setting,
// File > Import of a file exported just before, and the upgrade button.
//
// Each iteration runs the scenario twice:
//   - on the steady clock: the figure (<phase>_ms) and the stalls;
//   - on the virtual clock, where a wait costs nothing but moves the clock:
//     the clock's advance over a phase is its schedule (<phase>_schedule_ms),
//     every wait the protocol makes, prescribed waits, time-outs that must
//     expire and one latency per answer, exactly; the wall time of that run
//     is the host's own work between the waits (<phase>_cpu_ms).
// <phase>_ratio = figure / schedule: what the host adds to the protocol's
// own time (the report and the import wait on nothing: no ratio). On a
// loaded machine part of the figure is the GUI thread waiting for a
// processor (<phase>_queued_ms, from its schedstat); <phase>_own_ratio is
// the ratio without it. The
// floor of wirefloor.h (the waits the conversation must make when the device
// answers at once, and the round trips, counted from the wire log) checks the
// schedule from below; both runs must hold the same conversation
// (extra_reports counts the difference).
//
// A user sees a frozen window wherever the event loop serves no event:
// <phase>_stall_ms is the longest time the loop went without serving one,
// as the GUI thread's own time (EventLoopStalls), bare_stall_ms the same for
// a bare window over as long as the longest phase.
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

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>

namespace {

constexpr uint32_t kLatencyMs = 1;
constexpr int kMaxTicks = 30;

enum Phase { Connect, Read, Write, Report, Import, Firmware, PhaseCount };
const char* const kPhaseNames[PhaseCount] = {"connect", "read", "write", "report", "import", "firmware"};
// Phases that talk to the device, with a schedule to compare against.
constexpr bool kWaits[PhaseCount] = {true, true, true, false, false, true};

struct PhaseRun {
    double wallSeconds = 0;
    double queuedMs = 0;   // the GUI thread's time on the run queue
    double clockMs = 0;
    double longestStallMs = 0;
    std::vector<sim::WireReport> wire;
};

struct ScenarioRun {
    std::array<PhaseRun, PhaseCount> phases;
    int ticks = 0;
    QString failure;   // empty when every phase succeeded
};

class Scenario {
public:
    Scenario(QString personality, QString firmware)
        : m_personality(std::move(personality)), m_firmware(std::move(firmware))
    {
        CopyShippedSideFiles(m_folder.Path());
        m_folder.Write(QStringLiteral("lang.ini"), ShippedLangIniWith(GenericSections(16)));
    }

    // One run of the phases on `clock` (nullptr: the steady clock).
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

    static void Measure(PhaseRun& phase, const std::function<void()>& work)
    {
        sim::ClearWireLog();
        const uint64_t clockStart = GetClock().NowMs();
        EventLoopStalls stalls;
        stalls.Start();
        const RunQueueWait runQueue;
        const double queuedBefore = runQueue.Ms();
        const Stopwatch watch;
        work();
        phase.wallSeconds = watch.Seconds();
        phase.queuedMs = runQueue.Ms() - queuedBefore;
        phase.longestStallMs = stalls.StopMs();
        phase.clockMs = static_cast<double>(GetClock().NowMs() - clockStart);
        phase.wire = sim::WireLog();
    }

    bool LastShownIs(const QString& text) const { return !m_ui.shown.isEmpty() && m_ui.shown.last() == text; }

    QString LastShown() const { return m_ui.shown.isEmpty() ? QString() : m_ui.shown.last(); }

    void RunPhases(TfrmInterface& w, ScenarioRun& run)
    {
        auto& p = run.phases;
        Measure(p[Connect], [&] {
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
        Measure(p[Read], [&] {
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
        Measure(p[Write], [&] { w.btnUpdate->click(); });
        if (!LastShownIs(w.LangText(QStringLiteral("setting_succ"), QStringLiteral("setting_succ")))) {
            run.failure = QStringLiteral("settings write: ") + LastShown();
            return;
        }

        const QString pdf = m_folder.File(QStringLiteral("report.pdf"));
        QFile::remove(pdf);
        m_ui.fileName = pdf;
        Measure(p[Report], [&] { w.Print1->trigger(); });
        if (QFileInfo(pdf).size() == 0) {
            run.failure = QStringLiteral("no report: ") + LastShown();
            return;
        }

        m_ui.fileName = m_folder.File(QStringLiteral("settings.txt"));
        w.Export1->trigger();
        m_ui.shown.clear();
        Measure(p[Import], [&] { w.Import1->trigger(); });
        m_ui.fileName.clear();
        if (!m_ui.shown.isEmpty()) {
            run.failure = QStringLiteral("settings import: ") + LastShown();
            return;
        }

        w.ListBoxItemClick(w.ListBoxItem[8]);
        const int version = w.cbFirmware->findText(m_firmware);
        if (version < 0) {
            run.failure = QStringLiteral("no firmware ") + m_firmware + QStringLiteral(" in the list");
            return;
        }
        w.cbFirmware->setCurrentIndex(version);
        m_ui.shown.clear();
        m_ui.answer = UiService::Answer::Yes;
        Measure(p[Firmware], [&] { w.btnUpgrade->click(); });
        m_ui.answer = UiService::Answer::No;
        if (!m_ui.shown.contains(QStringLiteral("Upgrade successful.")))
            run.failure = QStringLiteral("firmware upgrade: ") + m_ui.shown.join(u'|');
    }

    QString m_personality;
    QString m_firmware;
    ScratchFolder m_folder;
    SilentUi m_ui;
};

struct PhaseTotals {
    double wallMs = 0;
    double queuedMs = 0;
    double scheduleMs = 0;
    double floorMs = 0;
    double stallMs = 0;
    double cpuMs = 0;
};

void BM_Device(benchmark::State& state, const char* personality, const char* firmware)
{
    Scenario scenario(QString::fromLatin1(personality), QString::fromLatin1(firmware));
    std::array<PhaseTotals, PhaseCount> totals{};
    PairedTimes times;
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
        double schedule = 0;
        QString belowFloor;
        for (int p = 0; p < PhaseCount; ++p) {
            const PhaseRun& s = steady.phases[static_cast<size_t>(p)];
            const PhaseRun& v = waits.phases[static_cast<size_t>(p)];
            const WireFloor f = FloorOf(v.wire, kLatencyMs, p == Connect ? InfoPause::Counted : InfoPause::None);
            // Both runs should hold the same conversation; a difference means
            // a time-out fired on the steady clock that did not on the virtual one.
            extraReports += std::abs(static_cast<int>(s.wire.size()) - static_cast<int>(v.wire.size()));
            if (v.clockMs + 0.5 < f.FloorMs()) belowFloor = QString::fromLatin1(kPhaseNames[p]);
            PhaseTotals& t = totals[static_cast<size_t>(p)];
            t.wallMs += s.wallSeconds * 1000;
            t.queuedMs += s.queuedMs;
            t.scheduleMs += v.clockMs;
            t.floorMs += f.FloorMs();
            t.stallMs += s.longestStallMs;
            t.cpuMs += v.wallSeconds * 1000;
            if (kWaits[p]) {
                figure += s.wallSeconds;
                schedule += v.clockMs / 1000;
            }
        }
        if (!belowFloor.isEmpty()) {
            state.SkipWithError(("the schedule of " + belowFloor + " is below the protocol's floor").toLocal8Bit().constData());
            break;
        }
        ticks = steady.ticks;
        // The bare window's loop over the length of the longest phase.
        double longestPhaseMs = 0;
        for (const PhaseRun& s : steady.phases) longestPhaseMs = std::max(longestPhaseMs, s.wallSeconds * 1000);
        bareStallMs += BareWindowStallMs(static_cast<int>(std::max(100.0, longestPhaseMs)));
        times.AddFigure(figure);
        times.AddBaseline(schedule);
        state.SetIterationTime(figure);
    }
    times.Report(state);
    const double n = std::max<double>(1, static_cast<double>(state.iterations()));
    for (int p = 0; p < PhaseCount; ++p) {
        const PhaseTotals& t = totals[static_cast<size_t>(p)];
        const std::string name = kPhaseNames[p];
        state.counters[name + "_ms"] = t.wallMs / n;
        state.counters[name + "_stall_ms"] = t.stallMs / n;
        state.counters[name + "_cpu_ms"] = t.cpuMs / n;
        if (!kWaits[p]) continue;
        state.counters[name + "_schedule_ms"] = t.scheduleMs / n;
        state.counters[name + "_floor_ms"] = t.floorMs / n;
        state.counters[name + "_ratio"] = t.scheduleMs > 0 ? t.wallMs / t.scheduleMs : 0.0;
        state.counters[name + "_queued_ms"] = t.queuedMs / n;
        state.counters[name + "_own_ratio"] = t.scheduleMs > 0 ? (t.wallMs - t.queuedMs) / t.scheduleMs : 0.0;
    }
    state.counters["bare_stall_ms"] = bareStallMs / n;
    state.counters["connect_ticks"] = ticks;
    state.counters["latency_ms"] = kLatencyMs;
    state.counters["extra_reports"] = extraReports;
}

} // namespace

BENCHMARK_CAPTURE(BM_Device, card_road_a, "card-road-a", "1.3.0")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(2));
BENCHMARK_CAPTURE(BM_Device, esc_b, "esc-b", "5.2.0")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(2));
