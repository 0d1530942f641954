#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TRegularDescriptor OpenRegularDescriptor(const QString& path) {
    TRegularDescriptor d;
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        d.Error = errno;
        return d;
    }
    if (::fstat(fd, &d.Info) != 0 || !S_ISREG(d.Info.st_mode)) {
        ::close(fd);
        d.NotRegular = true;
        return d;
    }
    // Reads of a regular file ignore O_NONBLOCK; cleared anyway so the descriptor is plain.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    d.Fd = fd;
    return d;
}

bool OpenRegularFile(QFile& file, const QString& path) {
    const int fd = OpenRegularDescriptor(path).Fd;
    if (fd < 0) return false;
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
