// Loading lang.ini, and loading one device definition from it, each against
// the least that work takes done the plainest way in the same run.
//
// LangIniLoad: the reader against the least any reader of the file does:
// read its bytes, decode them from UTF-8 and split the text into lines.
//
// DefinitionLoad: choosing the section for the device texts and filling the
// definition records from the file the reader holds, against the same choice
// and the same records filled straight from the text of that section (see
// ReadDefinitionDirectly). Neither side reads the file: both start from its
// decoded text and the index of its sections, as the program does.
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
#include <QHash>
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

// The baseline of the file load: the same file read, decoded and split into
// lines (views of the decoded text, as the reader keeps), nothing more
// parsed. False when the file was not read whole.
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

// ---- the definition read straight from its section's text ------------------------

// The file as both sides of the definition benchmark start from it: decoded,
// with the text of each section under its name in lower case (the reader
// likewise finds a section by its name in one lookup). Built before timing.
struct SectionIndex {
    QString text;
    QHash<QString, QStringView> sections;
};

QStringView Stripped(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.sliced(b, e - b);
}

SectionIndex IndexSections(const QByteArray& utf8)
{
    SectionIndex index;
    index.text = QString::fromUtf8(utf8);
    const QStringView text(index.text);
    QString name;
    qsizetype bodyStart = 0;
    auto close = [&](qsizetype end) {
        if (!name.isEmpty() && !index.sections.contains(name)) index.sections.insert(name, text.sliced(bodyStart, end - bodyStart));
    };
    for (qsizetype pos = 0; pos < text.size();) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0) end = text.size();
        const QStringView line = Stripped(text.sliced(pos, end - pos));
        if (line.size() >= 2 && line.front() == u'[' && line.back() == u']') {
            close(pos);
            name = Stripped(line.sliced(1, line.size() - 2)).toString().toLower();
            bodyStart = end;
        }
        pos = end + 1;
    }
    close(text.size());
    return index;
}

// The text keys of one page and of one item as the loader reads them: the
// field each fills and its default, where "#" stands for the page or item
// number.
template <class Record>
struct TextKey {
    const char* suffix;
    QString Record::*field;
    const char16_t* fallback;
};

const TextKey<TAB> kTabKeys[] = {
    {"cname", &TAB::cname, u"标签 #"}, {"cdetail", &TAB::cdetail, u"说明 #"}, {"ename", &TAB::ename, u"Tab #"},
    {"edetail", &TAB::edetail, u"Detail #"}, {"icon", &TAB::icon, u""}, {"group", &TAB::group, u""},
};

const TextKey<ITEM> kItemKeys[] = {
    {"chelp", &ITEM::chelp, u"帮助 #"}, {"cname", &ITEM::cname, u"项目 #"}, {"cvalue", &ITEM::cvalue, u""},
    {"ehelp", &ITEM::ehelp, u"Help #"}, {"ename", &ITEM::ename, u"Item #"}, {"evalue", &ITEM::evalue, u""},
    {"min", &ITEM::min, u"0"}, {"max", &ITEM::max, u"0"}, {"link", &ITEM::link, u""},
    {"locklink", &ITEM::locklink, u""}, {"minlink", &ITEM::minlink, u""}, {"maxlink", &ITEM::maxlink, u""},
    {"cunit", &ITEM::cunit, u""}, {"eunit", &ITEM::eunit, u""}, {"cunit1", &ITEM::cunit1, u""},
    {"eunit1", &ITEM::eunit1, u""}, {"cunit2", &ITEM::cunit2, u""}, {"eunit2", &ITEM::eunit2, u""},
    {"mincustom", &ITEM::mincustom, u"0"}, {"maxcustom", &ITEM::maxcustom, u"0"},
};
// Read after the mode and the key-point limit.
const TextKey<ITEM> kItemDetailKeys[] = {{"cdetail", &ITEM::cdetail, u""}, {"edetail", &ITEM::edetail, u""}};

const char* const kIconKeys[] = {"abouticon", "firmwareicon", "dataicon", "calcicon"};

