/*
 * Checks whether the saver can show picture files and folders, and copies pictures and music into
 * the saver folder's "pictures" and "music" subfolders, returning the settings-file entries that
 * name them. Entries for referred files come from ReferredEntry, which EntryProblem screens.
 * Copies go through CopyInto, which makes the folder (refusing a symbolic link), picks a name with
 * SafeName and UniqueName, and calls the caller's TCopyFile. CopiedPictureFolderEntry lists a
 * folder's pictures with AddPictureFolder, can drop those PictureProblem refuses, and rebuilds the
 * subfolder layout under a new folder. WriteMediaSection writes the collected keys with the values
 * 1 or 0.
 */
#include "install/SaverMedia.h"

#include "install/SettingAssignment.h"
#include "platform/RegularFile.h"
#include "settings/MediaLists.h"
#include "transition/Orvelscreen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cstring>
#include <unistd.h>

const QString kPicturesFolder = QStringLiteral("pictures");
const QString kMusicFolder = QStringLiteral("music");

namespace {

// The endings of the files a music folder contributes.
const QStringList kMusicEndings = {
    QStringLiteral("mp3"),  QStringLiteral("ogg"), QStringLiteral("oga"), QStringLiteral("opus"),
    QStringLiteral("flac"), QStringLiteral("wav"), QStringLiteral("mid"), QStringLiteral("midi"),
    QStringLiteral("m4a"),  QStringLiteral("aac"), QStringLiteral("wma")};

// What keeps an absolute path from standing as a media entry, or nothing: the saver reads '\'
// as a separator and "**" as '=', and the settings file trims blanks around keys.
QString EntryProblem(const QString& path) {
    // The checks run in order and the first problem found is the one returned.
    if (path.contains(u'\\')) return QStringLiteral("a backslash, which the saver reads as '/'");
    if (path.contains(QStringLiteral("**")))
        return QStringLiteral("\"**\", which the saver reads as '='");
    for (QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return QStringLiteral("a control character");
    // An absolute path starts with '/', so trimming can only change a blank at its end.
    if (path != path.trimmed()) return QStringLiteral("a blank at its end");
    return {};
}

// A file name a copy can carry into an entry (see EntryProblem).
QString SafeName(QString name) {
    // Every '*' is replaced, not only pairs, so "**" can never form; for example "a*b\c.jpg"
    // becomes "a_b_c.jpg".
    for (QChar& c : name)
        if (c == u'\\' || c == u'*' || c.unicode() < 0x20 || c.unicode() == 0x7f) c = u'_';
    name = name.trimmed();
    // A name made only of blanks becomes "_", so a copy always has a name.
    return name.isEmpty() ? QStringLiteral("_") : name;
}

// `name`, or "stem (2).ext", "stem (3).ext", ... when the folder holds that name in any case.
QString UniqueName(const QString& folder, const QString& name) {
    // The folder is listed once. For example, with "Beach.JPG" and "beach (2).jpg" present,
    // "beach.jpg" becomes "beach (3).jpg".
    const QStringList taken =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    const auto isTaken = [&](const QString& n) { return taken.contains(n, Qt::CaseInsensitive); };
    // dot > 0 keeps a name that starts with its only dot whole as the stem, so ".hidden" becomes
    // ".hidden (2)".
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name,
                  ending = dot > 0 ? name.mid(dot) : QString();
    QString candidate = name;
    for (int n = 2; isTaken(candidate); ++n)
        candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ending);
    return candidate;
}

// A media folder of the saver; never one that is a symbolic link (it could lead anywhere).
bool MakeFolder(const QString& path, QString* error) {
    if (QFileInfo(path).isSymLink()) {
        *error = QStringLiteral("%1 is a symbolic link: the saver's media are never written "
                                "through one")
                     .arg(path);
        return false;
    }
    return MakeFolderPath(path, error);
}

// The kind of picture the bytes hold, as Qt names it ("png"); empty when none it knows.
QString ContentKind(const QString& file) {
    return QString::fromLatin1(QImageReader::imageFormat(file));
}

// Copies a file into a folder under a safe, unused name; returns that name, empty on failure.
QString CopyInto(const QString& source, const QString& folder, const TCopyFile& copy,
                 const TReport& report, QString* error) {
    if (!MakeFolder(folder, error)) return {};
    const QString name = UniqueName(folder, SafeName(QFileInfo(source).fileName()));
    QString why;
    // The name was free when the folder was listed. PlainCopy passes the call to CopyFileBytes,
    // which refuses a target that exists.
    if (!copy(source, folder + u'/' + name, &why)) {
        *error = QStringLiteral("could not copy %1 into %2 (%3)").arg(source, folder, why);
        return {};
    }
    report(QStringLiteral("copied %1 to %2/%3").arg(source, folder, name));
    return name;
}

} // namespace

