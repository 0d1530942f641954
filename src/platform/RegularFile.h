// Opening and reading a file only when it is a regular file, never blocking on the open: the
// Qt side of OpenRegularDescriptor. Every file the show, the decoders, the maker and the tool
// read is opened here.
#pragma once

#include "platform/RegularDescriptor.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <optional>

// OpenRegularDescriptor for a file name in Qt's form.
TRegularDescriptor OpenRegularDescriptor(const QString& path);

// Opens `path` (a symbolic link to a regular file counts) into `file` for reading and returns
// true; for anything else, a missing file included, returns false and leaves `file` closed.
// Never blocks (see OpenRegularDescriptor).
bool OpenRegularFile(QFile& file, const QString& path);

// The whole of the regular file `path`, read as OpenRegularFile opens it; nullopt when it is no
// regular file, holds more than `limit` bytes (refused before a byte is read) or fails to read.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 limit);
