/*
 * Parses UTF-8 INI text into a single kept copy of the text plus 32-bit ranges into it, so keys
 * and values are views, not separate strings. Text written later lives in m_owned, addressed by
 * negative positions. Sections are found through a hash from folded name to position. Entries are
 * found through a per-section open-addressing table of positions into one shared entry vector, and
 * that vector's order gives the file order that Keys and ToBytes use. KeyHash and SameName must
 * agree: names that SameName calls equal must hash alike, or a probe would miss the entry.
 * EraseSection renumbers sections and rebuilds every table.
 */
#include "inifile.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cstring>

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
        // The empty object still keeps the chosen name rule, so later writes compare names the
        // same way.
        if (ok) *ok = false;
        return IniFile(names);
    }
    if (ok) *ok = true;
    return FromBytes(f.readAll(), names);
}

namespace {

constexpr uint64_t HashStart = 0xcbf29ce484222325ULL;
constexpr uint64_t HashPrime = 0x100000001b3ULL;
// The table takes the low bits, which the steps mix poorly.
inline uint32_t HashEnd(uint64_t h)
{
    // The shifts by 33 fold the high half, where the multiplications mix best, into the 32 bits
    // that are kept.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

inline char16_t AsciiLower(char16_t u) { return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + 32) : u; }

// Four UTF-16 units at a time, each in its 16 bits of one word; ASCII capitals
// lowered when `lower`. Same words, same hash, however the units were lowered.
inline uint64_t Pack(const char16_t* u, qsizetype n, bool lower)
{
    uint64_t w = 0;
    // Unit i goes to bits 16*i and up, so "Ab" lowered packs to 0x00620061, matching the lanes a
    // full word read of "ab" would hold.
    for (qsizetype i = 0; i < n; ++i) w |= static_cast<uint64_t>(lower ? AsciiLower(u[i]) : u[i]) << (16 * i);
    return w;
}

constexpr uint64_t Lanes(uint64_t v) { return v * 0x0001000100010001ULL; }

// Four units known to be below 0x80 lowered together: a lane gains 0x20 when
// it lies within 'A'..'Z'. No lane carries into the next.
inline uint64_t LowerAsciiWord(uint64_t w)
{
    // Example lane 'A' (0x41): fromA = 0x80 and pastZ = 0x66, so bit 0x80 is set only in fromA and
    // shifts down to 0x20, giving 'a'. For '[' (0x5B), pastZ reaches 0x80 too and the bit cancels.
    // Lanes hold at most 0x7F + 0x3F, which stays inside 16 bits.
    const uint64_t fromA = w + Lanes(0x80 - u'A');
    const uint64_t pastZ = w + Lanes(0x80 - u'Z' - 1);
    return w | (((fromA & ~pastZ) & Lanes(0x80)) >> 2);
}

// False when a unit of the key is not ASCII and `lower` was asked for.
inline bool HashUnits(QStringView key, bool lower, uint64_t& h)
{
    const auto* u = reinterpret_cast<const char16_t*>(key.utf16());
    const qsizetype n = key.size();
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        uint64_t w = 0;
        // memcpy reads four units as one word without an unaligned pointer access.
        std::memcpy(&w, u + i, sizeof w);
        if (lower) {
            // A lane at or above 0x80 marks a non-ASCII unit; returning false lets KeyHash fall
            // back to full case folding.
            if (w & Lanes(0xFF80)) return false;
            w = LowerAsciiWord(w);
        }
        h = (h ^ w) * HashPrime;
    }
    if (i < n) {
        for (qsizetype k = i; k < n; ++k)
            if (lower && u[k] >= 0x80) return false;
        h = (h ^ Pack(u + i, n - i, lower)) * HashPrime;
    }
    // The length is mixed in because Pack pads short tails with zero lanes; without it, a key and
    // the same key with trailing U+0000 units would hash alike.
    h = (h ^ static_cast<uint64_t>(n)) * HashPrime;
    return true;
}

