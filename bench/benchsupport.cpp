/*
 * Timing and measuring helpers shared by the benchmarks. PairedTimes collects a figure and its
 * baseline as running totals and turns them into per-iteration counters. ScratchFolder and
 * CopyShippedSideFiles set up a throw-away program folder. RunQueueWait reads the thread's
 * scheduler statistics, and EventLoopStalls uses them to take run-queue waits off the longest gap
 * between passes of the event loop. BareWindowStallMs gives the same gap for an empty window as a
 * point of comparison.
 */
#include "benchsupport.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QWindow>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

void PairedTimes::Report(benchmark::State& state) const
{
    // Totals are in seconds; the kAvgIterations counter divides by the iteration count, so 0.5 s
    // over 20 iterations reports 25 ms.
    state.counters["figure_ms"] = MillisecondsPerIteration(m_figure);
    state.counters["baseline_ms"] = MillisecondsPerIteration(m_baseline);
    // A zero baseline total gives a ratio of 0 rather than a division by zero.
    state.counters["ratio"] = m_baseline > 0 ? m_figure / m_baseline : 0.0;
}

benchmark::Counter MillisecondsPerIteration(double totalSeconds)
{
    return benchmark::Counter(totalSeconds * 1000.0, benchmark::Counter::kAvgIterations);
}

// QTemporaryDir replaces the XXXXXX with a unique suffix.
ScratchFolder::ScratchFolder() : m_dir(QDir::temp().filePath(QStringLiteral("escdesk-bench-XXXXXX"))) {}

QString ScratchFolder::Write(const QString& name, const QByteArray& bytes) const
{
    const QString path = m_dir.filePath(name);
    // Creates any sub-folders named in `name` first. If the open fails nothing is written, but the
    // path is still returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
    return path;
}

QString ShippedResources() { return QStringLiteral(ESCDESK_RESOURCES); }

void CopyShippedSideFiles(const QString& folder)
{
    const QDir source(ShippedResources());
    QDirIterator it(source.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString relative = source.relativeFilePath(from);
        // Only the top-level CMakeLists.txt is skipped; a file of that name in a sub-folder is
        // copied.
        if (relative == QStringLiteral("CMakeLists.txt")) continue;
        const QString to = QDir(folder).filePath(relative);
        QDir().mkpath(QFileInfo(to).absolutePath());
        // QFile::copy does not overwrite, so an existing target is removed first.
        QFile::remove(to);
        QFile::copy(from, to);
    }
}

int BenchIterations(int normal)
{
    return qEnvironmentVariableIsSet("ESCDESK_BENCH_ONCE") ? 1 : normal;
}

// On failure m_fd stays negative and Ms reports 0.
RunQueueWait::RunQueueWait() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) {}

RunQueueWait::~RunQueueWait()
{
    if (m_fd >= 0) ::close(m_fd);
}

double RunQueueWait::Ms() const
{
    if (m_fd < 0) return 0;
    // "<ns on a processor> <ns waiting on a run queue> <time slices>"; each
    // read from the start gives the figures of now.
    char text[128];
    // pread at offset 0 rereads the file from its start on every call, without moving a file
    // position. One byte is kept back for the terminator.
    const ssize_t n = ::pread(m_fd, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    text[n] = '\0';
    unsigned long long running = 0;
    unsigned long long waiting = 0;
    if (std::sscanf(text, "%llu %llu", &running, &waiting) != 2) return 0;
    // The second field is in nanoseconds: 12,500,000 ns gives 12.5 ms.
    return static_cast<double>(waiting) / 1e6;
}

EventLoopStalls::EventLoopStalls()
{
    // An interval of 0 makes the timer due on every pass of the loop, so each Beat marks one
    // served pass.
    m_beat.setInterval(0);
    QObject::connect(&m_beat, &QTimer::timeout, [this] { Beat(); });
}

void EventLoopStalls::Start()
{
    m_longestMs = 0;
    m_last = std::chrono::steady_clock::now();
    // The baseline of run-queue time, so only the waiting done after Start is subtracted.
    m_lastQueuedMs = m_runQueue.Ms();
    m_beat.start();
}

double EventLoopStalls::StopMs()
{
    // A final Beat counts the gap from the last pass up to the stop.
    Beat();
    m_beat.stop();
    return m_longestMs;
}

void EventLoopStalls::Beat()
{
    const auto now = std::chrono::steady_clock::now();
    const double queued = m_runQueue.Ms();
    const double wallMs = std::chrono::duration<double, std::milli>(now - m_last).count();
    // Wall gap minus run-queue growth over the same gap: 30 ms between beats with 20 ms spent
    // queued counts as a 10 ms stall.
    m_longestMs = std::max(m_longestMs, wallMs - (queued - m_lastQueuedMs));
    m_last = now;
    m_lastQueuedMs = queued;
}

double BareWindowStallMs(int ms)
{
    QMainWindow bare;
    bare.resize(800, 600);
    bare.show();
    const Stopwatch watch;
    // Waits at most five seconds for exposure; past that the measurement runs anyway.
    while (!(bare.windowHandle() && bare.windowHandle()->isExposed()) && watch.Seconds() < 5)
        QApplication::processEvents();
    EventLoopStalls stalls;
    QEventLoop loop;
    // The single shot ends the loop after `ms`, so the stalls cover exactly that run of the loop.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    stalls.Start();
    loop.exec();
    return stalls.StopMs();
}
