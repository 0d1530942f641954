/*
 * Builds a new saver folder and writes a new saver's settings file. MakeNewSaver checks the name
 * and every media path, builds the settings from NewSaverSettings with the given assignments and
 * effects, and drops the pictures the saver would not show, all before anything is created. It
 * then makes the folder and runs FillSaver, which refuses an existing settings file, places the
 * program, turns each picture and music path into an entry through a TEntryMaker, and writes the
 * file with WriteNewSaverSettings. A TAddedFiles made before the folder is undone on any failure.
 * The settings writes go through one TProfileBatch, which is committed only when every part was
 * written.
 */
#include "install/NewSaver.h"

#include "platform/DesktopFont.h"
#include "settings/MediaLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Builds the entries of one media section.
class TEntryMaker {
public:
    // The copy flag chooses between copying each medium into the saver folder and referring to it
    // where it lies. The error pointer is shared with the entry functions.
    TEntryMaker(const TSaverLocation& saver, bool copy, TPictureFolderRule rule,
                const TReport& report, QString* error)
        : FSaver(saver), FCopy(copy), FRule(rule), FReport(report), FError(error) {}

    bool AddFile(const QString& path, const QString& subfolder) {
        return Add(FCopy ? CopiedFileEntry(FSaver, path, subfolder, PlainCopy, FReport, FError)
                         : ReferredEntry(path, FError));
    }

    bool AddPictureFolder(const QString& path) {
        return Add(FCopy ? CopiedPictureFolderEntry(FSaver, path, FRule, PlainCopy, FReport, FError)
                         : ReferredEntry(path, FError));
    }

    // Each pair is an entry's key with true, the form WriteMediaSection takes, in the order the
    // entries were added.
    QList<std::pair<QString, bool>> Keys;

private:
    bool Add(const QString& entry) {
        // An empty entry counts as failure, and the entry function was given FError for the
        // reason. Keys keeps what was added before the failure.
        if (entry.isEmpty()) return false;
        Keys.append({MediaEntryKey(entry), true});
        return true;
    }

    const TSaverLocation& FSaver;
    bool FCopy;
    TPictureFolderRule FRule;
    const TReport& FReport;
    QString* FError;
};

QString Absolute(const QString& path) {
    // The path is resolved against the working directory and ".." is removed; for example,
    // "pics/../a.jpg" in "/home/u" becomes "/home/u/a.jpg".
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// Every media path exists, and can stand as an entry where it is referred to.
bool CheckMedia(const TNewSaver& options, QString* error) {
    // Every path is checked before a folder is made, so a missing one fails with nothing created.
    for (const QString& path : options.Pictures + options.Music) {
        if (!QFileInfo::exists(path)) {
            *error = QStringLiteral("no such file or folder: %1").arg(path);
            return false;
        }
        // When media are referred to, an entry is built here only as a test, and the result is
        // discarded.
        if (!options.CopyMedia && ReferredEntry(path, error).isEmpty()) return false;
    }
    return true;
}

// The picture paths (absolute) the saver will show something of; every other one is reported
// with the reason and left out.
QStringList ShownPictures(const QStringList& paths, TPictureFolderRule rule,
                          const TReport& report) {
    QStringList shown;
    for (const QString& path : paths) {
        const QString absolute = Absolute(path);
        const QString problem = PicturePathProblem(absolute, rule, report);
        if (problem.isEmpty())
            shown << absolute;
        else
            report(QStringLiteral("not shown: %1: %2").arg(path, problem));
    }
    return shown;
}

bool WriteNewSettings(const TSaverLocation& saver, const TSaverSetting& values,
                      const TEntryMaker& pictures, const TEntryMaker& music, QString* error) {
    const TProfileFile file(SettingsFilePath(saver));
    return WriteNewSaverSettings(file, values, pictures.Keys, music.Keys, error);
}

// Places the program, the media and the settings file into the folder, which exists.
bool FillSaver(const TSaverLocation& saver, const TNewSaver& options, const QStringList& shown,
               const TSaverSetting& settings, const QString& programFolder, const TReport& report,
               QString* error) {
    const QString settingsPath = SettingsFilePath(saver);
    // The symlink test also catches a dangling link, which exists() reports as missing because it
    // follows the link.
    if (QFileInfo::exists(settingsPath) || QFileInfo(settingsPath).isSymLink()) {
        *error = QStringLiteral("%1 holds the saver %2 already: change it with "
                                "imagesaver-tool set")
                     .arg(saver.Folder, saver.Name);
        return false;
    }
    if (!PlaceSaverProgram(saver, programFolder, report, error, options.Program)) return false;
    TEntryMaker pictures(saver, options.CopyMedia, PictureFolderRule(settings), report, error);
    for (const QString& absolute : shown) {
        // A folder becomes one folder entry, handled under the picture-folder rule, and a file
        // becomes a file entry under the pictures subfolder.
        const bool added = QFileInfo(absolute).isDir()
                               ? pictures.AddPictureFolder(absolute)
                               : pictures.AddFile(absolute, kPicturesFolder);
        if (!added) return false;
    }
    TEntryMaker music(saver, options.CopyMedia, PictureFolderRule(settings), report, error);
    for (const QString& path : options.Music) {
        const QString absolute = Absolute(path);
        // A music folder expands to the files MusicFilesOf returns, while a music file stands
        // alone; music paths are not filtered the way pictures are.
        const QStringList files =
            QFileInfo(absolute).isDir() ? MusicFilesOf(absolute) : QStringList{absolute};
        for (const QString& file : files)
            if (!music.AddFile(file, kMusicFolder)) return false;
    }
    return WriteNewSettings(saver, settings, pictures, music, error);
}

} // namespace

