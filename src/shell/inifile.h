#pragma once
// The INI reader every side file goes through (lang.ini, config side files,
// version-control files). Lines are stripped, ";" starts a comment, names
// compare without regard to letter case unless the file asks for exact names,
// the last of two equal keys wins, integers are decimal or "0x"/"$" hex.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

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
    struct Entry {
        QString key;
        QString value;
        bool hasValue = false;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
        QHash<QString, size_t> index;   // folded key -> position in entries
    };
    const Section* FindSection(const QString& name) const;
    Section* FindSection(const QString& name);
    Section& AddSection(const QString& name);
    const Entry* FindEntry(const Section& s, const QString& key) const;
    // Sets a key's entry, the last write winning; appends a new key.
    void SetEntry(Section& s, const Entry& entry);
    // The form under which names are compared.
    QString Fold(const QString& name) const;

    Names m_names = Names::IgnoreCase;
    std::vector<Section> m_sections;
    QHash<QString, size_t> m_sectionIndex;   // folded name -> position in m_sections
};

using SharedIni = std::shared_ptr<const IniFile>;
