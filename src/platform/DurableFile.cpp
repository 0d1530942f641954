#include "platform/DurableFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

// fsync of a file or a folder by name. A file system that cannot sync a folder (EINVAL)
// keeps nothing in it that could be lost.
bool SyncPath(const QByteArray& path, bool folder) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0 || (folder && errno == EINVAL);
    ::close(fd);
    return ok;
}

QByteArray FolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
}

// A new temporary file beside the target, or -1.
int CreateTemporary(const QByteArray& folder, const QString& target, QByteArray& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder + "/." + QFile::encodeName(QFileInfo(target).fileName()) + "." +
                    QByteArray::number(quint64(::getpid())) + "." +
                    QByteArray::number(QRandomGenerator::global()->generate()) + ".tmp";
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The run's spare copy opened for writing, or -1 when it is gone or no longer only ours.
int OpenSpare(const QByteArray& spare) {
    const int fd = ::open(spare.constData(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The content from the file's start, cutting off whatever followed it.
bool WriteFromStart(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(bytes.size() - done), done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return ::ftruncate(fd, bytes.size()) == 0;
}

// Puts the temporary file in the target's place. With keepOld, when the file system can swap
// the two names, the replaced content stays under the temporary name (true in keptOld).
bool Replace(const QByteArray& temporary, const QByteArray& target, bool keepOld, bool& keptOld) {
    keptOld = keepOld && ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                                     RENAME_EXCHANGE) == 0;
    return keptOld || ::rename(temporary.constData(), target.constData()) == 0;
}

} // namespace

TFileStamp StampOf(const QByteArray& path) {
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 ? TFileStamp::Of(st) : TFileStamp();
}

bool SaveBytes(const QString& fileName, const QByteArray& bytes, TSaveRun* run,
               TSaved& saved) {
    QString target = fileName;
    const QFileInfo info(fileName);
    if (info.isSymLink() && info.exists()) target = info.canonicalFilePath();
    const QByteArray targetPath = QFile::encodeName(target);
    struct stat old {};
    const bool exists = ::stat(targetPath.constData(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return false;
    // A file without any write permission bit is read-only for every user, root included
    // (root's access() would allow it); an immutable file refuses root as well.
    if (exists && ((old.st_mode & 0222) == 0 || ::access(targetPath.constData(), W_OK) != 0))
        return false;

    const QByteArray folder = FolderOf(targetPath);
    const bool durable = !run || run->Unsynced.isEmpty();
    QByteArray temporary;
    int fd = -1;
    if (run && !run->Spare.isEmpty()) {
        temporary = std::exchange(run->Spare, QByteArray());
        fd = OpenSpare(temporary);
        if (fd < 0) ::unlink(temporary.constData());
    }
    if (fd < 0) fd = CreateTemporary(folder, target, temporary);
    if (fd < 0) return false;
    bool ok = true;
    if (exists) {
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
        if (ok && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            // Another user's file written by root keeps working for root; no reason to fail.
        }
    }
    ok = ok && WriteFromStart(fd, bytes) && (!durable || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    bool keptOld = false;
    ok = ok && Replace(temporary, targetPath, run && exists, keptOld);
    if (!ok) {
        ::unlink(temporary.constData());
        return false;
    }
    if (keptOld) run->Spare = temporary;
    saved.Target = targetPath;
    saved.Stamp = StampOf(targetPath);
    return !durable || SyncPath(folder, true);
}

bool CommitSaveRun(TSaveRun& run) {
    if (!run.Spare.isEmpty()) ::unlink(std::exchange(run.Spare, QByteArray()).constData());
    if (run.Unsynced.isEmpty()) return true;
    const QByteArray unsynced = std::exchange(run.Unsynced, QByteArray());
    return SyncPath(unsynced, false) && SyncPath(FolderOf(unsynced), true);
}
