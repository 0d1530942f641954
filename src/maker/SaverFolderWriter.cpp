#include "maker/SaverFolderWriter.h"

#include "install/NewSaver.h"
#include "install/SaverMedia.h"
#include "install/SettingAssignment.h"
#include "platform/ProfileFile.h"
#include "settings/MediaLists.h"
#include "show/Descrambler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

QStringList ResolvedEntries(const TMediaEntries& entries, const QString& folder) {
    QStringList files;
    for (const TMediaEntry& e : entries) files << ResolvedEntry(e, folder);
    return files;
}

// The folder a saver whose entries come from `w` reads them from: the source settings
// file's folder, else the saver folder itself. Ends with '/'.
QString SourceFolderOf(const TSaverWrite& w) {
    if (!w.SourceSettings.isEmpty()) return QFileInfo(w.SourceSettings).canonicalPath() + u'/';
    const QString canonical = QFileInfo(w.Folder).canonicalFilePath();
    return (canonical.isEmpty() ? QDir(w.Folder).absolutePath() : canonical) + u'/';
}

bool Inside(const QString& path, const QString& folder) {
    return QFileInfo(path).absoluteFilePath().startsWith(folder);
}

// How far a write is, in files (see TSaverWrite::Progress), and whether it goes on. Within
// an entry each copied file counts (up to the entry's files: a folder's copy leaves out what
// the saver would not show); the entry counts whole once placed.
class TTally {
public:
    TTally(const TSaverWrite& w, qint64 total) : FWrite(w), FTotal(total) { Tell(); }
    bool Cancelled() const { return FWrite.Cancelled(); }
    void Grow(qint64 files) {
        FTotal += files;
        Tell();
    }
    void StartEntry(qint64 files) {
        FEntry = files;
        FInEntry = 0;
    }
    void FileDone() {
        if (FInEntry >= FEntry) return;
        ++FInEntry;
        Tell();
    }
    void EntryDone() {
        FBefore += FEntry;
        FEntry = FInEntry = 0;
        Tell();
    }

private:
    void Tell() { FWrite.Progress(FBefore + FInEntry, FTotal); }
    const TSaverWrite& FWrite;
    qint64 FTotal, FBefore = 0, FEntry = 0, FInEntry = 0;
};

// `copy` as the tally sees it: refused once the write is cancelled, counted when done.
TCopyFile Tallied(const TCopyFile& copy, TTally& tally) {
    return [copy, &tally](const QString& source, const QString& target, QString* why) {
        if (tally.Cancelled()) {
            *why = kSaveCancelled;
            return false;
        }
        const bool ok = copy(source, target, why);
        if (ok) tally.FileDone();
        return ok;
    };
}

// Where the entries of one media section go.
struct TPlacing {
    TSaverLocation Saver;
    QString SourceFolder; // ends with '/'
    QString Folder;       // Saver.Folder + '/'
    bool Copy;
    bool Pictures;
    TPictureFolderRule FolderRule; // what a copied picture folder brings
    // Pictures only: whether the source folder's own pictures are scrambled (as its settings
    // file says), and whether the saver's pictures must be.
    bool SourceScrambled;
    bool Scramble;
    TReport Report;
    TCopyFile PlainCopier; // a file that needs no change between plain and scrambled
    TTally* Tally;
    // Out: the saver's own pictures that stay where they are but must change between plain
    // and scrambled.
    QStringList* ToFlip;
};

// The picture files an entry stands for: the file, or the pictures of the folder (and of its
// subfolders with `subfolders`).
QStringList PictureFiles(const QString& resolved, bool subfolders) {
    if (!FolderExists(resolved)) return {resolved};
    QStringList files;
    AddPictureFolder(resolved, files, {true, subfolders});
    return files;
}

// The files an entry stands for in the progress: a picture folder's pictures (with its
// subfolders' by `subfolders`), one for a file, none for an address or a missing file (and a
// music folder, which is referred to).
qint64 EntryFiles(const QString& resolved, bool pictures, bool subfolders) {
    if (resolved.isEmpty() || resolved.contains(QStringLiteral("://"))) return 0;
    if (!FolderExists(resolved)) return 1;
    return pictures ? PictureFiles(resolved, subfolders).size() : 0;
}