// The baseline of the definition load: the same work done the plainest way.
// The four candidate names are formed as the loader forms them and looked up
// in the index; the chosen section's text is split into lines, each line into
// its key (in lower case) and value, into a hash of the section; then every
// key the loader reads is looked up there with its default, into the same
// records (numbers in the reader's integer syntax, the first page listing
// every item when no page has a list). That is the reading the loader must
// do: the reader has split the lines already, which the baseline does anew,
// and the loader's check of each item's numbers against its control has no
// counterpart here. False when the definition was not found whole.
bool ReadDefinitionDirectly(const SectionIndex& index, const EscInfo& device, VERSION& def)
{
    auto exists = [&](const QByteArray& name) { return index.sections.contains(QString::fromLocal8Bit(name).toLower()); };
    auto longestPrefix = [&](const QByteArray& head, const QByteArray& tail) {
        for (qsizetype len = tail.size(); len >= 2; --len)
            if (exists(head + ' ' + tail.left(len))) return head + ' ' + tail.left(len);
        return QByteArray();
    };
    const QByteArray full = device.model + ' ' + device.hardware + ' ' + device.firmware;
    QByteArray chosen = exists(full) ? full : QByteArray();
    if (chosen.isEmpty()) chosen = longestPrefix(device.model + ' ' + device.hardware, device.firmware);
    if (chosen.isEmpty()) chosen = longestPrefix(device.model, device.hardware);
    if (chosen.isEmpty() && exists(device.model)) chosen = device.model;
    const QStringView body = index.sections.value(QString::fromLocal8Bit(chosen).toLower());

    QHash<QString, QStringView> keys;
    keys.reserve(1024);
    for (const QStringView raw : body.split(u'\n')) {
        const QStringView line = Stripped(raw);
        const qsizetype eq = line.indexOf(u'=');
        if (line.isEmpty() || line.front() == u';' || eq < 0) continue;
        const QString key = Stripped(line.first(eq)).toString().toLower();
        keys.insert(key, Stripped(line.sliced(eq + 1)));   // the last of two equal keys wins
    }
    auto text = [&](const QString& key, const QString& fallback) {
        const auto at = keys.constFind(key);
        return at == keys.constEnd() ? fallback : at->toString();
    };
    auto number = [&](const QString& key, int fallback) {
        int v = fallback;
        const auto at = keys.constFind(key);
        return at != keys.constEnd() && IniFile::ParseInteger(at->toString(), &v) ? v : fallback;
    };
    auto numbered = [](const char16_t* fallback, const QString& n) { return QString::fromUtf16(fallback).replace(u'#', n); };

    std::array<QString, 4> icons;
    for (size_t i = 0; i < icons.size(); ++i) icons[i] = text(QLatin1String(kIconKeys[i]), {});
    benchmark::DoNotOptimize(icons.data());
    def.tabCount = number(QStringLiteral("tab"), 0);
    def.itemCount = number(QStringLiteral("item"), 0);
    def.maxItems = number(QStringLiteral("max"), def.itemCount);
    def.addon = number(QStringLiteral("addon"), 0);
    def.maxValue = number(QStringLiteral("maxvalue"), 0);
    def.site.enabled = number(QStringLiteral("site_enabled"), 0) != 0;
    def.site.cvalue = text(QStringLiteral("site_cvalue"), {});
    def.site.evalue = text(QStringLiteral("site_evalue"), {});
    def.site.link = text(QStringLiteral("site_link"), {});
    def.site.chelp = text(QStringLiteral("site_chelp"), {});
    def.site.ehelp = text(QStringLiteral("site_ehelp"), {});
    if (def.tabCount > TabRecords || def.itemCount > ItemRecords) return false;

    int emptyGroups = 0;
    for (int j = 0; j < def.tabCount; ++j) {
        TAB& t = def.tabs[static_cast<size_t>(j)];
        const QString p = QStringLiteral("tab%1_").arg(j + 1);
        const QString n = QString::number(j + 1);
        for (const TextKey<TAB>& key : kTabKeys) t.*key.field = text(p + QLatin1String(key.suffix), numbered(key.fallback, n));
        if (t.group.isEmpty()) ++emptyGroups;
    }
    for (int k = 0; k < def.itemCount; ++k) {
        ITEM& it = def.items[static_cast<size_t>(k)];
        const QString p = QStringLiteral("item%1_").arg(k + 1);
        const QString n = QString::number(k + 1);
        for (const TextKey<ITEM>& key : kItemKeys) it.*key.field = text(p + QLatin1String(key.suffix), numbered(key.fallback, n));
        it.mode = number(p + QStringLiteral("mode"), 7);
        it.maxnode = number(p + QStringLiteral("maxnode"), it.mode == 8 || it.mode == 12 ? 16 : it.mode == 9 ? 64 : 0);
        for (const TextKey<ITEM>& key : kItemDetailKeys) it.*key.field = text(p + QLatin1String(key.suffix), {});
        if (emptyGroups == def.tabCount) {
            QString& group = def.tabs[0].group;
            if (!group.isEmpty()) group += QStringLiteral(", ");
            group += QString::number(k);
        }
    }
    return !body.isEmpty();
}

// Both sides are short enough for a page fault or a preemption to double
// them: each is timed five times, in turn with the other, and the median of
// each stands for it. Negative when a round failed.
struct MedianPair {
    double figure = -1;
    double baseline = -1;
};
template <class Figure, class Baseline>
MedianPair TimeInTurn(const Figure& figure, const Baseline& baseline)
{
    std::array<double, 5> figures{};
    std::array<double, 5> baselines{};
    for (size_t i = 0; i < figures.size(); ++i) {
        const Stopwatch watch;
        const bool ok = figure();
        figures[i] = watch.Seconds();
        const Stopwatch base;
        const bool read = baseline();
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
            [&] { return ReadDecodeSplit(f.path, f.bytes); });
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
    QFile file(f.path);
    const SectionIndex index = IndexSections(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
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
            [&] {
                VERSION def;
                const bool read = ReadDefinitionDirectly(index, device, def);
                benchmark::DoNotOptimize(&def);
                return read && def.tabCount == 6 && def.itemCount == 80;
            });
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
