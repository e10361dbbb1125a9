#pragma once
// The INI reader every side file goes through (lang.ini, config side files,
// version-control files). Lines are stripped, ";" starts a comment, names
// compare without regard to letter case unless the file asks for exact names,
// the last of two equal keys wins, integers are decimal or "0x"/"$" hex.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class IniFile {
public:
    enum class Names { IgnoreCase, ExactCase };

    IniFile() = default;
    explicit IniFile(Names names) : m_names(names) {}

    // A missing or unreadable file gives an empty object; `ok` tells which.
    static IniFile Load(const QString& path, Names names = Names::IgnoreCase, bool* ok = nullptr);
    static IniFile FromBytes(const QByteArray& utf8, Names names = Names::IgnoreCase);

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    int ReadInteger(const QString& section, const QString& key, int def) const;
    bool ReadBool(const QString& section, const QString& key, bool def) const;
    // The raw entry; false when the section or key is missing or the entry has no "=".
    bool Lookup(const QString& section, const QString& key, QString* value) const;

    QStringList Sections() const;   // file order, spelled as first seen
    // The keys of a section, in file order, spelled as first seen; empty when
    // there is no such section.
    QStringList Keys(const QString& section) const;
    bool SectionExists(const QString& section) const;

    void WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    // Removes a section with all its keys; false when there was none.
    bool EraseSection(const QString& section);
    // UTF-8 without byte-order mark, CR LF after every line; comments are not kept.
    QByteArray ToBytes() const;
    // Replaces the file only once the whole text is written; false (with the
    // reason in `error` when given) when it could not be.
    bool SaveToFile(const QString& path, QString* error = nullptr) const;

    // Blanks (every character up to U+0020) removed from both ends, as each
    // line, section name, key and value is read.
    static QString Strip(QStringView text);

    // Integer syntax of every INI read: optional sign, decimal, or hex after "0x" or "$".
    static bool ParseInteger(const QString& text, int* value);

private:
    // A piece of text: a range of the file's text as read, or (pos < 0) the
    // text m_owned[-pos - 1] written since. Ranges, not copies: a file of
    // many device sections is read without a string per key and value.
    struct Text {
        int32_t pos = 0;
        int32_t length = 0;
    };
    struct Entry {
        Text key;
        Text value;
        uint32_t hash = 0;      // of the key as compared
        uint32_t section = 0;   // position in m_sections
        bool hasValue = false;
    };
    struct Section {
        QString name;
        // Open addressing over the section's entries by key: position in
        // m_entries + 1, 0 free.
        std::vector<uint32_t> table;
        uint32_t count = 0;
    };
    QStringView View(const Text& t) const;
    Text Own(const QString& text);
    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    Section& AddSection(const QString& name);
    const Entry* FindEntry(const Section& s, const QString& key) const;
    // Position of the key's entry in m_entries, or -1.
    qsizetype FindEntryIndex(const Section& s, QStringView key, uint32_t hash) const;
    // Sets a key's entry, the last write winning; appends a new key.
    void SetEntry(Section& s, const Entry& entry);
    // Enters m_entries[entry] into its section's table.
    void Place(Section& s, size_t entry);
    // Grows the section's table, when needed, to hold `entries` keys at most half full.
    void Rehash(Section& s, size_t entries);
    // The form under which names are compared, and its hash.
    QString Fold(const QString& name) const;
    uint32_t KeyHash(QStringView key) const;
    bool SameName(QStringView a, QStringView b) const;

    Names m_names = Names::IgnoreCase;
    QString m_text;        // the file as read (UTF-16), never changed afterwards
    QStringList m_owned;   // keys and values written since
    std::vector<Entry> m_entries;   // every entry, in the order first read or written
    std::vector<Section> m_sections;
    QHash<QString, size_t> m_sectionIndex;   // folded name -> position in m_sections
};

using SharedIni = std::shared_ptr<const IniFile>;
