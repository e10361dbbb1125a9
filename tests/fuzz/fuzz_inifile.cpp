// The INI reader over any bytes (lang.ini, the side files), with what the
// program reads from lang.ini at start: sections, keys, integers, titles,
// the offline model menu and the definition section choice. Every entry and
// the rewritten text are held against the reading rules written out plainly.

#include "fuzzsupport.h"

#include "params/definition.h"
#include "shell/inifile.h"
#include "shell/titles.h"

#include <QList>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

namespace {

// The reading rules of the side files, one line at a time, without any of
// the reader's shortcuts.
struct PlainIni {
    struct Section {
        QString name;
        QList<std::pair<QString, std::optional<QString>>> entries;
    };
    QList<Section> sections;
    bool ignoreCase = true;

    QString Fold(const QString& s) const { return ignoreCase ? s.toCaseFolded() : s; }
    Section* Find(const QString& name)
    {
        for (Section& s : sections)
            if (Fold(s.name) == Fold(name)) return &s;
        return nullptr;
    }
    static PlainIni Read(QByteArray bytes, bool ignoreCase)
    {
        PlainIni ini;
        ini.ignoreCase = ignoreCase;
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        Section* current = nullptr;
        for (const QString& raw : QString::fromUtf8(bytes).split(u'\n')) {
            const QString line = IniFile::Strip(raw);
            if (line.isEmpty() || line.startsWith(u';')) continue;
            if (line.size() >= 2 && line.startsWith(u'[') && line.endsWith(u']')) {
                const QString name = IniFile::Strip(QStringView(line).mid(1, line.size() - 2));
                current = ini.Find(name);
                if (!current) {
                    ini.sections.append(Section{name, {}});
                    current = &ini.sections.last();
                }
                continue;
            }
            if (!current) continue;
            const qsizetype eq = line.indexOf(u'=');
            const QString key = eq < 0 ? line : IniFile::Strip(QStringView(line).left(eq));
            std::optional<QString> value;
            if (eq >= 0) value = IniFile::Strip(QStringView(line).mid(eq + 1));
            bool replaced = false;
            for (auto& [k, v] : current->entries)
                if (ini.Fold(k) == ini.Fold(key)) {
                    v = value;
                    replaced = true;
                    break;
                }
            if (!replaced) current->entries.append({key, value});
        }
        return ini;
    }
    QByteArray Text() const
    {
        QString out;
        for (const Section& s : sections) {
            out += u'[' + s.name + QStringLiteral("]\r\n");
            for (const auto& [k, v] : s.entries) out += (v ? k + u'=' + *v : k) + QStringLiteral("\r\n");
            out += QStringLiteral("\r\n");
        }
        return out.toUtf8();
    }
};

void ExpectSameAsPlainRules(const IniFile& ini, const QByteArray& bytes, bool ignoreCase)
{
    const PlainIni plain = PlainIni::Read(bytes, ignoreCase);
    QStringList names;
    for (const PlainIni::Section& s : plain.sections) names << s.name;
    if (ini.Sections() != names) std::abort();
    const QString missing = QStringLiteral("\x01missing");
    for (const PlainIni::Section& s : plain.sections) {
        QStringList keys;
        for (const auto& entry : s.entries) keys << entry.first;
        if (ini.Keys(s.name) != keys) std::abort();
    }
    for (const PlainIni::Section& s : plain.sections)
        for (const auto& [k, v] : s.entries) {
            // Asked in other letters where the letters fold plainly.
            const bool ascii = std::all_of(k.begin(), k.end(), [](QChar c) { return c.unicode() < 0x80; });
            const QString asked = ignoreCase && ascii ? k.toUpper() : k;
            if (ini.ReadString(s.name, asked, missing) != v.value_or(missing)) std::abort();
        }
    if (ini.ToBytes() != plain.Text()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSetUp();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const IniFile::Names names : {IniFile::Names::IgnoreCase, IniFile::Names::ExactCase}) {
        IniFile ini = IniFile::FromBytes(bytes, names);
        // Big inputs would make the plain reader's linear search the whole run.
        if (bytes.size() <= 4096) ExpectSameAsPlainRules(ini, bytes, names == IniFile::Names::IgnoreCase);
        const QStringList sections = ini.Sections();
        for (const QString& section : sections) {
            ini.ReadInteger(section, QStringLiteral("item"), 0);
            ini.ReadBool(section, QStringLiteral("demo"), false);
            ini.ReadString(section, QStringLiteral("name"), section);
        }
        BuildOfflineModelList(ini, sections);
        WindowTitle(names == IniFile::Names::IgnoreCase, ini, QStringLiteral("1.0"), QStringLiteral("20240101"));
        CalculatorStartValues(ini);
        if (!sections.isEmpty()) {
            const QByteArray first = sections.first().toUtf8();
            ChooseDefinitionSections(ini, first, first + "_HW", first + "_V1");
        }
        // Written back and read again, as a saved side file is.
        ini.WriteString(QStringLiteral("common"), QStringLiteral("key"), QString::fromUtf8(bytes.left(32)));
        IniFile::FromBytes(ini.ToBytes(), names);
    }
    return 0;
}
