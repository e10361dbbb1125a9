/*
 * Scratch-folder and whole-file helpers shared by the test programs.
 */
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// The XXXXXX tail is QTemporaryDir's template, replaced by a unique suffix inside the system temp
// folder.
TempFolder::TempFolder() : m_dir(QDir::temp().filePath(QStringLiteral("escdesk-test-XXXXXX"))) {}

QString TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    const QString p = file(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return p;
}

QByteArray ReadFileBytes(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
