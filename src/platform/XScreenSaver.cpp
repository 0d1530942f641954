#include "platform/XScreenSaver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

uint32_t ParseWindowId(const QString& text) {
    const QString t = text.trimmed();
    const bool hex = t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
    const QString digits = hex ? t.mid(2) : t;
    // toULongLong would accept a sign and blanks; a window id has digits only.
    if (digits.isEmpty()) return 0;
    for (QChar c : digits)
        if (!(hex ? isxdigit(c.unicode()) : c.isDigit()) || c.unicode() > 127) return 0;
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, hex ? 16 : 10);
    if (!ok || value > 0xFFFFFFFFull) return 0;
    return uint32_t(value);
}

uint32_t XScreenSaverWindow(const QStringList& args) {
    if (const uint32_t id = ParseWindowId(qEnvironmentVariable("XSCREENSAVER_WINDOW"))) return id;
    return XScreenSaverPreviewWindow(args);
}

uint32_t XScreenSaverPreviewWindow(const QStringList& args) {
    for (qsizetype i = 0; i + 1 < args.size(); ++i)
        if (args[i] == QLatin1String("--window-id") || args[i] == QLatin1String("-window-id"))
            return ParseWindowId(args[i + 1]);
    return 0;
}

namespace {

QString CanonicalFolder(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString RuntimeFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime;
    return QStringLiteral("/tmp");
}

// Lock files this process holds, by path, open for the life of the process: closing the
// descriptor would drop the lock, and a second open + flock of the same file from this
// process would be refused by its own first lock.
QHash<QString, int>& HeldLocks() {
    static QHash<QString, int> held;
    return held;
}

} // namespace

QString MusicLockPath(const QString& saverFolder) {
    const QByteArray hash =
        QCryptographicHash::hash(CanonicalFolder(saverFolder).toUtf8(), QCryptographicHash::Sha1)
            .toHex()
            .left(16);
    return QStringLiteral("%1/imagesaver-music-%2-%3.lock")
        .arg(RuntimeFolder())
        .arg(getuid())
        .arg(QString::fromLatin1(hash));
}

bool TakeMusicLock(const QString& saverFolder) {
    const QString path = MusicLockPath(saverFolder);
    if (HeldLocks().contains(path)) return true;
    // O_NOFOLLOW: in /tmp another user could plant a link under our name.
    const int fd =
        open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_uid != getuid()) {
        close(fd);
        return true;
    }
    int rc;
    do rc = flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool heldElsewhere = errno == EWOULDBLOCK;
        close(fd);
        return !heldElsewhere;
    }
    HeldLocks().insert(path, fd);
    return true;
}
