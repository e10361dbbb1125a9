// Start-up to a shown main window, against a bare QMainWindow holding as many
// plain widgets as the main window has.
//
// The figure runs from the creation of TfrmInterface (its FormCreate) through
// show and the first activation (FormActivate: device notices, the first
// enumeration over the system's HID library, config.dat, the language again)
// until the window is exposed, active and its pending events are handled.
// The baseline goes through the same show, activation and event handling.
// What a process start adds on both sides (loading the libraries, the
// application object, the font cache) is outside both.
//
// Argument: 0 = the shipped side files; N = the same with a lang.ini that
// also holds N full-size device sections.
//
// Beside the wall-time ratio, cpu_ratio compares the CPU time of both: on a
// machine shared with other work a start waits for the CPU now and then,
// which the wall time counts and the CPU time does not. It is the process's
// time, as the start reads lang.ini on a second thread while the window is
// built.

#include "benchsupport.h"
#include "langgen.h"
#include "silentui.h"

#include "shell/mainwindow.h"
#include "shell/programfolder.h"
#include "shell/widgets.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMainWindow>
#include <QWindow>

#include <memory>

#include <time.h>

namespace {

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Handles events until the window is exposed and active; false when that
// did not happen within five seconds.
bool WaitUntilShown(QWidget& w)
{
    const Stopwatch watch;
    for (;;) {
        QApplication::processEvents(QEventLoop::AllEvents);
        const QWindow* handle = w.windowHandle();
        if (handle && handle->isExposed() && w.isActiveWindow()) break;
        if (watch.Seconds() > 5) return false;
    }
    QApplication::processEvents(QEventLoop::AllEvents);
    return true;
}

void FreeDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// One start of the real window; the window stays for the caller to inspect.
std::unique_ptr<TfrmInterface> StartMainWindow(bool* shown)
{
    auto w = std::make_unique<TfrmInterface>();
    w->show();
    w->activateWindow();
    *shown = WaitUntilShown(*w);
    // The first activation is what enumerates the devices.
    *shown = *shown && w->m_deviceList != nullptr;
    return w;
}

std::unique_ptr<QMainWindow> StartBareWindow(int widgets, bool* shown)
{
    auto w = std::make_unique<QMainWindow>();
    w->setFixedSize(1024, 768);
    auto* central = new QWidget;
    for (int i = 0; i < widgets; ++i) {
        auto* child = new QWidget(central);
        child->setGeometry((i * 37) % 900, (i * 23) % 700, 60, 20);
    }
    w->setCentralWidget(central);
    w->show();
    w->activateWindow();
    *shown = WaitUntilShown(*w);
    return w;
}

void BM_StartupToShownWindow(benchmark::State& state)
{
    SilentUi ui;
    ScratchFolder folder;
    CopyShippedSideFiles(folder.Path());
    const int sections = static_cast<int>(state.range(0));
    if (sections > 0) folder.Write(QStringLiteral("lang.ini"), LangIniWith(GenericSections(sections)));
    // As installed: a lang.ini written just now is read again at every
    // language pass, since a second write within the same tick of the file
    // times could not be told from it.
    {
        QFile lang(folder.File(QStringLiteral("lang.ini")));
        if (!lang.open(QIODevice::ReadWrite) ||
            !lang.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime))
            state.SkipWithError("lang.ini could not be dated back");
    }
    SetProgramFolder(folder.Path());
    PollTimer::SetDrivenByCaller(true);

    // A first start outside the timing loads styles and fonts once.
    bool shown = false;
    int widgets = 0;
    {
        auto w = StartMainWindow(&shown);
        widgets = static_cast<int>(w->findChildren<QWidget*>().size());
    }
    FreeDeferred();
    if (!shown) state.SkipWithError("the main window was not shown and activated");

    PairedTimes times;
    PairedTimes cpu;
    for (auto _ : state) {
        const Stopwatch watch;
        const double cpuStart = CpuSeconds();
        auto w = StartMainWindow(&shown);
        const double figure = watch.Seconds();
        cpu.AddFigure(CpuSeconds() - cpuStart);
        w.reset();
        FreeDeferred();

        const Stopwatch base;
        const double cpuBase = CpuSeconds();
        bool bareShown = false;
        auto bare = StartBareWindow(widgets, &bareShown);
        const double baseline = base.Seconds();
        cpu.AddBaseline(CpuSeconds() - cpuBase);
        bare.reset();
        FreeDeferred();
        if (!shown || !bareShown) {
            state.SkipWithError("a window was not shown and activated");
            break;
        }
        times.AddFigure(figure);
        times.AddBaseline(baseline);
        state.SetIterationTime(figure);
    }
    times.Report(state);
    state.counters["cpu_ratio"] = cpu.Baseline() > 0 ? cpu.Figure() / cpu.Baseline() : 0.0;
    state.counters["widgets"] = widgets;
    PollTimer::SetDrivenByCaller(false);
    SetProgramFolder(QString());
}

} // namespace

BENCHMARK(BM_StartupToShownWindow)
    ->ArgName("lang_sections")->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(10));
BENCHMARK(BM_StartupToShownWindow)
    ->ArgName("lang_sections")->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(3));
