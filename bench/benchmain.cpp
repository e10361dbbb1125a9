// One main for every benchmark program: a QApplication on the offscreen
// platform (unless a display platform is asked for), the working folder moved
// to a scratch folder so the program and debug logs land there, and the
// debugger-output mirror of the program log dropped, as the tests do: it
// would flood the report and its cost depends on the terminal. The offscreen
// platform's notice that it cannot raise a window is dropped too.
//
// Large buffers stay in the heap once freed: a benchmark that decodes the same
// megabytes each round would otherwise map them anew every time, and a page
// fault per page (slow and uneven on a virtual machine) would outweigh the
// work measured on both sides of a ratio.

#include "benchsupport.h"

#include "shell/logger.h"

#include <QApplication>
#include <QDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include <malloc.h>

namespace {

QtMessageHandler g_qtHandler = nullptr;

void FilterQtMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("does not support raise()"))) return;
    if (g_qtHandler)
        g_qtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    g_qtHandler = qInstallMessageHandler(FilterQtMessages);
    QApplication app(argc, argv);
    SetDebugOutputSink([](const QString&) {});

    const ScratchFolder work;
    const QString before = QDir::currentPath();
    QDir::setCurrent(work.Path());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QDir::setCurrent(before);
    return 0;
}
