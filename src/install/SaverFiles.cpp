/*
 * Finds a saver's files in its folder: the settings file NAME.002 and the executable named after
 * the saver. It also makes folders, copies files byte by byte without following links, and places
 * or renews the `imagesaver` program and the MP3 library in a saver folder, as links or copies.
 * FindSaver resolves a TSaverLocation through SaverAt, and PlaceSaverProgram then fills that
 * location. UpdateSaverPrograms walks each NAME.002 that has an executable beside it and renews
 * copies through RenewCopy, which writes a ".new" file with CopyFileBytes and renames it over the
 * old one. TAddedFiles records what a folder held when it was made, so that Undo removes only what
 * came later. Each function that can fail returns false and writes the reason to its error
 * out-parameter, and progress lines go to the TReport callback.
 */
#include "install/SaverFiles.h"

#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Turns an errno value into the system's message, decoded from the local 8-bit encoding.
QString SystemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Every path under a folder, folders before what they hold; links are listed, not followed.
QStringList PathsUnder(const QString& folder) {
    QStringList paths;
    // Hidden and System let dot files and broken symbolic links be listed too, so that Undo sees
    // every entry.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) paths << it.next();
    return paths;
}

// Removes a file, a link or a folder with what it holds; links are never followed.
void RemovePath(const QString& path) {
    const QFileInfo info(path);
    // isDir follows links, so a link to a folder also reports a folder. The isSymLink test sends
    // such a link to QFile::remove, which deletes the link and leaves the folder it points to
    // alone.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

} // namespace

QString ExecutableName(const QString& saverName) {
    // For example, "Beach" stays "Beach", while "Show v1.2" becomes "Show v1.2.scr", so dropping
    // the last extension gives the saver name back.
    return saverName.contains(u'.') ? saverName + QStringLiteral(".scr") : saverName;
}

QString SettingsFilePath(const TSaverLocation& saver) {
    // For example, Folder "/savers/Beach" with Name "Beach" gives "/savers/Beach/Beach.002".
    return saver.Folder + u'/' + saver.Name + QStringLiteral(".002");
}

TSaverLocation SaverAt(const QString& folder, const QString& name) {
    // The folder is used as given: FindSaver passes a canonical path and UpdateSaverPrograms
    // passes an absolute one.
    return {folder, name, folder + u'/' + ExecutableName(name)};
}

bool IsSaverName(const QString& name, QString* error) {
    // The empty name, "." and ".." would name the folder itself or its parent rather than a file
    // in it.
    bool plain = !name.isEmpty() && name != u"." && name != u"..";
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) plain = false;
    // The error is written only on failure; on success *error is left as it was.
    if (!plain) *error = QStringLiteral("the saver name \"%1\" is not a plain file name").arg(name);
    return plain;
}

bool FindSaver(const QString& folderArg, const QString& nameArg, bool settingsRequired,
               TSaverLocation* saver, QString* error) {
    const QFileInfo folder(folderArg);
    if (!folder.isDir()) {
        *error = QStringLiteral("%1 is not a folder").arg(folderArg);
        return false;
    }
    // canonicalFilePath resolves links and "..", so the saver's Folder is the real path of the
    // folder.
    const QString path = folder.canonicalFilePath();
    const QDir dir(path);
    QString name = nameArg;
    if (!name.isEmpty()) {
        // A given name is checked before any file is looked up, so a name such as "../x" cannot
        // reach outside the folder.
        if (!IsSaverName(name, error)) return false;
        if (settingsRequired && !QFileInfo(dir.filePath(name + QStringLiteral(".002"))).isFile()) {
            *error = QStringLiteral("%1 has no settings file %2.002").arg(path, name);
            return false;
        }
    } else {
        // Without a name, the saver comes from the folder's only "*.002" file. The list is sorted
        // by name, so the error for several files names them in order.
        const QStringList settings =
            dir.entryList({QStringLiteral("*.002")}, QDir::Files, QDir::Name);
        if (settings.isEmpty()) {
            *error = QStringLiteral("%1 holds no saver settings file (NAME.002)").arg(path);
            return false;
        }
        if (settings.size() > 1) {
            *error = QStringLiteral("%1 holds several settings files (%2): choose one with --name")
                         .arg(path, settings.join(QStringLiteral(", ")));
            return false;
        }
        // chopped(4) drops ".002", so "Beach.002" gives "Beach".
        name = settings.first().chopped(4);
    }
    *saver = SaverAt(path, name);
    return true;
}