// The entry to write for `e`, or empty with the reason. An entry is placed anew when it was
// added in the maker (it has no key yet), names a file of the source folder that a saver in
// another folder would not find, or (media copied in) names a file outside the saver folder;
// every other entry stays as the file has it. A picture is scrambled or unscrambled on its
// way when its source and the saver disagree.
QString PlacedEntry(const TMediaEntry& e, const QString& resolved, const TPlacing& p,
                    QString* error) {
    const QString written = EntryKey(e);
    if (resolved.isEmpty() || resolved.contains(QStringLiteral("://"))) return written;
    const bool inSource = Inside(resolved, p.SourceFolder);
    const bool inside = Inside(resolved, p.Folder);
    const bool sourceScrambled = p.Pictures && inSource && p.SourceScrambled;
    const bool scramble = p.Pictures && p.Scramble;
    const bool moved = p.SourceFolder != p.Folder && inSource;
    if (!(e.Key.isEmpty() || moved || (p.Copy && !inside))) {
        if (inside && inSource && sourceScrambled != scramble)
            *p.ToFlip << PictureFiles(resolved, p.FolderRule.Subfolders);
        return written;
    }
    const bool folder = FolderExists(resolved);
    if (inside) {
        QString relative = QDir(p.Folder).relativeFilePath(resolved).replace(u'/', u'\\');
        return MediaEntryKey(folder ? relative + u'\\' : relative);
    }
    const TCopyFile copy =
        Tallied(sourceScrambled != scramble ? TCopyFile(ScrambledCopy) : p.PlainCopier, *p.Tally);
    // The saver plays no music folder: such an entry is referred to, never copied.
    QString entry;
    if (p.Copy && folder && p.Pictures)
        entry = CopiedPictureFolderEntry(p.Saver, resolved, p.FolderRule, copy, p.Report, error,
                                         !sourceScrambled);
    else if (p.Copy && !folder)
        entry = CopiedFileEntry(p.Saver, resolved, p.Pictures ? kPicturesFolder : kMusicFolder,
                                copy, p.Report, error);
    else
        entry = ReferredEntry(resolved, error);
    return entry.isEmpty() ? QString() : MediaEntryKey(entry);
}

bool PlaceEntries(TMediaEntries& entries, const QStringList& files, const TPlacing& p,
                  QString* error) {
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (p.Tally->Cancelled()) return Fail(error, kSaveCancelled);
        TMediaEntry& e = entries[i];
        p.Tally->StartEntry(EntryFiles(files[i], p.Pictures, p.FolderRule.Subfolders));
        const QString key = PlacedEntry(e, files[i], p, error);
        if (key.isEmpty()) return false;
        e = MediaEntryFromKey(key, e.Enabled);
        p.Tally->EntryDone();
    }
    return true;
}

qint64 FilesOf(const QStringList& files, bool pictures, bool subfolders) {
    qint64 n = 0;
    for (const QString& f : files) n += EntryFiles(f, pictures, subfolders);
    return n;
}

// Turns the saver's own pictures between plain and scrambled: each new content is written
// beside its file first, and the files are replaced only once every one is written and the
// settings file says what they hold.
class TFlips {
public:
    bool Prepare(const QStringList& files, TTally& tally, QString* error) {
        tally.Grow(files.size());
        tally.StartEntry(files.size());
        for (const QString& file : files) {
            if (tally.Cancelled()) return Fail(error, kSaveCancelled);
            const QString part = QFileInfo(file).path() + QStringLiteral("/.") +
                                 QFileInfo(file).fileName() + QStringLiteral(".flip");
            QFile::remove(part);
            QString why;
            FParts.append({part, file});
            if (!ScrambledCopy(file, part, &why))
                return Fail(error, QStringLiteral("could not turn %1 between plain and "
                                                  "scrambled: %2")
                                       .arg(file, why));
            tally.FileDone();
        }
        tally.EntryDone();
        return true;
    }
    void Commit() {
        for (const auto& [part, file] : std::as_const(FParts))
            std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData());
        FParts.clear();
    }
    ~TFlips() {
        for (const auto& [part, file] : std::as_const(FParts)) QFile::remove(part);
    }

private:
    QList<std::pair<QString, QString>> FParts; // (written beside, file)
};

// Every key whose value differs from what the file holds.
QList<TSettingAssignment> ChangedKeys(const TSaverSetting& now, const TSaverSetting& saved) {
    QList<TSettingAssignment> changed;
    for (const TSettingKey& key : SettingKeys())
        if (SettingValue(now, key) != SettingValue(saved, key))
            changed.append({&key, SettingValue(now, key)});
    return changed;
}

QList<std::pair<QString, bool>> EntryKeys(const TMediaEntries& entries) {
    QList<std::pair<QString, bool>> keys;
    for (const TMediaEntry& e : entries) keys.append({e.Key, e.Enabled});
    return keys;
}

bool WriteEntries(const TProfileFile& file, const QString& section, const TMediaEntries& now,
                  const TMediaEntries& saved, QString* error) {
    return now == saved || WriteMediaSection(file, section, EntryKeys(now), error);
}

