#pragma once
// Reading a file the user or the program folder hands us, without trusting
// what the file system says of it: only regular files are read (a FIFO, a
// device or a directory is refused before anything blocks on it), and never
// more than a cap, whatever size the file reports (/proc files report 0).

#include <QByteArray>
#include <QString>

struct BoundedFile {
    enum class Status {
        Ok,
        NotRegular,   // a FIFO, socket, device node or directory
        TooLarge,     // more than the cap
        Unreadable,   // missing, no access, or a read error; `error` says which
    };
    Status status = Status::Unreadable;
    QByteArray bytes;   // the whole file when Ok, empty otherwise
    QString error;      // the system's reason when Unreadable
};

// Reads the file at `path` (a link is followed to what it names) when it is a
// regular file of at most `cap` bytes.
BoundedFile ReadBoundedFile(const QString& path, qint64 cap);
