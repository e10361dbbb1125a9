#include "inifile.h"

#include <QFile>
#include <QSaveFile>

// Blanks are spaces, tabs and every other control character.
QString IniFile::Strip(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s[b].unicode() <= 0x20) ++b;
    while (e > b && s[e - 1].unicode() <= 0x20) --e;
    return s.mid(b, e - b).toString();
}

IniFile IniFile::Load(const QString& path, Names names, bool* ok)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok) *ok = false;
        return IniFile(names);
    }
    if (ok) *ok = true;
    return FromBytes(f.readAll(), names);
}

IniFile IniFile::FromBytes(const QByteArray& utf8, Names names)
{
    IniFile ini(names);
    QByteArray bytes = utf8;
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    const QString text = QString::fromUtf8(bytes);

    Section* current = nullptr;
    qsizetype pos = 0;
    while (pos <= text.size()) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0) end = text.size();
        const QString line = Strip(QStringView(text).mid(pos, end - pos));
        pos = end + 1;

        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = Strip(QStringView(line).mid(1, line.size() - 2));
            current = ini.FindSection(name);
            if (!current) current = &ini.AddSection(name);
            continue;
        }
        if (!current) continue;

        Entry entry;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            entry.key = line;
        } else {
            entry.key = Strip(QStringView(line).left(eq));
            entry.value = Strip(QStringView(line).mid(eq + 1));
            entry.hasValue = true;
        }
        // Of two equal keys the last one read counts.
        ini.SetEntry(*current, entry);
    }
    return ini;
}

QString IniFile::Fold(const QString& name) const
{
    return m_names == Names::IgnoreCase ? name.toCaseFolded() : name;
}

const IniFile::Section* IniFile::FindSection(const QString& name) const
{
    const auto it = m_sectionIndex.constFind(Fold(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[*it];
}

IniFile::Section* IniFile::FindSection(const QString& name)
{
    return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(name));
}

IniFile::Section& IniFile::AddSection(const QString& name)
{
    m_sectionIndex.insert(Fold(name), m_sections.size());
    m_sections.push_back(Section{name, {}, {}});
    return m_sections.back();
}

const IniFile::Entry* IniFile::FindEntry(const Section& s, const QString& key) const
{
    const auto it = s.index.constFind(Fold(key));
    return it == s.index.constEnd() ? nullptr : &s.entries[*it];
}

void IniFile::SetEntry(Section& s, const Entry& entry)
{
    const QString folded = Fold(entry.key);
    const auto it = s.index.constFind(folded);
    if (it != s.index.constEnd()) {
        Entry& e = s.entries[*it];
        e.value = entry.value;
        e.hasValue = entry.hasValue;
        return;
    }
    s.index.insert(folded, s.entries.size());
    s.entries.push_back(entry);
}

bool IniFile::Lookup(const QString& section, const QString& key, QString* value) const
{
    const Section* s = FindSection(section);
    if (!s) return false;
    const Entry* e = FindEntry(*s, key);
    if (!e || !e->hasValue) return false;
    if (value) *value = e->value;
    return true;
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    QString v;
    return Lookup(section, key, &v) ? v : def;
}

bool IniFile::ParseInteger(const QString& text, int* value)
{
    QStringView t(text);
    bool negative = false;
    if (!t.isEmpty() && (t[0] == u'-' || t[0] == u'+')) {
        negative = t[0] == u'-';
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(u'$')) {
        base = 16;
        t = t.mid(1);
    } else if (t.size() >= 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X')) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty()) return false;
    for (QChar c : t) {
        const bool digit = c.isDigit() && c.unicode() < 128;
        const bool hex = base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
        if (!digit && !hex) return false;
    }
    bool ok = false;
    qint64 v = 0;
    if (base == 16) {
        // Hex texts are 32-bit patterns: $FFFFFFFF reads as -1.
        if (t.size() > 8) return false;
        v = static_cast<int32_t>(t.toUInt(&ok, 16));
    } else {
        v = t.toLongLong(&ok, 10);
    }
    if (!ok) return false;
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    if (value) *value = static_cast<int>(v);
    return true;
}

int IniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    QString v;
    int n = 0;
    if (Lookup(section, key, &v) && ParseInteger(v, &n)) return n;
    return def;
}

bool IniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

QStringList IniFile::Sections() const
{
    QStringList names;
    for (const Section& s : m_sections) names << s.name;
    return names;
}

QStringList IniFile::Keys(const QString& section) const
{
    QStringList keys;
    if (const Section* s = FindSection(section))
        for (const Entry& e : s->entries) keys << e.key;
    return keys;
}

bool IniFile::SectionExists(const QString& section) const
{
    return FindSection(section) != nullptr;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    Section* s = FindSection(section);
    if (!s) s = &AddSection(section);
    SetEntry(*s, Entry{key, value, true});
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

QByteArray IniFile::ToBytes() const
{
    QString out;
    for (const Section& s : m_sections) {
        out += QStringLiteral("[") + s.name + QStringLiteral("]\r\n");
        for (const Entry& e : s.entries)
            out += (e.hasValue ? e.key + QStringLiteral("=") + e.value : e.key) + QStringLiteral("\r\n");
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

bool IniFile::SaveToFile(const QString& path, QString* error) const
{
    QSaveFile f(path);
    const bool saved = f.open(QIODevice::WriteOnly) && f.write(ToBytes()) >= 0 && f.commit();
    if (!saved && error) *error = f.errorString();
    return saved;
}

bool IniFile::EraseSection(const QString& section)
{
    const auto it = m_sectionIndex.constFind(Fold(section));
    if (it == m_sectionIndex.constEnd()) return false;
    m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(*it));
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i) m_sectionIndex.insert(Fold(m_sections[i].name), i);
    return true;
}
