// Opening a file for reading only when it is a regular file, without blocking. A FIFO would
// block the opener until some writer came (a FIFO renamed over a picture between a check and
// the open stalls the reader for good), a device could give endless bytes, and a folder has
// no contents to read: each of those reads as no file at all. Plain C++ without Qt, so that
// libmpegdll.so builds it in too.
#pragma once

#include <sys/stat.h>

// A descriptor opened for reading on a regular file, or why there is none.
struct TRegularDescriptor {
    int Fd = -1;             // -1: none (then Error or NotRegular says why)
    int Error = 0;           // errno of a failed open (ENOENT for a missing file)
    bool NotRegular = false; // opened, but a FIFO, device, folder or socket: closed again
    struct stat Info {};     // the opened file's status, when Fd >= 0
};

// Opens `path` (a symbolic link to a regular file counts) read-only without blocking (a FIFO
// without a writer returns at once) and keeps the descriptor only for a regular file; the
// type is checked on the opened descriptor, so nothing put in place of the file between a
// check and the open can stall the caller. The caller closes Fd.
TRegularDescriptor OpenRegularDescriptor(const char* path);
