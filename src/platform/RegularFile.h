// Opening a file that is only read when it is a regular file. A FIFO would block the reader
// until some writer came, a device could give endless bytes, and a folder has no text: each
// of those reads as no file at all.
#pragma once

#include <QFile>
#include <QString>

// Opens `path` (a symbolic link to a regular file counts) into `file` for reading and returns
// true; for anything else, a missing file included, returns false and leaves `file` closed.
// Never blocks: the type is checked on the opened descriptor, so a FIFO put in place of the
// file between a check and the open cannot stall the caller either.
bool OpenRegularFile(QFile& file, const QString& path);
