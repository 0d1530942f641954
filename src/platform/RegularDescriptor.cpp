#include "platform/RegularDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

TRegularDescriptor OpenRegularDescriptor(const char* path) {
    TRegularDescriptor d;
    // O_NONBLOCK: opening a FIFO with no writer returns at once instead of waiting for one.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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
