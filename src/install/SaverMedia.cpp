#include "install/SaverMedia.h"

#include "install/SettingAssignment.h"
#include "platform/RegularFile.h"
#include "settings/MediaLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    if (path.contains(u'\\')) return QStringLiteral("a backslash, which the saver reads as '/'");
    if (path.contains(QStringLiteral("**")))
        return QStringLiteral("\"**\", which the saver reads as '='");
    for (QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return QStringLiteral("a control character");
    if (path != path.trimmed()) return QStringLiteral("a blank at its end");
    return {};
}

// A file name a copy can carry into an entry (see EntryProblem).
QString SafeName(QString name) {
    for (QChar& c : name)
        if (c == u'\\' || c == u'*' || c.unicode() < 0x20 || c.unicode() == 0x7f) c = u'_';
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("_") : name;
}

// `name`, or "stem (2).ext", "stem (3).ext", ... when the folder holds that name in any case.
QString UniqueName(const QString& folder, const QString& name) {
    const QStringList taken =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    const auto isTaken = [&](const QString& n) { return taken.contains(n, Qt::CaseInsensitive); };
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = dot > 0 ? name.left(dot) : name,
                  ending = dot > 0 ? name.mid(dot) : QString();
    QString candidate = name;
    for (int n = 2; isTaken(candidate); ++n)
        candidate = QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(ending);
    return candidate;
}

bool MakeFolder(const QString& path, QString* error) {
    if (QDir().mkpath(path)) return true;
    *error = QStringLiteral("could not make the folder %1").arg(path);
    return false;
}

// Copies a file into a folder under a safe, unused name; returns that name, empty on failure.
QString CopyInto(const QString& source, const QString& folder, const TCopyFile& copy,
                 const TReport& report, QString* error) {
    if (!MakeFolder(folder, error)) return {};
    const QString name = UniqueName(folder, SafeName(QFileInfo(source).fileName()));
    QString why;
    if (!copy(source, folder + u'/' + name, &why)) {
        *error = QStringLiteral("could not copy %1 into %2 (%3)").arg(source, folder, why);
        return {};
    }
    report(QStringLiteral("copied %1 to %2/%3").arg(source, folder, name));
    return name;
}

} // namespace

bool PlainCopy(const QString& source, const QString& target, QString* why) {
    // Only a regular file is copied, and opening it never waits (a FIFO put in its place).
    QFile file;
    if (!OpenRegularFile(file, source)) {
        *why = QStringLiteral("not a readable regular file");
        return false;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) { // never over an existing file
        *why = out.errorString();
        return false;
    }
    constexpr qint64 kBlock = qint64(1) << 20;
    while (!file.atEnd()) {
        const QByteArray block = file.read(kBlock);
        if (block.isEmpty() || out.write(block) != block.size()) break;
    }
    if (file.atEnd() && file.error() == QFileDevice::NoError && out.flush()) return true;
    *why = file.error() != QFileDevice::NoError ? file.errorString() : out.errorString();
    out.remove();
    return false;
}

QStringList MusicFilesOf(const QString& folder) {
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (kMusicEndings.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive))
            files << folder + u'/' + name;
    return files;
}

QString ReferredEntry(const QString& path, QString* error) {
    QString entry = QDir::cleanPath(QDir::current().absoluteFilePath(path));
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
    return name.isEmpty() ? QString() : subfolder + u'\\' + name;
}

QString CopiedPictureFolderEntry(const TSaverLocation& saver, const QString& folder,
                                 bool extraFormats, const TCopyFile& copy, const TReport& report,
                                 QString* error) {
    QStringList pictures;
    AddPictureFolder(folder, pictures, extraFormats); // what the saver will take from it
    const QString parent = saver.Folder + u'/' + kPicturesFolder;
    if (!MakeFolder(parent, error)) return {};
    const QString name =
        UniqueName(parent, SafeName(QFileInfo(QDir::cleanPath(folder)).fileName()));
    if (!MakeFolder(parent + u'/' + name, error)) return {};
    for (const QString& picture : pictures)
        if (CopyInto(picture, parent + u'/' + name, copy, report, error).isEmpty()) return {};
    return kPicturesFolder + u'\\' + name + u'\\';
}

QString MediaEntryKey(const QString& entry) {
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