bool MakeFolderPath(const QString& path, QString* error) {
    // A relative path counts from the current folder. cleanPath removes "." and "..", so the walk
    // below climbs one real level at a time.
    const QString clean = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    QStringList missing;
    // Climbs from the target until it reaches a folder that exists, and prepends each missing one,
    // so the list runs outermost first. For example, if only /a exists, "/a/b/c" gives [/a/b,
    // /a/b/c].
    for (QString f = clean; !QFileInfo(f).isDir(); f = QFileInfo(f).path()) {
        missing.prepend(f);
        // The path of "/" is "/" again, so without this stop the loop would never end at the root.
        if (f == QFileInfo(f).path()) break; // the root
    }
    // EEXIST does not count as a failure, so a folder made meanwhile is accepted. mkdir also
    // reports EEXIST for a file in the way; the check after the loop catches that case.
    for (const QString& folder : std::as_const(missing))
        if (mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST) {
            *error =
                QStringLiteral("could not make the folder %1: %2").arg(clean, SystemReason(errno));
            return false;
        }
    // A file standing at the path got past the loop through EEXIST, so it is reported here with
    // EEXIST's reason.
    if (QFileInfo(clean).isDir()) return true;
    *error = QStringLiteral("could not make the folder %1: %2").arg(clean, SystemReason(EEXIST));
    return false;
}

