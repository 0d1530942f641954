#include "maker/SaverFolderWriter.h"

#include "install/SaverMedia.h"
#include "install/SettingAssignment.h"
#include "platform/ProfileFile.h"
#include "settings/MediaLists.h"
#include "show/Descrambler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

QString GivenProgramFolder;

const QString kPictures = QStringLiteral("Pictures");
const QString kMusic = QStringLiteral("Music");

bool Fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

// Pictures of a saver that scrambles them are copied scrambled (the same transformation
// unscrambles).
bool ScrambledCopy(const QString& source, const QString& target, QString* why) {
    try {
        DescrambleFile(source, target);
        return true;
    } catch (const std::exception& e) {
        *why = QString::fromLocal8Bit(e.what());
        return false;
    }
}

// The file an entry names as the saver started from `folder` finds it; empty when none.
QString ResolvedEntry(const TMediaEntry& e, const QString& folder) {
    QString entry = e.Key.isEmpty() ? MediaEntryKey(e.Path) : e.Key;
    const QString old = SaverFolder;
    SaverFolder = folder;
    const bool ok = ResolveMediaEntry(entry);
    SaverFolder = old;
    return ok ? LocalPath(entry) : QString();
}

bool Inside(const QString& path, const QString& folder) {
    return QFileInfo(path).absoluteFilePath().startsWith(folder);
}

// Where the entries of one media section go.
struct TPlacing {
    TSaverLocation Saver;
    QString SourceFolder; // ends with '/'
    QString Folder;       // Saver.Folder + '/'
    bool Copy;
    bool Pictures;
    bool ExtraFormats; // a copied picture folder brings its PNG, WebP and TIFF files too
    TCopyFile CopyFile;
    TReport Report;
};

// The entry to write for `e`, or empty with the reason. An entry is placed anew when it was
// added in the maker (it has no key yet) or names a file of the source folder that a saver
// in another folder would not find; every other entry stays as the file has it.
QString PlacedEntry(const TMediaEntry& e, const TPlacing& p, QString* error) {
    const QString written = e.Key.isEmpty() ? MediaEntryKey(e.Path) : e.Key;
    const QString resolved = ResolvedEntry(e, p.SourceFolder);
    const bool moved = p.SourceFolder != p.Folder && Inside(resolved, p.SourceFolder);
    if (resolved.isEmpty() || resolved.contains(QStringLiteral("://")) ||
        !(e.Key.isEmpty() || moved))
        return written;
    const bool folder = FolderExists(resolved);
    if (Inside(resolved, p.Folder)) {
        QString relative = QDir(p.Folder).relativeFilePath(resolved).replace(u'/', u'\\');
        return MediaEntryKey(folder ? relative + u'\\' : relative);
    }
    // The saver plays no music folder: such an entry is referred to, never copied.
    QString entry;
    if (p.Copy && folder && p.Pictures)
        entry = CopiedPictureFolderEntry(p.Saver, resolved, p.ExtraFormats, p.CopyFile, p.Report,
                                         error);
    else if (p.Copy && !folder)
        entry = CopiedFileEntry(p.Saver, resolved, p.Pictures ? kPicturesFolder : kMusicFolder,
                                p.CopyFile, p.Report, error);
    else
        entry = ReferredEntry(resolved, error);
    return entry.isEmpty() ? QString() : MediaEntryKey(entry);
}

bool PlaceEntries(TMediaEntries& entries, const TPlacing& p, QString* error) {
    for (TMediaEntry& e : entries) {
        const QString key = PlacedEntry(e, p, error);
        if (key.isEmpty()) return false;
        e = MediaEntryFromKey(key, e.Enabled);
    }
    return true;
}

// Every key that differs from what the file holds; for a new file every key the saver
// writes back, and the others when they are set.
QList<TSettingAssignment> ChangedKeys(const TSaverWrite& w) {
    const TSaverSetting defaults;
    QList<TSettingAssignment> changed;
    for (const TSettingKey& key : SettingKeys()) {
        const TSettingValue now = SettingValue(*w.Values, key);
        if (w.Saved ? now != SettingValue(*w.Saved, key)
                    : key.WrittenBack || now != SettingValue(defaults, key))
            changed.append({&key, now});
    }
    return changed;
}