inline bool IsAscii(QStringView s)
{
    for (const QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Blank-stripped bounds of text[b, e).
inline void StripBounds(QStringView text, qsizetype& b, qsizetype& e)
{
    while (b < e && text[b].unicode() <= 0x20) ++b;
    while (e > b && text[e - 1].unicode() <= 0x20) --e;
}

} // namespace

IniFile IniFile::FromBytes(const QByteArray& utf8, Names names)
{
    IniFile ini(names);
    QByteArrayView bytes(utf8);
    // The byte-order mark is dropped so that a section header on the first line still starts with
    // '['.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes = bytes.sliced(3);
    ini.m_text = QString::fromUtf8(bytes);
    // Ranges are 32-bit: text past 2^31 characters (a file of gigabytes) is not read.
    if (ini.m_text.size() > INT32_MAX) ini.m_text.truncate(INT32_MAX);
    const QStringView text(ini.m_text);

    Section* current = nullptr;
    const qsizetype size = text.size();
    qsizetype pos = 0;
    // The test is "<=" so a last line without a line break is read; a text ending in "\n" leaves
    // an empty tail, which is skipped.
    while (pos <= size) {
        qsizetype end = text.indexOf(u'\n', pos);
        if (end < 0) end = size;
        qsizetype b = pos;
        qsizetype e = end;
        pos = end + 1;
        // Stripping also removes the CR of CR LF line ends, since CR is below U+0020.
        StripBounds(text, b, e);

        if (b == e || text[b] == u';') continue;
        // "[ Common ]" opens section "Common". "[x" is not a header and is read as a key line of
        // the current section.
        if (e - b >= 2 && text[b] == u'[' && text[e - 1] == u']') {
            const QString name = Strip(text.sliced(b + 1, e - b - 2));
            // A repeated header reopens the earlier section, so its entries merge into it.
            current = ini.FindSection(name);
            if (!current) current = &ini.AddSection(name);
            continue;
        }
        // Lines before the first header belong to no section and are skipped.
        if (!current) continue;

        Entry entry;
        // Lines are short: a plain walk finds the "=" sooner than a search call.
        qsizetype eq = b;
        while (eq < e && text[eq] != u'=') ++eq;
        qsizetype ke = e;
        // The first "=" splits the line: "a==b" has key "a" and value "=b". A line without "="
        // becomes a key with hasValue false, which Lookup reports as missing and ToBytes writes
        // back bare.
        if (eq < e) {
            ke = eq;
            qsizetype vb = ke + 1;
            qsizetype ve = e;
            StripBounds(text, vb, ve);
            StripBounds(text, b, ke);
            // These positions fit in 32 bits because the text was truncated to INT32_MAX above.
            entry.value = Text{static_cast<int32_t>(vb), static_cast<int32_t>(ve - vb)};
            entry.hasValue = true;
        }
        entry.key = Text{static_cast<int32_t>(b), static_cast<int32_t>(ke - b)};
        entry.hash = ini.KeyHash(text.sliced(b, ke - b));
        // Of two equal keys the last one read counts.
        ini.SetEntry(*current, entry);
    }
    return ini;
}

QStringView IniFile::View(const Text& t) const
{
    // pos -1 maps to m_owned[0], -2 to m_owned[1], and so on; the length is not used for owned
    // text.
    if (t.pos < 0) return QStringView(m_owned[-(t.pos + 1)]);
    return QStringView(m_text).sliced(t.pos, t.length);
}

IniFile::Text IniFile::Own(const QString& text)
{
    m_owned.append(text);
    // The first owned text gets pos -1, because the list already holds it when its size is read.
    return Text{static_cast<int32_t>(-m_owned.size()), 0};
}

QString IniFile::Fold(const QString& name) const
{
    return m_names == Names::IgnoreCase ? name.toCaseFolded() : name;
}

uint32_t IniFile::KeyHash(QStringView key) const
{
    uint64_t h = HashStart;
    if (m_names == Names::ExactCase) {
        HashUnits(key, false, h);
        return HashEnd(h);
    }
    // The hash of the case-folded key; ASCII folds by itself.
    if (!HashUnits(key, true, h)) {
        h = HashStart;
        const QString folded = key.toString().toCaseFolded();
        if (!HashUnits(folded, true, h)) {
            h = HashStart;
            HashUnits(folded, false, h);
        }
    }
    return HashEnd(h);
}

bool IniFile::SameName(QStringView a, QStringView b) const
{
    if (m_names == Names::ExactCase) return a == b;
    // Pure ASCII pairs compare lowered, as HashUnits lowers them. Any other pair compares
    // case-folded, which KeyHash also hashes.
    if (IsAscii(a) && IsAscii(b)) {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (AsciiLower(a[i].unicode()) != AsciiLower(b[i].unicode())) return false;
        return true;
    }
    return a.toString().toCaseFolded() == b.toString().toCaseFolded();
}

const IniFile::Section* IniFile::FindSection(const QString& name) const
{
    const auto it = m_sectionIndex.constFind(Fold(name));
    return it == m_sectionIndex.constEnd() ? nullptr : &m_sections[*it];
}

IniFile::Section* IniFile::FindSection(const QString& name)
{
    // Shares one lookup for both constness forms; the object itself is not const, so dropping
    // const is allowed.
    return const_cast<Section*>(static_cast<const IniFile*>(this)->FindSection(name));
}

IniFile::Section& IniFile::AddSection(const QString& name)
{
    // The index records the position before push_back. No duplicate check is made here, and both
    // callers call FindSection first.
    m_sectionIndex.insert(Fold(name), m_sections.size());
    m_sections.push_back(Section{name, {}, 0});
    return m_sections.back();
}

qsizetype IniFile::FindEntryIndex(const Section& s, QStringView key, uint32_t hash) const
{
    if (s.table.empty()) return -1;
    const size_t mask = s.table.size() - 1;
    // The mask works because table sizes are powers of two. Rehash keeps every table at most half
    // full, so a free slot always ends the walk.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint32_t slot = s.table[i];
        if (slot == 0) return -1;
        const Entry& e = m_entries[slot - 1];
        // Comparing hashes first avoids most string comparisons on a collision.
        if (e.hash == hash && SameName(View(e.key), key)) return slot - 1;
    }
}