TSaverSetting NewSaverSettings(const QString& name) {
    TSaverSetting fresh;
    fresh.EnabledEffects = DefaultEffects();
    fresh.ScrName = name;
    fresh.ExtraFormats = true;
    fresh.FontName = DesktopSansSerifFamily();
    return fresh;
}

bool WriteNewSaverSettings(const TProfileFile& file, const TSaverSetting& values,
                           const QList<std::pair<QString, bool>>& pictures,
                           const QList<std::pair<QString, bool>>& music, QString* error) {
    // A default-constructed setting is built once and serves as the reference for "not its
    // default".
    static const TSaverSetting defaults;
    QList<TSettingAssignment> keys;
    for (const TSettingKey& key : SettingKeys()) {
        const TSettingValue value = SettingValue(values, key);
        // For example, a key that is not written back and still has its default value is left out,
        // while a written-back key that is not our own option is always written.
        if ((key.WrittenBack && !IsOwnOption(key)) || value != SettingValue(defaults, key))
            keys.append({&key, value});
    }
    TProfileBatch batch(file);
    // Only the default effects count, and an effects section is written only when some default
    // effect is switched off.
    const TEffectSet effects = values.EnabledEffects & DefaultEffects();
    // The writes stop at the first one that fails, and that write's reason stays in error.
    const bool written = WriteAssignments(file, keys, error) &&
                         WriteMediaSection(file, QStringLiteral("Pictures"), pictures, error) &&
                         WriteMediaSection(file, QStringLiteral("Music"), music, error) &&
                         (effects == DefaultEffects() || WriteEffects(file, effects, error));
    if (written && !batch.Commit()) {
        *error = QStringLiteral("Unable to write to %1: %2")
                     .arg(file.FileName(), WriteFailureReason(file.FileName()));
        return false;
    }
    return written;
}

bool MakeNewSaver(const TNewSaver& options, const QString& programFolder, const TReport& report,
                  TSaverLocation* made, QString* error) {
    // After cleanPath, "/home/u/Beach/" with no name given yields the name "Beach".
    const QString folder = Absolute(options.Folder);
    const QString name = options.Name.isEmpty() ? QFileInfo(folder).fileName() : options.Name;
    if (!IsSaverName(name, error) || !CheckMedia(options, error)) return false;
    // An existing folder is accepted and filled, but a file at that path is refused.
    if (QFileInfo::exists(folder) && !QFileInfo(folder).isDir()) {
        *error = QStringLiteral("%1 is a file, not a folder").arg(folder);
        return false;
    }
    TSaverSetting settings = NewSaverSettings(name);
    // Assignments override the fresh settings, so ScrName stays the saver's name unless an
    // assignment sets it.
    for (const TSettingAssignment& a : options.Settings) ApplyAssignment(settings, a);
    if (options.Effects) settings.EnabledEffects = *options.Effects;
    const QStringList shown = ShownPictures(options.Pictures, PictureFolderRule(settings), report);
    // Giving no pictures at all is allowed; only a non-empty list that lost every picture fails.
    if (!options.Pictures.isEmpty() && shown.isEmpty()) {
        *error = QStringLiteral("the saver would show nothing: none of the pictures given can be "
                                "shown");
        return false;
    }

    const TAddedFiles added(folder);
    if (!MakeFolderPath(folder, error) ||
        !FillSaver(SaverAt(QFileInfo(folder).canonicalFilePath(), name), options, shown, settings,
                   programFolder, report, error)) {
        added.Undo();
        return false;
    }
    *made = SaverAt(QFileInfo(folder).canonicalFilePath(), name);
    report(QStringLiteral("wrote %1").arg(SettingsFilePath(*made)));
    return true;
}
