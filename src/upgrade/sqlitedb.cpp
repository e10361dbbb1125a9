/*
 * Wraps one SQLite connection and one prepared statement, each freeing its handle in its
 * destructor and before reuse. The order of calls is OpenReadOnly, then Prepare on the open
 * database, BindText, Step, and the column readers for the current row. The statement keeps the
 * raw connection pointer taken at Prepare for its error messages, so the database must outlive the
 * statement.
 */
#include "sqlitedb.h"

#include <sqlite3.h>

SqliteDatabase::~SqliteDatabase()
{
    Close();
}

bool SqliteDatabase::OpenReadOnly(const QString& path, QString* error)
{
    Close();
    const QByteArray name = path.toUtf8();
    // Without SQLITE_OPEN_CREATE, a missing file fails instead of creating an empty database.
    // NOMUTEX leaves the connection unserialized, so it must not be used from two threads at once.
    const int rc = sqlite3_open_v2(name.constData(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) return true;
    // sqlite3_open_v2 can return a handle even on failure; its message is taken from that handle,
    // otherwise from the code. The handle is then freed by Close.
    if (error) {
        *error = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    }
    Close();
    return false;
}

void SqliteDatabase::Close()
{
    if (m_db) sqlite3_close_v2(m_db);
    // The pointer is reset, so calling Close twice, or after a failed open, does nothing more.
    m_db = nullptr;
}

QString SqliteDatabase::LastError() const
{
    return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
}

SqliteStatement::~SqliteStatement()
{
    Finalize();
}

bool SqliteStatement::Prepare(const SqliteDatabase& db, const char* sql, QString* error)
{
    Finalize();
    if (!db.IsOpen()) {
        if (error) *error = QStringLiteral("database not open");
        return false;
    }
    m_db = db.handle();
    // SQLITE_OK with a null statement, which SQL holding no statement gives, counts as a failure.
    if (sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr) == SQLITE_OK && m_stmt) return true;
    if (error) *error = QString::fromUtf8(sqlite3_errmsg(m_db));
    Finalize();
    return false;
}

bool SqliteStatement::BindText(int index, const QByteArray& utf8, QString* error)
{
    if (!m_stmt) return false;
    // The copy stays in m_bound until Finalize, because SQLITE_STATIC lets SQLite read the bytes
    // in place until then.
    m_bound.push_back(utf8);
    const QByteArray& held = m_bound.back();
    // An empty QByteArray may have a null data pointer, which SQLite would bind as NULL.
    const char* data = held.isEmpty() ? "" : held.constData();
    // The byte length is passed, so SQLite needs no terminating zero.
    if (sqlite3_bind_text(m_stmt, index, data, static_cast<int>(held.size()), SQLITE_STATIC) == SQLITE_OK)
        return true;
    if (error) *error = QString::fromUtf8(sqlite3_errmsg(m_db));
    return false;
}

SqliteStatement::StepResult SqliteStatement::Step(QString* error)
{
    if (!m_stmt) return StepResult::Error;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return StepResult::Row;
    if (rc == SQLITE_DONE) return StepResult::Done;
    if (error) *error = QString::fromUtf8(sqlite3_errmsg(m_db));
    return StepResult::Error;
}

QByteArray SqliteStatement::ColumnText(int column) const
{
    if (!m_stmt || column < 0 || column >= sqlite3_column_count(m_stmt)) return {};
    const unsigned char* text = sqlite3_column_text(m_stmt, column);
    // The size is read after the text, because fetching the text can convert the value and change
    // its length.
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    // NULL and empty text both come back as an empty array.
    if (!text || bytes <= 0) return {};
    return QByteArray(reinterpret_cast<const char*>(text), bytes);
}

QByteArray SqliteStatement::ColumnBlob(int column) const
{
    if (!m_stmt || column < 0 || column >= sqlite3_column_count(m_stmt)) return {};
    const void* blob = sqlite3_column_blob(m_stmt, column);
    const int bytes = sqlite3_column_bytes(m_stmt, column);
    if (!blob || bytes <= 0) return {};
    return QByteArray(static_cast<const char*>(blob), bytes);
}

int SqliteStatement::ColumnBytes(int column) const
{
    if (!m_stmt || column < 0 || column >= sqlite3_column_count(m_stmt)) return 0;
    return sqlite3_column_bytes(m_stmt, column);
}

void SqliteStatement::Finalize()
{
    if (m_stmt) sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    // The bound texts are released only after the statement is finalized, since the statement may
    // read them until then.
    m_bound.clear();
}