bool PlainCopy(const QString& source, const QString& target, QString* why) {
    return CopyFileBytes(source, target, why);
}

QString PictureProblem(const QString& file, bool extraFormats) {
    const QString extension = UpperExtension(file);
    // The ending's first character is dropped and the rest lower-cased for the messages. An ending
    // the decoder list lacks is refused before the file is read.
    if (extension.isEmpty() || !DecodedExtensions().contains(extension))
        return extension.isEmpty()
                   ? QStringLiteral("it has no picture ending (.jpg, .png, ...)")
                   : QStringLiteral("the saver shows no %1 files").arg(extension.mid(1).toLower());
    if (!extraFormats && IsExtraPictureEnding(extension))
        return QStringLiteral("%1 pictures show only with ExtraFormats on")
            .arg(extension.mid(1).toLower());
    const std::optional<QByteArray> bytes = ReadRegularFile(file, PictureMemoryBudget);
    if (!bytes) {
        // Opened again only to say why it could not be read.
        const TRegularDescriptor opened = OpenRegularDescriptor(file);
        if (opened.Fd >= 0) close(opened.Fd);
        if (opened.NotRegular) return QStringLiteral("it is not a regular file");
        // When the file opens now, there is no reason to give here. The code falls through without
        // bytes and ends with the "does not decode" message.
        if (opened.Fd < 0)
            return QStringLiteral("it cannot be read: %1")
                .arg(QString::fromLocal8Bit(strerror(opened.Error)));
    }
    TDecodeOptions options;
    // Extra endings were screened above, so extra formats are switched on here and only the
    // content is judged.
    options.ExtraFormats = true;
    options.StretchTo = [](QSize) { return QSize(16, 16); }; // the content is all that counts
    if (bytes && !DecodeBytes(*bytes, extension, options).isNull()) return {};
    const QString kind = ContentKind(file);
    const QString named = extension.mid(1).toLower();
    // Qt names JPEG files "jpeg", so a ".jpg" file holding one is no mismatch. A mismatch is
    // reported only when Qt recognised some kind.
    if (!kind.isEmpty() && kind != named && !(kind == u"jpeg" && named == u"jpg"))
        return QStringLiteral("it holds a %1 picture, not the %2 its name says").arg(kind, named);
    return QStringLiteral("it does not decode as a %1 picture (broken, cut short or too large)")
        .arg(named);
}

QString PictureFolderProblem(const QString& folder, TPictureFolderRule rule,
                             const TReport& report) {
    QStringList pictures;
    // The pictures are listed by the rule, then each is checked. A refused picture is reported and
    // the scan goes on.
    AddPictureFolder(folder, pictures, rule);
    int shown = 0;
    for (const QString& picture : std::as_const(pictures)) {
        const QString problem = PictureProblem(picture, rule.ExtraFormats);
        if (problem.isEmpty())
            ++shown;
        else
            report(QStringLiteral("not shown: %1: %2").arg(picture, problem));
    }
    // One picture the saver can show is enough for the folder to pass.
    if (shown > 0) return {};
    if (rule.Subfolders)
        return QStringLiteral("it holds no picture the saver shows, nor do its subfolders");
    // Only when subfolders are not searched does the message point out the subfolders that were
    // skipped.
    const bool subfolders = !QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty();
    return subfolders ? QStringLiteral("it holds no picture the saver shows (its subfolders are "
                                       "not looked into)")
                      : QStringLiteral("it holds no picture the saver shows");
}

QString PicturePathProblem(const QString& path, TPictureFolderRule rule, const TReport& report) {
    return QFileInfo(path).isDir() ? PictureFolderProblem(path, rule, report)
                                   : PictureProblem(path, rule.ExtraFormats);
}

