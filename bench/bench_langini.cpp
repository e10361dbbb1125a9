// Loading lang.ini and one device definition from it, against reading the
// same bytes from disk.
//
// The file is the shipped common section followed by N generated device
// sections of 6 pages and 80 items each (the argument). The definition is
// chosen from device texts, as the connection set-up does, and is the last
// section of the file.

#include "benchsupport.h"
#include "langgen.h"

#include "params/definition.h"
#include "shell/inifile.h"

#include <QFile>

#include <algorithm>
#include <array>

namespace {

struct LangFile {
    ScratchFolder folder;
    QString path;
    qint64 bytes = 0;
};

LangFile WriteLangFile(int sections)
{
    LangFile f;
    const QByteArray text = LangIniWith(GenericSections(sections));
    f.bytes = text.size();
    f.path = f.folder.Write(QStringLiteral("lang.ini"), text);
    return f;
}

// The baseline: the same bytes read from disk, nothing parsed. The read is
// short enough for a page fault or a preemption to double it, so the median
// of five reads stands for it.
double ReadBytesSeconds(const QString& path, qint64 expected)
{
    std::array<double, 5> reads{};
    for (double& seconds : reads) {
        const Stopwatch watch;
        QFile file(path);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.data());
        seconds = watch.Seconds();
        if (bytes.size() != expected) return -1;
    }
    std::sort(reads.begin(), reads.end());
    return reads[reads.size() / 2];
}

void FileCounters(benchmark::State& state, const LangFile& f, int sections)
{
    state.counters["file_kB"] = static_cast<double>(f.bytes) / 1024.0;
    state.counters["sections"] = sections;
}

void BM_LangIniLoad(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    const LangFile f = WriteLangFile(sections);
    PairedTimes times;
    for (auto _ : state) {
        const Stopwatch watch;
        const IniFile ini = IniFile::Load(f.path);
        const double figure = watch.Seconds();
        benchmark::DoNotOptimize(&ini);
        const double baseline = ReadBytesSeconds(f.path, f.bytes);
        if (baseline < 0 || ini.Sections().size() != sections + 1) {
            state.SkipWithError("lang.ini was not read whole");
            break;
        }
        times.AddFigure(figure);
        times.AddBaseline(baseline);
        state.SetIterationTime(figure);
    }
    times.Report(state);
    FileCounters(state, f, sections);
}

void BM_DefinitionLoad(benchmark::State& state)
{
    const int sections = static_cast<int>(state.range(0));
    const LangFile f = WriteLangFile(sections);
    const IniFile ini = IniFile::Load(f.path);
    EscInfo device;
    device.model = GenericModel(sections - 1);
    device.hardware = GenericHardware(sections - 1);
    device.firmware = GenericFirmware(sections - 1);
    PairedTimes times;
    for (auto _ : state) {
        VERSION def;
        const Stopwatch watch;
        const DefinitionLoadResult r = LoadDeviceDefinition(ini, def, device, QString(), false);
        const double figure = watch.Seconds();
        benchmark::DoNotOptimize(&def);
        const double baseline = ReadBytesSeconds(f.path, f.bytes);
        if (baseline < 0 || !r.error.isEmpty() || def.tabCount != 6 || def.itemCount != 80) {
            state.SkipWithError("the definition was not loaded");
            break;
        }
        times.AddFigure(figure);
        times.AddBaseline(baseline);
        state.SetIterationTime(figure);
    }
    times.Report(state);
    FileCounters(state, f, sections);
}

} // namespace

BENCHMARK(BM_LangIniLoad)
    ->ArgName("sections")->Arg(8)->Arg(64)->Arg(256)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(5));
BENCHMARK(BM_DefinitionLoad)
    ->ArgName("sections")->Arg(8)->Arg(64)->Arg(256)
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(BenchIterations(10));
