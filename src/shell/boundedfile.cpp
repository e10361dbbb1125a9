#include "boundedfile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

BoundedFile Failed(BoundedFile::Status status, const QString& error = QString())
{
    BoundedFile r;
    r.status = status;
    r.error = error;
    return r;
}

} // namespace

BoundedFile ReadBoundedFile(const QString& path, qint64 cap)
{
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking open: opening a FIFO for reading would otherwise wait for
    // a writer. The type is judged on the descriptor, not on the name, so a
    // file swapped after a look at its name cannot slip through.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return Failed(BoundedFile::Status::Unreadable, SystemError(errno));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) return Failed(BoundedFile::Status::Unreadable, SystemError(errno));
    if (!S_ISREG(st.st_mode)) return Failed(BoundedFile::Status::NotRegular);
    if (cap < 0) cap = 0;
    if (st.st_size > cap) return Failed(BoundedFile::Status::TooLarge);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

    // The reported size may be wrong (0 for /proc files, or the file grew):
    // read one byte past the cap at most, and refuse when it is there.
    BoundedFile r;
    const qint64 limit = cap + 1;
    r.bytes.resize(static_cast<qsizetype>(std::min<qint64>(std::max<qint64>(st.st_size, 0) + 1, limit)));
    qint64 got = 0;
    for (;;) {
        if (got == r.bytes.size()) {
            if (got >= limit) break;
            r.bytes.resize(static_cast<qsizetype>(std::min<qint64>(limit, std::max<qint64>(got * 2, 4096))));
        }
        const ssize_t n = ::read(fd, r.bytes.data() + got, static_cast<size_t>(r.bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failed(BoundedFile::Status::Unreadable, SystemError(errno));
        }
        if (n == 0) break;
        got += n;
    }
    if (got > cap) return Failed(BoundedFile::Status::TooLarge);
    r.bytes.resize(static_cast<qsizetype>(got));
    r.status = BoundedFile::Status::Ok;
    return r;
}