bool NeedsExtraFormats(const QString& path, bool subfolders) {
    QStringList files{path};
    // A folder is replaced by the pictures it lists; a file path is checked as itself.
    if (QFileInfo(path).isDir()) {
        files.clear();
        AddPictureFolder(path, files, {true, subfolders});
    }
    return std::any_of(files.begin(), files.end(), [](const QString& file) {
        // PictureProblem runs with extra formats on, so only readability and content decide. Any
        // one such file is enough.
        return IsExtraPictureEnding(UpperExtension(file)) && PictureProblem(file, true).isEmpty();
    });
}

QStringList MusicFilesOf(const QString& folder) {
    QStringList files;
    // Only the folder's own files are listed, sorted by name ignoring case. The ending is what
    // follows the last dot, compared ignoring case, so "Song.MP3" counts.
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (kMusicEndings.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive))
            files << folder + u'/' + name;
    return files;
}

QString ReferredEntry(const QString& path, QString* error) {
    // For example, "pics" with the current folder /home/x gives "/home/x/pics/" when it is a
    // folder.
    QString entry = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    // The final '/' marks the entry as a folder, which the saver expands when it starts.
    if (QFileInfo(entry).isDir() && !entry.endsWith(u'/')) entry += u'/';
    const QString problem = EntryProblem(entry);
    if (problem.isEmpty()) return entry;
    *error = QStringLiteral("%1 holds %2: copy it into the saver instead of referring to it")
                 .arg(path, problem);
    return {};
}

QString CopiedFileEntry(const TSaverLocation& saver, const QString& file, const QString& subfolder,
                        const TCopyFile& copy, const TReport& report, QString* error) {
    const QString name = CopyInto(file, saver.Folder + u'/' + subfolder, copy, report, error);
    // For example, subfolder "music" and a copy named "song.mp3" give "music\song.mp3".
    return name.isEmpty() ? QString() : subfolder + u'\\' + name;
}

QString CopiedPictureFolderEntry(const TSaverLocation& saver, const QString& folder,
                                 TPictureFolderRule rule, const TCopyFile& copy,
                                 const TReport& report, QString* error, bool checkContent) {
    QStringList pictures;
    AddPictureFolder(folder, pictures, rule); // what the saver will take from it
    // With checkContent false, every listed picture is copied, even one that would not decode.
    if (checkContent)
        pictures.removeIf([rule](const QString& p) {
            return !PictureProblem(p, rule.ExtraFormats).isEmpty();
        });
    const QString parent = saver.Folder + u'/' + kPicturesFolder;
    if (!MakeFolder(parent, error)) return {};
    const QString name =
        UniqueName(parent, SafeName(QFileInfo(QDir::cleanPath(folder)).fileName()));
    const QString copied = parent + u'/' + name;
    if (!MakeFolder(copied, error)) return {};
    // A subfolder's pictures keep their place below the copy, so that the copy expands in
    // the same order as the folder.
    const QString root = folder.endsWith(u'/') ? folder : folder + u'/';
    for (const QString& picture : pictures) {
        // root ends in '/', so cutting it off leaves the relative path. For example, root "/p/"
        // and picture "/p/x/y/a.jpg" give [x, y, a.jpg]; dropping the file name leaves the target
        // copied/x/y.
        QStringList below = picture.mid(root.size()).split(u'/');
        below.removeLast();
        QString target = copied;
        for (const QString& subfolder : std::as_const(below)) target += u'/' + SafeName(subfolder);
        // CopyInto makes the missing target folders. The first failure stops the copy, and files
        // copied before it stay.
        if (CopyInto(picture, target, copy, report, error).isEmpty()) return {};
    }
    // For example, a folder named "Trip" gives "pictures\Trip\".
    return kPicturesFolder + u'\\' + name + u'\\';
}

QString MediaEntryKey(const QString& entry) {
    // For example, "a=b.jpg" becomes "a**b.jpg".
    return QString(entry).replace(u'=', QStringLiteral("**"));
}

bool WriteMediaSection(const TProfileFile& file, const QString& section,
                       const QList<std::pair<QString, bool>>& keys, QString* error) {
    QList<std::pair<QString, QString>> lines;
    for (const auto& [key, on] : keys)
        lines.append({key, on ? QStringLiteral("1") : QStringLiteral("0")});
    if (file.WriteSectionKeys(section, lines)) return true;
    *error = QStringLiteral("Unable to write to %1: %2")
                 .arg(file.FileName(), WriteFailureReason(file.FileName()));
    return false;
}
