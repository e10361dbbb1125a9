#pragma once
// Shared pieces of the benchmark programs: a figure and its baseline timed in
// turn within each iteration, scratch folders and the shipped side files.
//
// Every benchmark reports its figure as the benchmark time (manual time) and
// adds the counters figure_ms, baseline_ms and ratio = figure / baseline.
// Both are measured in the same iteration, one after the other, so a busy
// machine slows both and the ratio holds where the absolute times do not.

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

class Stopwatch {
public:
    Stopwatch() : m_start(std::chrono::steady_clock::now()) {}
    double Seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

class PairedTimes {
public:
    void AddFigure(double seconds) { m_figure += seconds; }
    void AddBaseline(double seconds) { m_baseline += seconds; }
    double Figure() const { return m_figure; }
    double Baseline() const { return m_baseline; }
    // Per-iteration averages in milliseconds and the ratio of the totals.
    void Report(benchmark::State& state) const;

private:
    double m_figure = 0;
    double m_baseline = 0;
};

// The iteration count of a benchmark: `normal`, or 1 when the environment
// variable ESCDESK_BENCH_ONCE is set (./dev.sh bench-check runs every
// benchmark once to see that it still works).
int BenchIterations(int normal);

// A per-iteration average in milliseconds, as a counter.
benchmark::Counter MillisecondsPerIteration(double totalSeconds);

// A folder that is removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    QString Path() const { return m_dir.path(); }
    QString File(const QString& name) const { return m_dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
};

// The resources folder of the source tree (lang.ini, the sample database, help/, images/).
QString ShippedResources();
// Copies every shipped side file into `folder`, sub-folders included.
void CopyShippedSideFiles(const QString& folder);

// The time the calling thread has spent waiting on a run queue for a
// processor (from /proc/thread-self/schedstat), in milliseconds: time in
// which a busy machine, not the program, kept it from running. 0 where the
// kernel does not tell.
class RunQueueWait {
public:
    RunQueueWait();
    ~RunQueueWait();
    RunQueueWait(const RunQueueWait&) = delete;
    RunQueueWait& operator=(const RunQueueWait&) = delete;
    double Ms() const;

private:
    int m_fd = -1;
};

// The longest time the event loop of the calling (GUI) thread goes without
// serving an event: a timer that is always due fires on every pass of the
// loop, and on every pump of messages inside the program's waits. A stall
// counts the thread's own time: what it spent waiting on the run queue
// meanwhile is taken off, so a loaded machine neither hides nor invents one.
class EventLoopStalls {
public:
    EventLoopStalls();
    void Start();
    // The longest stall since Start, in milliseconds.
    double StopMs();

private:
    void Beat();
    QTimer m_beat;
    RunQueueWait m_runQueue;
    std::chrono::steady_clock::time_point m_last;
    double m_lastQueuedMs = 0;
    double m_longestMs = 0;
};

// The same figure for a bare window whose loop runs for `ms`.
double BareWindowStallMs(int ms);
