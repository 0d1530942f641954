#include "install/NewSaver.h"

#include "settings/MediaLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kPictures = QStringLiteral("pictures");
const QString kMusic = QStringLiteral("music");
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

QString ReferProblem(const QString& path, const QString& problem) {
    return QStringLiteral("%1 holds %2: copy it into the saver instead of referring to it")
        .arg(path, problem);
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
QString CopyInto(const QString& source, const QString& folder, const TReport& report,
                 QString* error) {
    if (!MakeFolder(folder, error)) return {};
    const QString name = UniqueName(folder, SafeName(QFileInfo(source).fileName()));
    QFile file(source);
    if (!file.copy(folder + u'/' + name)) {
        *error = QStringLiteral("could not copy %1 into %2 (%3)")
                     .arg(source, folder, file.errorString());
        return {};
    }
    report(QStringLiteral("copied %1 to %2/%3").arg(source, folder, name));
    return name;
}

// Builds the entries of one media section.
class TEntryMaker {
public:
    TEntryMaker(const TSaverLocation& saver, bool copy, const TReport& report, QString* error)
        : FSaver(saver), FCopy(copy), FReport(report), FError(error) {}

    bool AddFile(const QString& path, const QString& subfolder) {
        if (!FCopy) return Refer(path);
        const QString name = CopyInto(path, FSaver.Folder + u'/' + subfolder, FReport, FError);
        if (name.isEmpty()) return false;
        Entries << subfolder + u'\\' + name;
        return true;
    }

    bool AddPictureFolder(const QString& path) {
        if (!FCopy) return Refer(path + u'/');
        QStringList pictures;
        ::AddPictureFolder(path, pictures);
        const QString parent = FSaver.Folder + u'/' + kPictures;
        if (!MakeFolder(parent, FError)) return false;
        const QString name = UniqueName(parent, SafeName(QFileInfo(path).fileName()));
        if (!MakeFolder(parent + u'/' + name, FError)) return false;
        for (const QString& picture : pictures)
            if (CopyInto(picture, parent + u'/' + name, FReport, FError).isEmpty()) return false;
        Entries << kPictures + u'\\' + name + u'\\';
        return true;
    }

    QStringList Entries;

private:
    bool Refer(const QString& entry) {
        const QString problem = EntryProblem(entry);
        if (!problem.isEmpty()) {
            *FError = ReferProblem(entry, problem);
            return false;
        }
        Entries << entry;
        return true;
    }

    const TSaverLocation& FSaver;
    bool FCopy;
    const TReport& FReport;
    QString* FError;
};

QString Absolute(const QString& path) {
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// Every media path exists, and can stand as an entry where it is referred to.
bool CheckMedia(const TNewSaver& options, QString* error) {
    for (const QString& path : options.Pictures + options.Music) {
        if (!QFileInfo::exists(path)) {
            *error = QStringLiteral("no such file or folder: %1").arg(path);
            return false;
        }
        const QString problem = options.CopyMedia ? QString() : EntryProblem(Absolute(path));
        if (!problem.isEmpty()) {
            *error = ReferProblem(path, problem);
            return false;
        }
    }
    return true;
}

bool WriteMediaSection(const QString& section, const QStringList& entries, QString* error) {
    for (QString entry : entries)
        if (!SettingsIni.WriteBool(section, entry.replace(u'=', QStringLiteral("**")), true)) {
            *error = QStringLiteral("Unable to write to %1: %2")
                         .arg(SettingsFileName, WriteFailureReason(SettingsFileName));
            return false;
        }
    return true;
}

// The settings file, written through the saver's own settings code: every key of the key
// table, then the media sections and the effects switched off.
bool WriteNewSettings(const TSaverLocation& saver, const TNewSaver& options,
                      const QStringList& pictures, const QStringList& music, QString* error) {
    SetExecutablePath(saver.Executable);
    LocateSettingsFile();
    TSaverSetting fresh;
    fresh.ScrName = saver.Name;
    fresh.TempImageFile = Settings.TempImageFile;
    QList<TSettingAssignment> neverWrittenBack;
    for (const TSettingAssignment& a : options.Settings) {
        ApplyAssignment(fresh, a);
        if (!a.Key->WrittenBack) neverWrittenBack << a;
    }
    Settings = fresh;
    try {
        WriteSettings();
    } catch (const TSettingsWriteError& e) {
        *error = QString::fromUtf8(e.what()) + QStringLiteral(": ") +
                 WriteFailureReason(SettingsFileName);
        return false;
    }
    return WriteAssignments(SettingsIni, neverWrittenBack, error) &&
           WriteMediaSection(QStringLiteral("Pictures"), pictures, error) &&
           WriteMediaSection(QStringLiteral("Music"), music, error) &&
           (!options.Effects || WriteEffects(SettingsIni, *options.Effects, error));
}

} // namespace

QStringList MusicFilesOf(const QString& folder) {
    QStringList files;
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase))
        if (kMusicEndings.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive))
            files << folder + u'/' + name;
    return files;
}

bool MakeNewSaver(const TNewSaver& options, const QString& programFolder, const TReport& report,
                  TSaverLocation* made, QString* error) {
    const QString folder = Absolute(options.Folder);
    const QString name = options.Name.isEmpty() ? QFileInfo(folder).fileName() : options.Name;
    if (!IsSaverName(name, error) || !CheckMedia(options, error)) return false;
    if (QFileInfo::exists(folder) && !QFileInfo(folder).isDir()) {
        *error = QStringLiteral("%1 is a file, not a folder").arg(folder);
        return false;
    }
    if (!MakeFolder(folder, error)) return false;
    const TSaverLocation saver = SaverAt(QFileInfo(folder).canonicalFilePath(), name);
    if (QFileInfo::exists(SettingsFilePath(saver))) {
        *error = QStringLiteral("%1 holds the saver %2 already: change it with "
                                "imagesaver-tool set")
                     .arg(saver.Folder, name);
        return false;
    }
    if (!PlaceSaverProgram(saver, programFolder, report, error)) return false;

    TEntryMaker pictures(saver, options.CopyMedia, report, error);
    for (const QString& path : options.Pictures) {
        const QString absolute = Absolute(path);
        const bool added = QFileInfo(absolute).isDir() ? pictures.AddPictureFolder(absolute)
                                                       : pictures.AddFile(absolute, kPictures);
        if (!added) return false;
    }
    TEntryMaker music(saver, options.CopyMedia, report, error);
    for (const QString& path : options.Music) {
        const QString absolute = Absolute(path);
        const QStringList files =
            QFileInfo(absolute).isDir() ? MusicFilesOf(absolute) : QStringList{absolute};
        for (const QString& file : files)
            if (!music.AddFile(file, kMusic)) return false;
    }
    if (!WriteNewSettings(saver, options, pictures.Entries, music.Entries, error)) return false;
    report(QStringLiteral("wrote %1").arg(SettingsFilePath(saver)));
    *made = saver;
    return true;
}