bool CopyFileBytes(const QString& source, const QString& target, QString* why) {
    // Only a regular file is copied, and opening it never waits (a FIFO put in its place).
    const TRegularDescriptor source_ = OpenRegularDescriptor(source);
    const int in = source_.Fd;
    if (in < 0) {
        *why = source_.NotRegular ? QStringLiteral("not a regular file") : SystemReason(source_.Error);
        return false;
    }
    // O_CREAT with O_EXCL fails when anything is at the target, even a dangling link. The mode
    // 0644 is reduced by the umask, and the callers set the source's permissions afterwards.
    const int out = open(QFile::encodeName(target).constData(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    // failure holds the first errno. The loop runs only while it is zero, so a failed open goes
    // straight to the cleanup.
    int failure = out < 0 ? errno : 0;
    char buffer[1 << 16];
    while (failure == 0) {
        const ssize_t got = read(in, buffer, sizeof buffer);
        // A read interrupted by a signal is tried again. A result of 0 means end of file and ends
        // the copy with success.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) failure = errno;
            break;
        }
        // write may take fewer bytes than asked for, so the loop goes on from `done`. An EINTR
        // failure leaves `done` unchanged and tries again.
        for (ssize_t done = 0; done < got && failure == 0;) {
            const ssize_t put = write(out, buffer + done, size_t(got - done));
            if (put < 0 && errno != EINTR) failure = errno;
            if (put > 0) done += put;
        }
    }
    close(in);
    // close can report a write error the kernel deferred, so its failure counts too, but only when
    // no earlier failure is recorded.
    if (out >= 0 && close(out) != 0 && failure == 0) failure = errno;
    if (failure == 0) return true;
    // The target is unlinked only when this call created it (out >= 0). Because of O_EXCL, a file
    // that was there before is never removed.
    if (out >= 0) unlink(QFile::encodeName(target).constData());
    *why = SystemReason(failure);
    return false;
}

TAddedFiles::TAddedFiles(const QString& folder)
    : FFolder(QDir::cleanPath(QDir::current().absoluteFilePath(folder))) {
    // Climbs while the path neither exists nor is a dangling link. The last path visited is the
    // outermost folder to be made; for example, if only /a exists, folder /a/b/c leaves FTopMade
    // as /a/b.
    for (QString f = FFolder; !QFileInfo::exists(f) && !QFileInfo(f).isSymLink();
         f = QFileInfo(f).path())
        FTopMade = f;
    // When the folder exists already, every path under it is recorded, and Undo keeps exactly
    // those.
    if (FTopMade.isEmpty())
        for (const QString& path : PathsUnder(FFolder)) FKept.insert(path);
}

void TAddedFiles::Undo() const {
    if (!FTopMade.isEmpty()) {
        // The whole made tree goes at once, including the parents made for it.
        RemovePath(FTopMade);
        return;
    }
    // A folder sorts before what it holds: a new folder goes with everything in it, and what
    // it held is gone when its turn comes.
    QStringList now = PathsUnder(FFolder);
    std::sort(now.begin(), now.end());
    for (const QString& path : std::as_const(now)) {
        const QFileInfo info(path);
        // A dangling link fails exists() but passes isSymLink, so it is still removed. An entry
        // already deleted with its new folder fails both tests and is skipped.
        if (!FKept.contains(path) && (info.exists() || info.isSymLink())) RemovePath(path);
    }
}

QString ProgramFolder() {
    return QCoreApplication::applicationDirPath();
}

namespace {

// The MP3 decoding library the program folder goes with: the built one lies beside the
// program, the installed one in the program's private library folder. Empty when none.
QString ProgramLibrary(const QString& programFolder) {
    // The first file found wins: the library beside the program comes before the one in the
    // private library folder, whose path is a macro pasted into the string literal and counted
    // from programFolder.
    for (const QString& library :
         {programFolder + QStringLiteral("/libmpegdll.so"),
          programFolder + QStringLiteral("/" IMAGESAVER_BIN_TO_PRIVATE_LIBDIR "/libmpegdll.so")})
        if (QFileInfo(library).isFile()) return QDir::cleanPath(library);
    return {};
}

bool PlaceLinkOrCopy(const QString& source, const QString& target, TProgramPlacement placement,
                     const TReport& report, QString* error) {
    if (placement == TProgramPlacement::Portable) {
        QString why;
        if (!CopyFileBytes(source, target, &why)) {
            *error = QStringLiteral("could not copy %1 to %2: %3").arg(source, target, why);
            return false;
        }
        // The copy was created with mode 0644, so the source's permissions are set afterwards to
        // carry the executable bit over.
        QFile::setPermissions(target, QFileInfo(source).permissions());
        report(QStringLiteral("copied %1 to %2").arg(source, target));
        return true;
    }
    // The link holds `source` exactly as passed, so a relative source would resolve from the saver
    // folder.
    if (symlink(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) !=
        0) {
        *error = QStringLiteral("could not link %1 to %2: %3")
                     .arg(target, source, SystemReason(errno));
        return false;
    }
    report(QStringLiteral("linked %1 to %2").arg(target, source));
    return true;
}

// Replaces `target` with a fresh copy of `source` when it is a copy that differs; reports
// what it did. A link is left alone.
bool RenewCopy(const QString& source, const QString& target, const TReport& report,
               QString* error) {
    const QFileInfo info(target);
    // A link is tested first, so it is neither read through nor replaced.
    if (info.isSymLink()) {
        report(QStringLiteral("%1 links to %2: it follows already")
                   .arg(target, info.symLinkTarget()));
        return true;
    }
    QFile a(source), b(target);
    // The whole files are compared in memory. If either one cannot be opened, the target is
    // renewed rather than kept.
    if (a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.readAll() == b.readAll()) {
        report(QStringLiteral("%1 is up to date").arg(target));
        return true;
    }
    // A new file renamed over the old one: a saver running meanwhile keeps its old file.
    const QString fresh = target + QStringLiteral(".new");
    // A ".new" file left by an earlier failed run is removed first, because CopyFileBytes refuses
    // a target that exists.
    QFile::remove(fresh);
    QString why;
    if (!CopyFileBytes(source, fresh, &why) ||
        !QFile::setPermissions(fresh, QFileInfo(source).permissions()) ||
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) !=
            0) {
        // CopyFileBytes fills `why` itself. When it is still empty, a later step failed and its
        // errno gives the reason.
        if (why.isEmpty()) why = SystemReason(errno);
        // The partial ".new" is removed, so nothing half-made stays beside the saver.
        QFile::remove(fresh);
        *error = QStringLiteral("could not update %1: %2").arg(target, why);
        return false;
    }
    report(QStringLiteral("updated %1 from %2").arg(target, source));
    return true;
}

} // namespace

