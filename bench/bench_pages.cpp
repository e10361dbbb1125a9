// Building the parameter pages of a definition of 6 pages and 80 items, as
// the offline model choice does (load the named section, then build), against
// creating as many plain Qt widgets as the build creates.
//
// lang.ini holds the shipped common section, the definition and 15 other
// full-size device sections. Each build also frees the controls of the
// previous one, so each baseline round frees its previous widgets too.

#include "benchsupport.h"
#include "langgen.h"
#include "silentui.h"

#include "params/definition.h"
#include "shell/mainwindow.h"
#include "shell/programfolder.h"
#include "shell/widgets.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <memory>

namespace {

const QString kSection = QStringLiteral("BENCH_PAGES");

void FreeDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

int GeneratedWidgets(TfrmInterface& w)
{
    int n = 0;
    for (int page = 2; page <= 7; ++page)
        if (QWidget* layout = w.tabLayout[static_cast<size_t>(page)])
            n += 1 + static_cast<int>(layout->findChildren<QWidget*>().size());
    return n;
}

// The baseline round: a fresh parent with `count` plain widgets placed on
// it, the previous round's parent freed.
QWidget* PlainWidgets(QWidget* previous, int count)
{
    if (previous) previous->deleteLater();
    auto* parent = new QWidget;
    parent->resize(800, 600);
    for (int i = 0; i < count; ++i) {
        auto* child = new QWidget(parent);
        child->setGeometry(10 + (i % 3) * 200, 22 + 40 * (i / 3), 180, 24);
    }
    FreeDeferred();
    return parent;
}

void BM_BuildParameterPages(benchmark::State& state)
{
    SilentUi ui;
    ScratchFolder folder;
    CopyShippedSideFiles(folder.Path());
    DeviceSectionSpec target;
    target.name = kSection;
    QList<DeviceSectionSpec> sections = GenericSections(15);
    sections.insert(8, target);
    folder.Write(QStringLiteral("lang.ini"), LangIniWith(sections));
    SetProgramFolder(folder.Path());
    PollTimer::SetDrivenByCaller(true);
    {
        TfrmInterface window;
        window.FormActivate();

        // One build before timing: the first one also loads fonts and styles.
        window.LoadDeviceDefinition(kSection);
        window.BuildParameterPages();
        FreeDeferred();
        const int widgets = GeneratedWidgets(window);
        if (window.m_definition->tabCount != 6 || window.m_definition->itemCount != 80 || widgets < 80 * 2) {
            state.SkipWithError("the definition did not build its pages");
        }

        PairedTimes times;
        double loading = 0;
        QWidget* plain = nullptr;
        for (auto _ : state) {
            const Stopwatch watch;
            window.LoadDeviceDefinition(kSection);
            const double loaded = watch.Seconds();
            window.BuildParameterPages();
            FreeDeferred();
            const double figure = watch.Seconds();

            const Stopwatch base;
            plain = PlainWidgets(plain, widgets);
            const double baseline = base.Seconds();

            loading += loaded;
            times.AddFigure(figure);
            times.AddBaseline(baseline);
            state.SetIterationTime(figure);
        }
        delete plain;
        times.Report(state);
        state.counters["load_ms"] = MillisecondsPerIteration(loading);
        state.counters["build_ms"] = MillisecondsPerIteration(times.Figure() - loading);
        state.counters["widgets"] = widgets;
    }
    PollTimer::SetDrivenByCaller(false);
    SetProgramFolder(QString());
}

} // namespace

BENCHMARK(BM_BuildParameterPages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(20));
