#pragma once
// What the file system says of a file's content, to tell whether a file read
// earlier is still the one on disk: another device, inode, size, modification
// or status-change time means it was replaced or written since.

#include <cstdint>

struct FileStamp {
    bool valid = false;   // taken from an open file
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modifiedNs = 0;
    int64_t changedNs = 0;
    // Modified so shortly before it was stamped that another write within the
    // same tick of the file system's clock could leave every field as it is:
    // such a stamp proves nothing.
    bool recent = false;

    // Whether `later`, taken afterwards, shows the content this stamp was taken of.
    bool SameContentAs(const FileStamp& later) const;
};

// The stamp of the file open on `descriptor`; not valid when it cannot be taken.
FileStamp StampOpenFile(int descriptor);
