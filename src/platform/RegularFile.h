// Opening a file that is only read when it is a regular file. A FIFO would block the reader
// until some writer came, a device could give endless bytes, and a folder has no text: each
// of those reads as no file at all.
#pragma once

#include <QFile>
#include <QString>
#include <optional>
#include <sys/stat.h>

// A descriptor opened for reading on a regular file, or why there is none.
struct TRegularDescriptor {
    int Fd = -1;             // -1: none (then Error or NotRegular says why)
    int Error = 0;           // errno of a failed open (ENOENT for a missing file)
    bool NotRegular = false; // opened, but a FIFO, device, folder or socket: closed again
    struct stat Info {};     // the opened file's status, when Fd >= 0
};

// Opens `path` read-only without blocking (a FIFO without a writer returns at once) and keeps
// the descriptor only for a regular file; the type is checked on the opened descriptor, so
// nothing put in place of the file between a check and the open can stall the caller.
TRegularDescriptor OpenRegularDescriptor(const QString& path);

// Opens `path` (a symbolic link to a regular file counts) into `file` for reading and returns
// true; for anything else, a missing file included, returns false and leaves `file` closed.
// Never blocks (see OpenRegularDescriptor).
bool OpenRegularFile(QFile& file, const QString& path);

// The whole of the regular file `path`, read as OpenRegularFile opens it; nullopt when it is no
// regular file, holds more than `limit` bytes (refused before a byte is read) or fails to read.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 limit);
