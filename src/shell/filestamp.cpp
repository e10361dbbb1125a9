#include "filestamp.h"

#include <sys/stat.h>
#include <time.h>

namespace {

// File times come from a coarse clock (a few milliseconds, two seconds on
// some file systems): a file written within this long of its stamp may
// change again without a trace.
constexpr int64_t RecentNs = 2'000'000'000;

int64_t Ns(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

} // namespace

bool FileStamp::SameContentAs(const FileStamp& later) const
{
    return valid && later.valid && !recent && device == later.device && inode == later.inode &&
           size == later.size && modifiedNs == later.modifiedNs && changedNs == later.changedNs;
}

FileStamp StampOpenFile(int descriptor)
{
    struct stat st {};
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0) return {};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    FileStamp s;
    s.valid = true;
    s.device = static_cast<uint64_t>(st.st_dev);
    s.inode = static_cast<uint64_t>(st.st_ino);
    s.size = static_cast<int64_t>(st.st_size);
    s.modifiedNs = Ns(st.st_mtim);
    s.changedNs = Ns(st.st_ctim);
    // A write sets the modification time: only a recent one can hide the next
    // write (a status change alone, such as a time set back, leaves the content).
    s.recent = Ns(now) - s.modifiedNs < RecentNs;
    return s;
}
