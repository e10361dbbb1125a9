#pragma once
// Thin owners of a SQLite connection and statement. Device databases are only
// ever read, so connections open read-only and never create a file.

#include <QByteArray>
#include <QString>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class SqliteStatement;

class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens an existing file read-only; false (with the reason) when it is
    // missing or cannot be opened.
    bool OpenReadOnly(const QString& path, QString* error);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    QString LastError() const;
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

class SqliteStatement {
public:
    enum class StepResult { Row, Done, Error };

    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool Prepare(const SqliteDatabase& db, const char* sql, QString* error);
    // Binds UTF-8 text by its byte length; the bytes are held until Finalize,
    // so SQLite reads them in place.
    bool BindText(int index, const QByteArray& utf8, QString* error);
    StepResult Step(QString* error);
    // A NULL column reads as empty text.
    QByteArray ColumnText(int column) const;
    QByteArray ColumnBlob(int column) const;
    // The column's size in bytes, read without loading a blob's content.
    int ColumnBytes(int column) const;
    void Finalize();
    bool IsPrepared() const { return m_stmt != nullptr; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    sqlite3* m_db = nullptr;
    std::vector<QByteArray> m_bound;
};