const IniFile::Entry* IniFile::FindEntry(const Section& s, const QString& key) const
{
    const qsizetype at = FindEntryIndex(s, key, KeyHash(key));
    return at < 0 ? nullptr : &m_entries[static_cast<size_t>(at)];
}

void IniFile::Rehash(Section& s, size_t entries)
{
    size_t size = 16;
    while (size < 2 * (entries + 1)) size *= 2;
    // Tables only grow; a smaller need keeps the current table.
    if (size <= s.table.size()) return;
    const std::vector<uint32_t> old = std::move(s.table);
    s.table.assign(size, 0);
    const size_t mask = size - 1;
    for (const uint32_t slot : old) {
        if (slot == 0) continue;
        size_t i = m_entries[slot - 1].hash & mask;
        while (s.table[i] != 0) i = (i + 1) & mask;
        s.table[i] = slot;
    }
}

void IniFile::SetEntry(Section& s, const Entry& entry)
{
    // Room for one more first, so that one walk over the probe sequence
    // finds either the key or the free slot it goes to.
    Rehash(s, static_cast<size_t>(s.count) + 1);
    const QStringView key = View(entry.key);
    const size_t mask = s.table.size() - 1;
    for (size_t i = entry.hash & mask;; i = (i + 1) & mask) {
        const uint32_t slot = s.table[i];
        if (slot == 0) {
            m_entries.push_back(entry);
            // The section's position is taken from its address inside m_sections.
            m_entries.back().section = static_cast<uint32_t>(&s - m_sections.data());
            ++s.count;
            // The slot holds the new entry's index + 1, since 0 marks a free slot.
            s.table[i] = static_cast<uint32_t>(m_entries.size());
            return;
        }
        Entry& e = m_entries[slot - 1];
        if (e.hash == entry.hash && SameName(View(e.key), key)) {
            // Only the value changes; the key keeps its first spelling and its place in m_entries,
            // so Keys and ToBytes list it where it first appeared.
            e.value = entry.value;
            e.hasValue = entry.hasValue;
            return;
        }
    }
}