bool PlaceSaverProgram(const TSaverLocation& saver, const QString& programFolder,
                       const TReport& report, QString* error, TProgramPlacement placement) {
    const QFileInfo placed(saver.Executable);
    if (placed.exists()) {
        // isFile and isExecutable follow links, so an existing link to an executable program is
        // kept as it is.
        if (!placed.isFile() || !placed.isExecutable()) {
            *error =
                QStringLiteral("%1 exists but is not an executable file").arg(saver.Executable);
            return false;
        }
        report(QStringLiteral("%1 is there already").arg(saver.Executable));
    } else {
        // The program is the file `imagesaver` in programFolder.
        const QString program = QDir::cleanPath(programFolder + QStringLiteral("/imagesaver"));
        if (!QFileInfo(program).isExecutable()) {
            *error =
                QStringLiteral("the saver program %1 is missing (build it first)").arg(program);
            return false;
        }
        if (!PlaceLinkOrCopy(program, saver.Executable, placement, report, error)) return false;
    }
    const QString library = ProgramLibrary(programFolder);
    const QString libraryTarget = saver.Folder + QStringLiteral("/libmpegdll.so");
    // The library is placed only when one was found and nothing, not even a dangling link, stands
    // at the target. Its result becomes the function's result.
    if (!library.isEmpty() && !QFileInfo(libraryTarget).exists() &&
        !QFileInfo(libraryTarget).isSymLink())
        return PlaceLinkOrCopy(library, libraryTarget, placement, report, error);
    return true;
}

bool UpdateSaverPrograms(const QString& folder, const QString& programFolder,
                         const TReport& report, QString* error) {
    // absolutePath does not resolve links, unlike FindSaver's canonical path.
    const QString absolute = QDir(folder).absolutePath();
    QStringList executables;
    for (const QString& settings :
         QDir(absolute).entryList({QStringLiteral("*.002")}, QDir::Files, QDir::Name)) {
        const QString executable = SaverAt(absolute, settings.chopped(4)).Executable;
        // A settings file counts as a saver only when its executable is a file. isFile follows
        // links, so linked executables are listed, and RenewCopy reports them as links.
        if (QFileInfo(executable).isFile()) executables << executable;
    }
    if (executables.isEmpty()) {
        *error = QStringLiteral("%1 holds no saver (a NAME.002 with its program NAME beside it)")
                     .arg(folder);
        return false;
    }
    const QString program = QDir::cleanPath(programFolder + QStringLiteral("/imagesaver"));
    // Stops at the first failure; executables renewed before it stay renewed.
    for (const QString& executable : executables)
        if (!RenewCopy(program, executable, report, error)) return false;
    const QString library = ProgramLibrary(programFolder);
    const QString libraryTarget = absolute + QStringLiteral("/libmpegdll.so");
    // The library is renewed only when the folder holds one already; this function never adds it.
    if (!library.isEmpty() && (QFileInfo::exists(libraryTarget) ||
                               QFileInfo(libraryTarget).isSymLink()))
        return RenewCopy(library, libraryTarget, report, error);
    return true;
}
