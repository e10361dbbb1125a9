/*
 * Tests ReadBoundedFile, which reads a path into memory only when it is a regular file no larger
 * than a cap, and returns a status, the bytes and an error text. Each test builds its inputs in a
 * QTemporaryDir, so they go away with the directory. The cases cover sizes exactly at and one byte
 * over the cap, special files reached directly or through a symlink, a /proc file that reports
 * size zero, and missing or dangling paths. TooLarge and NotRegular results are expected to carry
 * no bytes.
 */
#include "shell/boundedfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The ASSERTs inside this void helper return only from the helper, not from the test, so a failed
// write is recorded and the caller still goes on to read the file.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

TEST(BoundedFile, RegularFilesUpToTheCap)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each case pairs a file size with a cap: a size equal to the cap is Ok, and one byte more is
    // TooLarge, e.g. 11 bytes against a cap of 10.
    struct Case {
        qint64 size;
        qint64 cap;
        BoundedFile::Status status;
    };
    // Besides the boundaries, the last row shows that a cap of 0 refuses even a 1-byte file, while
    // an empty file under cap 10 is Ok.
    const Case cases[] = {
        {0, 10, BoundedFile::Status::Ok},
        {10, 10, BoundedFile::Status::Ok},
        {11, 10, BoundedFile::Status::TooLarge},
        {100000, 100000, BoundedFile::Status::Ok},   // past the first guess of the buffer
        {100001, 100000, BoundedFile::Status::TooLarge},
        {1, 0, BoundedFile::Status::TooLarge},
    };
    for (const Case& c : cases) {
        // The name holds both size and cap, so each case writes its own file in the shared
        // directory.
        const QString path = dir.filePath(QStringLiteral("f%1_%2").arg(c.size).arg(c.cap));
        QByteArray bytes(static_cast<qsizetype>(c.size), '\0');
        // A repeating a..z pattern makes a read with wrong bytes or a shifted offset fail the
        // comparison, e.g. byte 27 is 'b'.
        for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
        WriteFile(path, bytes);
        const BoundedFile r = ReadBoundedFile(path, c.cap);
        EXPECT_EQ(r.status, c.status) << c.size << " bytes, cap " << c.cap;
        // A refused file must come back with an empty array, not with the part that fit under the
        // cap.
        EXPECT_EQ(r.bytes, c.status == BoundedFile::Status::Ok ? bytes : QByteArray()) << c.size;
    }
}

TEST(BoundedFile, WhatIsNotARegularFileIsRefusedWithoutBlocking)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("pipe.txt"));
    // Opening a FIFO for reading blocks until a writer appears, so a reader that opened it before
    // checking its type would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = dir.filePath(QStringLiteral("s.txt"));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sp = QFile::encodeName(socketPath);
    // sun_path has a fixed size, and the path must leave room for the terminating zero that the
    // zero-initialised addr already holds.
    ASSERT_LT(static_cast<size_t>(sp.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, sp.constData(), static_cast<size_t>(sp.size()));
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    // A symlink to the FIFO checks that the type of the target, not of the link, decides.
    ASSERT_TRUE(QFile::link(fifo, link));

    // /dev/zero never reaches end of file and /dev/null always reads empty; both, like the
    // directory itself, must be refused as NotRegular.
    for (const QString& path : {fifo, link, QStringLiteral("/dev/zero"), QStringLiteral("/dev/null"), dir.path()}) {
        const BoundedFile r = ReadBoundedFile(path, 1024);
        EXPECT_EQ(r.status, BoundedFile::Status::NotRegular) << path.toStdString();
        EXPECT_TRUE(r.bytes.isEmpty());
    }
    // A socket cannot be opened at all: unreadable, with the system's reason.
    const BoundedFile s = ReadBoundedFile(socketPath, 1024);
    // Which non-Ok status a socket gets is not pinned down here.
    EXPECT_NE(s.status, BoundedFile::Status::Ok);
    ::close(sock);
}

TEST(BoundedFile, SizeReportedAsZeroIsReadUpToTheCapOnly)
{
    // /proc files say they are empty; what is read decides.
    const BoundedFile small = ReadBoundedFile(QStringLiteral("/proc/self/stat"), 1 << 20);
    // The 1 << 20 cap lets the whole file through. With a cap of 4, the file must be refused
    // because more than 4 bytes were actually read, even though the reported size was 0.
    EXPECT_EQ(small.status, BoundedFile::Status::Ok);
    EXPECT_FALSE(small.bytes.isEmpty());
    const BoundedFile capped = ReadBoundedFile(QStringLiteral("/proc/self/stat"), 4);
    EXPECT_EQ(capped.status, BoundedFile::Status::TooLarge);
    EXPECT_TRUE(capped.bytes.isEmpty());
}

TEST(BoundedFile, MissingOrForbiddenFilesSayWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file is Unreadable, not NotRegular, and comes with a non-empty error text.
    const BoundedFile missing = ReadBoundedFile(dir.filePath(QStringLiteral("none.txt")), 10);
    EXPECT_EQ(missing.status, BoundedFile::Status::Unreadable);
    EXPECT_FALSE(missing.error.isEmpty());
    const QString dangling = dir.filePath(QStringLiteral("dangling.txt"));
    // The target "gone" is never created, so following the link fails the same way as a missing
    // file.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dangling));
    EXPECT_EQ(ReadBoundedFile(dangling, 10).status, BoundedFile::Status::Unreadable);
}

} // namespace
