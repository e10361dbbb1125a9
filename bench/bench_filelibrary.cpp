// The program card's file library: what the user waits on after pressing
// Update File.
//
// LibraryTransfer: the whole window brings an empty simulated card a library
// of kFiles files (config.ini among them) on the steady clock with 1 ms per
// answer, against the schedule of that conversation: the same transfer on
// the virtual clock, whose advance is every wait the protocol makes
// (prescribed waits, time-outs that must expire, one latency per answer).
// floor_ms is the protocol's own floor counted from the wire log (the
// prescribed waits: 50 ms at the start of the pass, 20 ms between the
// accepted pieces of a record, 150 ms before the commit; plus one round trip
// per device answer): the schedule is never below it. stall_ms is the longest time the window's
// event loop served no event during the transfer, as the GUI thread's own
// time (EventLoopStalls), bare_stall_ms the same for a bare window over as
// long. queued_ms is the GUI thread's time waiting for a processor during
// the transfer, own_ratio the ratio without it.

#include "benchsupport.h"
#include "silentui.h"

#include "devlink/clock.h"
#include "devlink/frames.h"
#include "shell/mainwindow.h"
#include "shell/programfolder.h"
#include "shell/widgets.h"
#include "sim/simcontrol.h"

#include <QApplication>
#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

constexpr uint32_t kLatencyMs = 1;
constexpr int kFiles = 8;
constexpr int kMaxTicks = 30;

const QByteArray kConfig = "[common]\r\nversion=9.9\r\n";

QByteArray LibraryFile(int k)
{
    QByteArray bytes = "[device]\r\nname=bench" + QByteArray::number(k) + "\r\n";
    while (bytes.size() < 300 + 250 * k) bytes += "item" + QByteArray::number(bytes.size()) + "=1,2,3\r\n";
    return bytes;
}

// The prescribed waits of a transfer of these files: the pause at the start
// of the pass, 20 ms between the pieces of each record, and the 150 ms in
// which the answers still on their way come in before the commit.
double PrescribedMs(const QList<QByteArray>& files)
{
    double ms = 50 + 150;
    for (const QByteArray& f : files) ms += 20.0 * (FileRecordLength(f.size()) / RecordPieceSize - 1);
    return ms;
}

struct Run {
    double seconds = 0;
    double queuedMs = 0;   // the GUI thread's time on the run queue
    double clockMs = 0;
    double floorMs = 0;
    double stallMs = 0;
    QString failure;
};

class Scenario {
public:
    Scenario()
    {
        CopyShippedSideFiles(m_folder.Path());
        QDir(m_folder.File(QStringLiteral("Lcd"))).removeRecursively();   // this library only
        m_files << kConfig;
        m_folder.Write(QStringLiteral("Lcd/config.ini"), kConfig);
        for (int k = 1; k < kFiles; ++k) {
            m_files << LibraryFile(k);
            m_folder.Write(QStringLiteral("Lcd/file%1.ini").arg(k), m_files.last());
        }
    }

    // One transfer on `clock` (nullptr: the steady clock).
    Run Once(Clock* clock)
    {
        Run run;
        SetProgramFolder(m_folder.Path());
        PollTimer::SetDrivenByCaller(true);
        SetClock(clock);
        sim::Reset();
        sim::SetAnswerLatency(kLatencyMs);
        if (!sim::Plug(QStringLiteral("card-library"))) run.failure = QStringLiteral("unknown personality");
        sim::ClearCardFiles();
        sim::SetCardLibraryVersion("1.0");

        auto w = std::make_unique<TfrmInterface>();
        if (run.failure.isEmpty()) {
            w->show();
            w->FormActivate();
            w->LCDProgramCard1->trigger();
            for (int t = 0; t < kMaxTicks && !(w->m_connected && w->btnUpdateFile->isEnabled()); ++t) w->Timer1->Tick();
            if (!w->btnUpdateFile->isEnabled()) run.failure = QStringLiteral("the library page did not light");
        }
        if (run.failure.isEmpty()) {
            sim::ClearWireLog();
            m_ui.shown.clear();
            const uint64_t clockStart = GetClock().NowMs();
            EventLoopStalls stalls;
            stalls.Start();
            const RunQueueWait runQueue;
            const double queuedBefore = runQueue.Ms();
            const Stopwatch watch;
            w->btnUpdateFileClick();
            run.seconds = watch.Seconds();
            run.queuedMs = runQueue.Ms() - queuedBefore;
            run.stallMs = stalls.StopMs();
            run.clockMs = static_cast<double>(GetClock().NowMs() - clockStart);
            int answers = 0;
            for (const sim::WireReport& r : sim::WireLog()) answers += r.direction == sim::Direction::DeviceToHost;
            run.floorMs = PrescribedMs(m_files) + answers * double(kLatencyMs);
            if (sim::CardLibraryVersion() != "9.9" || static_cast<int>(sim::CardFiles().size()) != kFiles)
                run.failure = QStringLiteral("the card did not take the library: ") + m_ui.shown.join('|');
        }
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sim::Reset();
        SetClock(nullptr);
        PollTimer::SetDrivenByCaller(false);
        SetProgramFolder(QString());
        return run;
    }

private:
    ScratchFolder m_folder;
    SilentUi m_ui;
    QList<QByteArray> m_files;
};

void LibraryTransfer(benchmark::State& state)
{
    Scenario scenario;
    PairedTimes times;
    double floorMs = 0;
    double queuedMs = 0;
    double scheduleMs = 0;
    double stallMs = 0;
    double bareStallMs = 0;
    for (auto _ : state) {
        const Run run = scenario.Once(nullptr);
        VirtualClock virtualClock;
        const Run schedule = scenario.Once(&virtualClock);
        const QString failure = run.failure.isEmpty() ? schedule.failure : run.failure;
        if (!failure.isEmpty()) {
            state.SkipWithError(failure.toLocal8Bit().constData());
            break;
        }
        if (schedule.clockMs + 0.5 < schedule.floorMs) {
            state.SkipWithError("the schedule is below the protocol's floor");
            break;
        }
        times.AddFigure(run.seconds);
        times.AddBaseline(schedule.clockMs / 1000.0);
        state.SetIterationTime(run.seconds);
        floorMs += schedule.floorMs;
        queuedMs += run.queuedMs;
        scheduleMs += schedule.clockMs;
        stallMs += run.stallMs;
        bareStallMs += BareWindowStallMs(static_cast<int>(std::max(100.0, run.seconds * 1000)));
    }
    const double n = std::max<double>(1, static_cast<double>(state.iterations()));
    state.counters["floor_ms"] = floorMs / n;
    state.counters["queued_ms"] = queuedMs / n;
    state.counters["own_ratio"] = scheduleMs > 0 ? (times.Figure() * 1000 - queuedMs) / scheduleMs : 0.0;
    state.counters["stall_ms"] = stallMs / n;
    state.counters["bare_stall_ms"] = bareStallMs / n;
    state.counters["files"] = kFiles;
    state.counters["latency_ms"] = kLatencyMs;
    times.Report(state);
}
BENCHMARK(LibraryTransfer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(3));

} // namespace
