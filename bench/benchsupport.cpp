#include "benchsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

void PairedTimes::Report(benchmark::State& state) const
{
    state.counters["figure_ms"] = MillisecondsPerIteration(m_figure);
    state.counters["baseline_ms"] = MillisecondsPerIteration(m_baseline);
    state.counters["ratio"] = m_baseline > 0 ? m_figure / m_baseline : 0.0;
}

benchmark::Counter MillisecondsPerIteration(double totalSeconds)
{
    return benchmark::Counter(totalSeconds * 1000.0, benchmark::Counter::kAvgIterations);
}

ScratchFolder::ScratchFolder() : m_dir(QDir::temp().filePath(QStringLiteral("escdesk-bench-XXXXXX"))) {}

QString ScratchFolder::Write(const QString& name, const QByteArray& bytes) const
{
    const QString path = m_dir.filePath(name);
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
        if (relative == QStringLiteral("CMakeLists.txt")) continue;
        const QString to = QDir(folder).filePath(relative);
        QDir().mkpath(QFileInfo(to).absolutePath());
        QFile::remove(to);
        QFile::copy(from, to);
    }
}

int BenchIterations(int normal)
{
    return qEnvironmentVariableIsSet("ESCDESK_BENCH_ONCE") ? 1 : normal;
}