// A new file as `imagesaver-tool new` writes it; an existing one changes only what differs.
bool WriteSettingsFile(const QString& path, const TSaverWrite& w, QString* error) {
    const TProfileFile file(path);
    if (!w.Saved)
        return WriteNewSaverSettings(file, *w.Values, EntryKeys(w.Pictures), EntryKeys(w.Music),
                                     error);
    const TEffectSet effects = w.Values->EnabledEffects;
    return WriteAssignments(file, ChangedKeys(*w.Values, *w.Saved), error) &&
           (effects == w.Saved->EnabledEffects || WriteEffects(file, effects, error)) &&
           WriteEntries(file, kPictures, w.Pictures, w.SavedPictures, error) &&
           WriteEntries(file, kMusic, w.Music, w.SavedMusic, error);
}

// A file that holds no settings is replaced whole, by a new one written beside it first so that
// a failed write leaves it as it was; any other file changes only where it differs.
bool PutSettingsFile(const QString& path, const TSaverWrite& w, QString* why) {
    if (!w.ReplaceSettings) return WriteSettingsFile(path, w, why);
    const QString part = path + QStringLiteral(".part");
    QFile::remove(part);
    if (WriteSettingsFile(part, w, why) &&
        std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    if (why->isEmpty())
        *why = QStringLiteral("Unable to write to %1: %2").arg(path, WriteFailureReason(path));
    QFile::remove(part);
    return false;
}

// The document's file copied to the new place, beside the target first, so a failed copy
// leaves the target as it was.
bool CopySettingsFile(const QString& source, const QString& target, QString* error) {
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    QString why;
    if (CopyFileBytes(source, part, &why)) {
        if (std::rename(QFile::encodeName(part).constData(),
                        QFile::encodeName(target).constData()) == 0)
            return true;
        why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(part);
    }
    return Fail(error, QStringLiteral("Unable to write to %1: %2").arg(target, why));
}

// Places the program, the media and the settings file into the folder, which exists. The
// settings file comes last, after the last point where the write may be cancelled: until
// then the folder only gained files, which a failed write removes again.
bool FillSaverFolder(TSaverWrite& w, QString* error) {
    QString why;
    const bool scramble = w.Values->ImageEncrypt;
    const QString source = SourceFolderOf(w);
    const TSaverLocation saver = SaverAt(QDir(w.Folder).canonicalPath(), w.Name);
    w.Folder = saver.Folder + u'/';
    const QStringList pictureFiles = ResolvedEntries(w.Pictures, source);
    const QStringList musicFiles = ResolvedEntries(w.Music, source);
    const TPictureFolderRule folderRule = PictureFolderRule(*w.Values);
    TTally tally(w, FilesOf(pictureFiles, true, folderRule.Subfolders) +
                        FilesOf(musicFiles, false, false));
    if (!PlaceSaverProgram(saver, SaverProgramFolder(), w.Report, &why, w.Program)) return Fail(error, why);

    QStringList toFlip;
    TPlacing placing{saver,
                     source,
                     w.Folder,
                     w.CopyMedia,
                     true,
                     folderRule,
                     w.Saved && w.Saved->ImageEncrypt,
                     scramble,
                     w.Report,
                     w.Copy,
                     &tally,
                     &toFlip};
    if (!PlaceEntries(w.Pictures, pictureFiles, placing, &why)) return Fail(error, why);
    placing.Pictures = false;
    if (!PlaceEntries(w.Music, musicFiles, placing, &why)) return Fail(error, why);
    TFlips flips;
    if (!flips.Prepare(toFlip, tally, &why)) return Fail(error, why);
    if (tally.Cancelled()) return Fail(error, kSaveCancelled);

    const QString settings = SettingsFilePath(saver);
    if (!w.SourceSettings.isEmpty() && QFileInfo(w.SourceSettings) != QFileInfo(settings) &&
        !CopySettingsFile(w.SourceSettings, settings, error))
        return false;
    if (!PutSettingsFile(settings, w, &why)) return Fail(error, why);
    flips.Commit();
    return true;
}

} // namespace

const QString kSaveCancelled =
    QStringLiteral("Save cancelled: the saver folder is as it was");

QString SaverProgramFolder() {
    return GivenProgramFolder.isEmpty() ? ProgramFolder() : GivenProgramFolder;
}

void SetDefaultProgramFolder(const QString& folder) {
    GivenProgramFolder = folder;
}

bool WriteSaverFolder(TSaverWrite& w, QString* error) {
    QString why;
    if (!IsSaverName(w.Name, &why)) return Fail(error, why);
    if (w.Values->ImageEncrypt && !w.CopyMedia)
        return Fail(error, QStringLiteral("Scrambled pictures are written as copies: choose to "
                                          "copy the media into the saver folder"));
    // What a failed write made goes again; what the folder held stays.
    const TAddedFiles added(w.Folder);
    if (MakeFolderPath(w.Folder, &why) && FillSaverFolder(w, error)) return true;
    if (!why.isEmpty()) Fail(error, why);
    if (w.Cancelled()) Fail(error, kSaveCancelled);
    added.Undo();
    return false;
}
