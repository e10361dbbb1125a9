/*
 * Builds the SQLite device databases and the INI and XML side files that tests read.
 * WriteDeviceDatabase creates a fresh file through Writer and lays down the splash, controller and
 * software tables inside one transaction, keying each controller to its model's splash row and
 * each software row to its controller. VersionControlFixture only collects entries in call order
 * and renders them through IniFile in ToBytes, which Save writes out. Every file write goes
 * through SaveBytes.
 */
#include "devicedb_fixture.h"

#include "shell/inifile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <sqlite3.h>

namespace {

// Stores the text only when the caller passed a place for it, and always returns false so a
// failing step can return this call's result directly.
bool Fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

// A database being written, closed when the object goes.
class Writer {
public:
    Writer() = default;
    // Finalizes the last prepared statement before closing the connection it belongs to.
    ~Writer()
    {
        if (m_stmt) sqlite3_finalize(m_stmt);
        if (m_db) sqlite3_close_v2(m_db);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool Create(const QString& path)
    {
        // Removing any old file first makes the database start empty instead of adding tables to
        // an earlier one.
        QFile::remove(path);
        return sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                               nullptr) == SQLITE_OK;
    }
    // Runs one or more semicolon-separated statements with no row callback; sqlite3_exec stops at
    // the first one that fails.
    bool Exec(const char* sql) { return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    // Only one statement lives at a time: the previous one is finalized and the handle nulled, so
    // a failed prepare leaves nothing stale for the destructor.
    bool Prepare(const char* sql)
    {
        if (m_stmt) sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) == SQLITE_OK;
    }
    void BindInt(int index, qint64 value) { sqlite3_bind_int64(m_stmt, index, value); }
    void BindText(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since `utf8` is freed when this method
        // returns.
        sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT);
    }
    void BindBlob(int index, const QByteArray& bytes)
    {
        sqlite3_bind_blob(m_stmt, index, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    }
    // Steps once, expecting a statement that returns no rows, then resets it and clears its
    // bindings so the same prepared statement can be bound and run again, as the firmware loop
    // does.
    bool Run()
    {
        const bool ok = sqlite3_step(m_stmt) == SQLITE_DONE;
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        return ok;
    }
    QString Message() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("no database"); }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

// QSaveFile writes to a temporary file and replaces `path` only on a successful commit, so a
// failed write leaves any earlier file as it was.
bool SaveBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(bytes);
    return f.commit();
}

} // namespace

QList<FixtureFirmware> FixtureVersions(const QStringList& versions)
{
    QList<FixtureFirmware> rows;
    // Each image is "image " plus the version, e.g. "image 1.2" for version 1.2, enough to tell
    // the blobs apart.
    for (const QString& v : versions) rows.append({v, QByteArray("image ") + v.toUtf8()});
    return rows;
}

bool WriteDeviceDatabase(const QString& path, const FixtureDatabase& spec, QString* error)
{
    Writer w;
    if (!w.Create(path)) return Fail(error, QStringLiteral("cannot create %1: %2").arg(path, w.Message()));
    // The schema opens the transaction that every insert joins; an early return leaves it
    // uncommitted when Writer closes the connection, so the inserted rows are not kept.
    const char* schema =
        "begin;"
        "create table splash (key integer primary key, title text);"
        "create table controller (key integer primary key, name text, splash_key integer);"
        "create table software (key integer primary key, version text, bootloader blob, controller_key integer);";
    if (!w.Exec(schema)) return Fail(error, w.Message());
    // The dbversion table is optional so tests can build a database that lacks it.
    if (spec.withDbVersion) {
        if (!w.Exec("create table dbversion (name text);") || !w.Prepare("insert into dbversion (name) values (?)"))
            return Fail(error, w.Message());
        w.BindText(1, spec.dbVersionName);
        if (!w.Run()) return Fail(error, w.Message());
    }

    // Keys are counted here and run on across models and hardware: two models with two controllers
    // each get controller keys 1 to 4.
    qint64 splashKey = 0;
    qint64 controllerKey = 0;
    qint64 softwareKey = 0;
    for (const FixtureModel& model : spec.models) {
        ++splashKey;
        if (!w.Prepare("insert into splash (key, title) values (?, ?)")) return Fail(error, w.Message());
        w.BindInt(1, splashKey);
        w.BindText(2, model.title);
        if (!w.Run()) return Fail(error, w.Message());
        for (const FixtureHardware& hw : model.hardware) {
            ++controllerKey;
            if (!w.Prepare("insert into controller (key, name, splash_key) values (?, ?, ?)"))
                return Fail(error, w.Message());
            w.BindInt(1, controllerKey);
            w.BindText(2, hw.name);
            w.BindInt(3, splashKey);
            if (!w.Run()) return Fail(error, w.Message());
            // Prepared once per controller, outside the firmware loop, because Run resets the
            // statement for the next row.
            if (!w.Prepare("insert into software (key, version, bootloader, controller_key) values (?, ?, ?, ?)"))
                return Fail(error, w.Message());
            for (const FixtureFirmware& fw : hw.firmware) {
                // Consecutive controllers with two and three firmware rows get software keys 1-2
                // and 3-5.
                w.BindInt(1, ++softwareKey);
                w.BindText(2, fw.version);
                w.BindBlob(3, fw.image);
                w.BindInt(4, controllerKey);
                if (!w.Run()) return Fail(error, w.Message());
            }
        }
    }
    if (!w.Exec("commit;")) return Fail(error, w.Message());
    return true;
}

