/*
 * Qt wrappers over OpenRegularDescriptor: the path is encoded to file-name bytes, the descriptor
 * is handed to a QFile, and a whole file is read under a size limit.
 */
#include "platform/RegularFile.h"

#include <unistd.h>

TRegularDescriptor OpenRegularDescriptor(const QString& path) {
    return OpenRegularDescriptor(QFile::encodeName(path).constData());
}

bool OpenRegularFile(QFile& file, const QString& path) {
    const int fd = OpenRegularDescriptor(path).Fd;
    if (fd < 0) return false;
    // On success the QFile owns the descriptor and closes it (AutoCloseHandle). When the open
    // fails it was never adopted, so it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 limit) {
    QFile file;
    if (!OpenRegularFile(file, path) || file.size() > limit) return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}
