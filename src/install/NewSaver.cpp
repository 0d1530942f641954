#include "install/NewSaver.h"

#include "settings/MediaLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Builds the entries of one media section.
class TEntryMaker {
public:
    TEntryMaker(const TSaverLocation& saver, bool copy, bool extraFormats, const TReport& report,
                QString* error)
        : FSaver(saver), FCopy(copy), FExtraFormats(extraFormats), FReport(report), FError(error) {}

    bool AddFile(const QString& path, const QString& subfolder) {
        return Add(FCopy ? CopiedFileEntry(FSaver, path, subfolder, PlainCopy, FReport, FError)
                         : ReferredEntry(path, FError));
    }

    bool AddPictureFolder(const QString& path) {
        return Add(FCopy ? CopiedPictureFolderEntry(FSaver, path, FExtraFormats, PlainCopy, FReport,
                                                    FError)
                         : ReferredEntry(path, FError));
    }

    QList<std::pair<QString, bool>> Keys;

private:
    bool Add(const QString& entry) {
        if (entry.isEmpty()) return false;
        Keys.append({MediaEntryKey(entry), true});
        return true;
    }

    const TSaverLocation& FSaver;
    bool FCopy;
    bool FExtraFormats;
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
        if (!options.CopyMedia && ReferredEntry(path, error).isEmpty()) return false;
    }
    return true;
}

// The new saver's settings: the key table's defaults, its name, the formats of today's
// photos, then the values given.
TSaverSetting NewSettings(const TSaverLocation& saver, const TNewSaver& options) {
    TSaverSetting fresh;
    fresh.ScrName = saver.Name;
    fresh.ExtraFormats = true;
    for (const TSettingAssignment& a : options.Settings) ApplyAssignment(fresh, a);
    return fresh;
}

// The settings file, written through the saver's own settings code: every key of the key
// table, then the media sections and the effects switched off.
bool WriteNewSettings(const TSaverLocation& saver, const TNewSaver& options, TSaverSetting fresh,
                      const TEntryMaker& pictures, const TEntryMaker& music, QString* error) {
    SetExecutablePath(saver.Executable);
    LocateSettingsFile();
    fresh.TempImageFile = Settings.TempImageFile;
    QList<TSettingAssignment> neverWrittenBack;
    for (const TSettingAssignment& a : options.Settings)
        if (!a.Key->WrittenBack) neverWrittenBack << a;
    Settings = fresh;
    try {
        WriteSettings();
    } catch (const TSettingsWriteError& e) {
        *error = QString::fromUtf8(e.what()) + QStringLiteral(": ") +
                 WriteFailureReason(SettingsFileName);
        return false;
    }
    return WriteAssignments(SettingsIni, neverWrittenBack, error) &&
           WriteMediaSection(SettingsIni, QStringLiteral("Pictures"), pictures.Keys, error) &&
           WriteMediaSection(SettingsIni, QStringLiteral("Music"), music.Keys, error) &&
           (!options.Effects || WriteEffects(SettingsIni, *options.Effects, error));
}

} // namespace

bool MakeNewSaver(const TNewSaver& options, const QString& programFolder, const TReport& report,
                  TSaverLocation* made, QString* error) {
    const QString folder = Absolute(options.Folder);
    const QString name = options.Name.isEmpty() ? QFileInfo(folder).fileName() : options.Name;
    if (!IsSaverName(name, error) || !CheckMedia(options, error)) return false;
    if (QFileInfo::exists(folder) && !QFileInfo(folder).isDir()) {
        *error = QStringLiteral("%1 is a file, not a folder").arg(folder);
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("could not make the folder %1").arg(folder);
        return false;
    }
    const TSaverLocation saver = SaverAt(QFileInfo(folder).canonicalFilePath(), name);
    if (QFileInfo::exists(SettingsFilePath(saver))) {
        *error = QStringLiteral("%1 holds the saver %2 already: change it with "
                                "imagesaver-tool set")
                     .arg(saver.Folder, name);
        return false;
    }
    if (!PlaceSaverProgram(saver, programFolder, report, error)) return false;

    const TSaverSetting settings = NewSettings(saver, options);
    TEntryMaker pictures(saver, options.CopyMedia, settings.ExtraFormats, report, error);
    for (const QString& path : options.Pictures) {
        const QString absolute = Absolute(path);
        const bool added = QFileInfo(absolute).isDir()
                               ? pictures.AddPictureFolder(absolute)
                               : pictures.AddFile(absolute, kPicturesFolder);
        if (!added) return false;
    }
    TEntryMaker music(saver, options.CopyMedia, settings.ExtraFormats, report, error);
    for (const QString& path : options.Music) {
        const QString absolute = Absolute(path);
        const QStringList files =
            QFileInfo(absolute).isDir() ? MusicFilesOf(absolute) : QStringList{absolute};
        for (const QString& file : files)
            if (!music.AddFile(file, kMusicFolder)) return false;
    }
    if (!WriteNewSettings(saver, options, settings, pictures, music, error)) return false;
    report(QStringLiteral("wrote %1").arg(SettingsFilePath(saver)));
    *made = saver;
    return true;
}