void IniFile::Place(Section& s, size_t entry)
{
    // EraseSection has cleared the tables and counts, so raising the count first makes Rehash
    // build a fresh table big enough for this entry.
    ++s.count;
    Rehash(s, s.count);
    const size_t mask = s.table.size() - 1;
    size_t i = m_entries[entry].hash & mask;
    while (s.table[i] != 0) i = (i + 1) & mask;
    s.table[i] = static_cast<uint32_t>(entry + 1);
}

bool IniFile::Lookup(const QString& section, const QString& key, QString* value) const
{
    const Section* s = FindSection(section);
    if (!s) return false;
    const Entry* e = FindEntry(*s, key);
    // An entry read without "=" counts as absent, so readers fall back to their defaults.
    if (!e || !e->hasValue) return false;
    if (value) *value = View(e->value).toString();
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
    // "", "+", "0x" and "$" all fail here, before any digit is read.
    if (t.isEmpty()) return false;
    for (QChar c : t) {
        // The < 128 test keeps only ASCII digits, since QChar::isDigit also accepts digits of
        // other scripts.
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
        // A decimal text beyond 64 bits makes toLongLong fail, and the parse returns false.
        v = t.toLongLong(&ok, 10);
    }
    if (!ok) return false;
    // The sign is applied before the range check: "-2147483648" is accepted, while "-$80000000"
    // becomes +2147483648 and is rejected.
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
    // Any nonzero integer is true. A text that is no integer, such as "true", gives the default.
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
    const Section* s = FindSection(section);
    if (!s) return keys;
    // The section's position matches Entry::section; every entry is scanned, so keys come out in
    // m_entries order.
    const auto at = static_cast<uint32_t>(s - m_sections.data());
    for (const Entry& e : m_entries)
        if (e.section == at) keys << View(e.key).toString();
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
    Entry entry;
    // Key and value are copied into m_owned even when the key exists already; SetEntry then keeps
    // the old key spelling.
    entry.key = Own(key);
    entry.value = Own(value);
    entry.hash = KeyHash(key);
    entry.hasValue = true;
    SetEntry(*s, entry);
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

QByteArray IniFile::ToBytes() const
{
    std::vector<std::vector<const Entry*>> bySection(m_sections.size());
    // Entries are grouped by section in m_entries order, so each section's keys are written in
    // first-seen order.
    for (const Entry& e : m_entries) bySection[e.section].push_back(&e);
    QString out;
    for (size_t n = 0; n < m_sections.size(); ++n) {
        out += QStringLiteral("[") + m_sections[n].name + QStringLiteral("]\r\n");
        for (const Entry* e : bySection[n]) {
            out += View(e->key);
            if (e->hasValue) {
                out += u'=';
                out += View(e->value);
            }
            out += QStringLiteral("\r\n");
        }
        out += QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

bool IniFile::SaveToFile(const QString& path, QString* error) const
{
    QSaveFile f(path);
    // A failed open or write skips commit, and QSaveFile discards uncommitted output, so the old
    // file stays.
    const bool saved = f.open(QIODevice::WriteOnly) && f.write(ToBytes()) >= 0 && f.commit();
    if (!saved && error) *error = f.errorString();
    return saved;
}

bool IniFile::EraseSection(const QString& section)
{
    const auto it = m_sectionIndex.constFind(Fold(section));
    if (it == m_sectionIndex.constEnd()) return false;
    const auto gone = static_cast<uint32_t>(*it);
    // Erasing shifts every later section down by one position.
    m_sections.erase(m_sections.begin() + static_cast<std::ptrdiff_t>(gone));
    std::erase_if(m_entries, [gone](const Entry& e) { return e.section == gone; });
    // Example: with sections A, B and C at 0, 1 and 2, erasing B moves C's entries from section 2
    // to 1.
    for (Entry& e : m_entries)
        if (e.section > gone) --e.section;
    // The name index is rebuilt because the section positions it stores have moved.
    m_sectionIndex.clear();
    for (size_t i = 0; i < m_sections.size(); ++i) {
        m_sectionIndex.insert(Fold(m_sections[i].name), i);
        m_sections[i].table.clear();
        m_sections[i].count = 0;
    }
    // Entry positions moved: every table is made anew.
    for (size_t n = 0; n < m_entries.size(); ++n) Place(m_sections[m_entries[n].section], n);
    return true;
}
