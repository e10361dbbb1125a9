#pragma once
// Small helpers shared by the test programs.

#include "devlink/clock.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// Installs a virtual clock for the life of the object.
class ScopedVirtualClock {
public:
    ScopedVirtualClock() { SetClock(&clock); }
    ~ScopedVirtualClock() { SetClock(nullptr); }
    VirtualClock clock;
};

// A scratch folder that is removed afterwards.
class TempFolder {
public:
    TempFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Writes bytes to a file inside the folder (sub-folders are made) and returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
};

QByteArray ReadFileBytes(const QString& path);
