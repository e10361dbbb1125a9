// Loading lang.ini and one device definition from it, against the least any
// reader of the file does: read its bytes, decode them from UTF-8 and split
// the text into lines.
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
#include <QStringList>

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

// The baseline: the same file read, decoded and split into lines (views of
// the decoded text, as the reader keeps), nothing more parsed. False when the
// file was not read whole.
bool ReadDecodeSplit(const QString& path, qint64 expected)
{
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    const QString text = QString::fromUtf8(bytes);
    const QList<QStringView> lines = QStringView(text).split(u'\n');
    benchmark::DoNotOptimize(lines.constData());
    return bytes.size() == expected && lines.size() > 1;
}

// Both sides are short enough for a page fault or a preemption to double
// them: each is timed five times, in turn with the other, and the median of
// each stands for it. Negative when a round failed.
struct MedianPair {
    double figure = -1;
    double baseline = -1;
};
template <class Figure>
MedianPair TimeInTurn(const Figure& figure, const QString& path, qint64 expected)
{
    std::array<double, 5> figures{};
    std::array<double, 5> baselines{};
    for (size_t i = 0; i < figures.size(); ++i) {
        const Stopwatch watch;
        const bool ok = figure();
        figures[i] = watch.Seconds();
        const Stopwatch base;
        const bool read = ReadDecodeSplit(path, expected);
        baselines[i] = base.Seconds();
        if (!ok || !read) return {};
    }
    std::sort(figures.begin(), figures.end());
    std::sort(baselines.begin(), baselines.end());
    return {figures[figures.size() / 2], baselines[baselines.size() / 2]};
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
        const MedianPair t = TimeInTurn(
            [&] {
                const IniFile ini = IniFile::Load(f.path);
                benchmark::DoNotOptimize(&ini);
                return ini.Sections().size() == sections + 1;
            },
            f.path, f.bytes);
        if (t.figure < 0) {
            state.SkipWithError("lang.ini was not read whole");
            break;
        }
        times.AddFigure(t.figure);
        times.AddBaseline(t.baseline);
        state.SetIterationTime(t.figure);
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
        const MedianPair t = TimeInTurn(
            [&] {
                VERSION def;
                const DefinitionLoadResult r = LoadDeviceDefinition(ini, def, device, QString(), false);
                benchmark::DoNotOptimize(&def);
                return r.error.isEmpty() && def.tabCount == 6 && def.itemCount == 80;
            },
            f.path, f.bytes);
        if (t.figure < 0) {
            state.SkipWithError("the definition was not loaded");
            break;
        }
        times.AddFigure(t.figure);
        times.AddBaseline(t.baseline);
        state.SetIterationTime(t.figure);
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