bool WriteForeignDatabase(const QString& path, QString* error)
{
    Writer w;
    if (!w.Create(path)) return Fail(error, QStringLiteral("cannot create %1: %2").arg(path, w.Message()));
    // No transaction here: each statement commits on its own. The notes table shares no name with
    // the device tables.
    if (!w.Exec("create table notes (id integer primary key, body text);"
                "insert into notes (body) values ('not a device database');"))
        return Fail(error, w.Message());
    return true;
}

void VersionControlFixture::Put(const QString& section, const QString& key, const QString& value)
{
    // Entries are only appended in call order; nothing is merged, so a repeated key reaches
    // IniFile as a second write.
    m_entries.append({section, key, value});
}

VersionControlFixture& VersionControlFixture::AddBatch(const QString& model, const QString& hardware,
                                                       const QStringList& versions, const QStringList& betaFlagged,
                                                       const QString& down, const QString& up)
{
    const QString section = model + QLatin1Char(' ') + hardware;
    // The per-section counter numbers batches from 1, and "batch" is written again with the newest
    // number. E.g. a second call for "M H" with versions {a, b}, b beta-flagged, writes batch=2,
    // versionnum2=2, version2_1=a, verBeta2_1=0, version2_2=b, verBeta2_2=1.
    const int n = ++m_batches[section];
    Put(section, QStringLiteral("batch"), QString::number(n));
    Put(section, QStringLiteral("versionnum%1").arg(n), QString::number(versions.size()));
    for (qsizetype j = 0; j < versions.size(); ++j) {
        Put(section, QStringLiteral("version%1_%2").arg(n).arg(j + 1), versions[j]);
        Put(section, QStringLiteral("verBeta%1_%2").arg(n).arg(j + 1),
            betaFlagged.contains(versions[j]) ? QStringLiteral("1") : QStringLiteral("0"));
    }
    if (!down.isEmpty()) Put(section, QStringLiteral("down%1").arg(n), down);
    if (!up.isEmpty()) Put(section, QStringLiteral("up%1").arg(n), up);
    return *this;
}

VersionControlFixture& VersionControlFixture::SetReadme(const QString& model, const QString& hardware,
                                                        const QString& language, const QString& version,
                                                        const QString& text)
{
    // E.g. language "eng" and version "1.0" give the key "eng1.0_readme" in the section "<model>
    // <hardware>".
    Put(model + QLatin1Char(' ') + hardware, language + version + QStringLiteral("_readme"), text);
    return *this;
}

VersionControlFixture& VersionControlFixture::Set(const QString& section, const QString& key, const QString& value)
{
    Put(section, key, value);
    return *this;
}

QByteArray VersionControlFixture::ToBytes() const
{
    // Exact names keep the spelling as given; a repeated key (batch) keeps its first place.
    IniFile ini(IniFile::Names::ExactCase);
    for (const Entry& e : m_entries) ini.WriteString(e.section, e.key, e.value);
    return ini.ToBytes();
}

bool VersionControlFixture::Save(const QString& path) const
{
    return SaveBytes(path, ToBytes());
}

bool WriteDoubleIni(const QString& folder, const QStringList& hardware)
{
    QByteArray text;
    // Written by hand with CR LF breaks: each hardware text becomes an empty section followed by a
    // blank line, e.g. {A, B} gives "[A]", blank, "[B]", blank.
    for (const QString& h : hardware) text += "[" + h.toUtf8() + "]\r\n\r\n";
    return SaveBytes(QDir(folder).filePath(QStringLiteral("double.ini")), text);
}

bool WriteParallelTable(const QString& folder, const QList<QPair<QString, QString>>& names)
{
    IniFile ini(IniFile::Names::ExactCase);
    // One section per hardware text, each holding the single key "name".
    for (const auto& [hardware, name] : names) ini.WriteString(hardware, QStringLiteral("name"), name);
    return SaveBytes(QDir(folder).filePath(QStringLiteral("parallel_table.ini")), ini.ToBytes());
}

bool WriteVersionXml(const QString& folder, const QString& databaseVersion, const QString& rootElement)
{
    // Only the database version is HTML-escaped, so characters such as & or < stay valid XML;
    // rootElement goes in unescaped at both %1 places and must be a valid element name.
    const QString text = QStringLiteral(
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                             "<%1>\r\n"
                             "  <Software>\r\n"
                             "    <VersionCode>1</VersionCode>\r\n"
                             "    <Version>1.0.0</Version>\r\n"
                             "  </Software>\r\n"
                             "  <Database>\r\n"
                             "    <VersionCode>1</VersionCode>\r\n"
                             "    <Version>%2</Version>\r\n"
                             "  </Database>\r\n"
                             "</%1>\r\n")
                             .arg(rootElement, databaseVersion.toHtmlEscaped());
    return SaveBytes(QDir(folder).filePath(QStringLiteral("version_control.xml")), text.toUtf8());
}