bool WriteEntries(const TProfileFile& file, const QString& section, const TMediaEntries& now,
                  const TMediaEntries& saved, bool newFile, QString* error) {
    if (newFile ? now.isEmpty() : now == saved) return true;
    QList<std::pair<QString, bool>> keys;
    for (const TMediaEntry& e : now) keys.append({e.Key, e.Enabled});
    return WriteMediaSection(file, section, keys, error);
}

bool WriteSettingsFile(const QString& path, const TSaverWrite& w, QString* error) {
    const TProfileFile file(path);
    const bool newFile = w.Saved == nullptr;
    const TEffectSet effects = w.Values->EnabledEffects;
    const bool effectsChanged =
        newFile ? effects != DefaultEffects() : effects != w.Saved->EnabledEffects;
    return WriteAssignments(file, ChangedKeys(w), error) &&
           (!effectsChanged || WriteEffects(file, effects, error)) &&
           WriteEntries(file, kPictures, w.Pictures, w.SavedPictures, newFile, error) &&
           WriteEntries(file, kMusic, w.Music, w.SavedMusic, newFile, error);
}

// The document's file copied to the new place, beside the target first, so a failed copy
// leaves the target as it was.
bool CopySettingsFile(const QString& source, const QString& target, QString* error) {
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (QFile::copy(source, part) && std::rename(QFile::encodeName(part).constData(),
                                                 QFile::encodeName(target).constData()) == 0)
        return true;
    QFile::remove(part);
    return Fail(
        error, QStringLiteral("Unable to write to %1: %2").arg(target, WriteFailureReason(target)));
}

} // namespace

QString SaverProgramFolder() {
    return GivenProgramFolder.isEmpty() ? ProgramFolder() : GivenProgramFolder;
}

void SetDefaultProgramFolder(const QString& folder) {
    GivenProgramFolder = folder;
}

bool WriteSaverFolder(TSaverWrite& w, QString* error) {
    QString why;
    if (!IsSaverName(w.Name, &why)) return Fail(error, why);
    const bool scramble = w.Values->ImageEncrypt;
    if (scramble && !w.CopyMedia)
        return Fail(error, QStringLiteral("Scrambled pictures are written as copies: choose to "
                                          "copy the media into the saver folder"));
    if (!QDir().mkpath(w.Folder))
        return Fail(error, QStringLiteral("Cannot make the folder %1").arg(w.Folder));
    const TSaverLocation saver = SaverAt(QDir(w.Folder).canonicalPath(), w.Name);
    w.Folder = saver.Folder + u'/';
    if (!PlaceSaverProgram(saver, SaverProgramFolder(), w.Report, &why)) return Fail(error, why);

    const QString settings = SettingsFilePath(saver);
    if (!w.SourceSettings.isEmpty() && QFileInfo(w.SourceSettings) != QFileInfo(settings) &&
        !CopySettingsFile(w.SourceSettings, settings, error))
        return false;
    const QString source =
        w.SourceSettings.isEmpty() ? w.Folder : QFileInfo(w.SourceSettings).canonicalPath() + u'/';
    TPlacing placing{saver,
                     source,
                     w.Folder,
                     w.CopyMedia,
                     true,
                     w.Values->ExtraFormats,
                     scramble ? TCopyFile(ScrambledCopy) : TCopyFile(PlainCopy),
                     w.Report};
    if (!PlaceEntries(w.Pictures, placing, &why)) return Fail(error, why);
    placing.Pictures = false;
    placing.CopyFile = PlainCopy;
    if (!PlaceEntries(w.Music, placing, &why)) return Fail(error, why);
    if (!w.ReplaceSettings) return WriteSettingsFile(settings, w, &why) || Fail(error, why);
    const QString part = settings + QStringLiteral(".part");
    QFile::remove(part);
    if (WriteSettingsFile(part, w, &why) &&
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(settings).constData()) == 0)
        return true;
    QFile::remove(part);
    return Fail(error, why.isEmpty() ? QStringLiteral("Unable to write to %1: %2")
                                           .arg(settings, WriteFailureReason(settings))
                                     : why);
}
