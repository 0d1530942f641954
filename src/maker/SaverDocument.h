// The saver the maker edits: its settings as they are now (unsaved), its picture and music
// entries and its effect set, against what its settings file held when opened or last saved.
// Saving writes only what differs from that, so a file made elsewhere keeps every key,
// comment, section and line end it does not change.
#pragma once

#include "settings/SaverSettings.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <functional>

struct TSaverWrite;
// Runs a write of the saver folder (maker/SaverFolderWriter.h): WriteSaverFolder on the
// calling thread when empty, or elsewhere while a window answers and shows the progress.
using TWriteRun = std::function<bool(TSaverWrite& write, QString* error)>;

// One entry of a media section: the key as it stands in the file (empty for an entry the
// maker added) and the path it names ('=' decoded, '/' separators; a folder ends with '/').
struct TMediaEntry {
    QString Key;
    QString Path;
    bool Enabled = true;
    bool IsFolder() const { return Path.endsWith(u'/'); }
    bool operator==(const TMediaEntry&) const = default;
};
using TMediaEntries = QList<TMediaEntry>;

// The key the entry stands under in the settings file: its own, or the one made for its path.
QString EntryKey(const TMediaEntry& e);
// The file an entry names as the saver started from `folder` finds it; empty when none.
QString ResolvedEntry(const TMediaEntry& e, const QString& folder);

// What the settings file a document was opened from held.
enum class TSaverFileState {
    Settings,   // settings: shown, and saved into it key by key
    NoSettings, // nothing that reads as settings (empty, other bytes): the defaults are shown,
                // and Save replaces the file whole (the window asks first)
    ReadOnly,   // not read (too large, unreadable): the defaults are shown, Save refuses and
                // Save As makes a new file elsewhere
};

// The saver settings files (*.002) of a folder, sorted by name.
QStringList SaverFilesIn(const QString& folder);

// A media entry for a path the user picked: a folder gets its final '/'.
TMediaEntry MediaEntryFor(const QString& path);
// The entry a key of a media section stands for.
TMediaEntry MediaEntryFromKey(const QString& key, bool enabled);

// A settings file as read for a document.
struct TSaverFileRead {
    QString File; // the settings file
    TSaverSetting Values;
    TMediaEntries Pictures, Music;
    TSaverFileState State = TSaverFileState::Settings;
    QString Note;  // as TSaverDocument::FileNote
    QString Error; // why nothing was read; empty when it was
};
// Reads the settings file `path` names (a .002 file, or a folder holding exactly one): its
// keys, its effect set and every media entry (also those past the key-name block the saver
// reads), and what the file held. It touches no shared state, so any thread may call it,
// and it cannot block: the file is opened without waiting and read only when it is a
// regular file of at most TProfileFile::kMaxProfileFileSize bytes.
TSaverFileRead ReadSaverAt(const QString& path);

class TSaverDocument : public QObject {
    Q_OBJECT
public:
    explicit TSaverDocument(QObject* parent = nullptr);

    // A new saver: every key at its default, no media, never saved.
    void New();
    // Opens the settings file `path` (a .002 file, or a folder holding exactly one). False
    // with `error` set leaves the document as it was.
    bool Open(const QString& path, QString* error);
    // Takes what ReadSaverAt read (on another thread, say); false as Open.
    bool Open(const TSaverFileRead& read, QString* error);
    // On while a read whose content will replace the document runs elsewhere: the document
    // then takes no edits and does not save (they would be lost, or half the file saved).
    void SetReading(bool reading);
    bool IsReading() const { return FReading; }
    // On while a save writes the saver folder (Save and SaveAs with a `run` that waits
    // answering): the document takes no edits meanwhile and does not start another save.
    bool IsSaving() const { return FSaving; }
    bool IsBusy() const { return FReading || FSaving; }
    // Every change of values, effects and lists since the document was made new or opened,
    // to undo and redo (saving keeps them).
    QUndoStack* UndoStack() { return &FUndo; }
    // Writes to the file it was opened from or last saved to; false when there is none yet
    // or the file was opened read-only.
    bool Save(QString* error, const TWriteRun& run = {});
    // Writes the saver as NAME.002 into folder (made when missing), with what a saver folder
    // needs beside it; the document then belongs to that file. A failed or cancelled write
    // leaves the document as it was.
    bool SaveAs(const QString& folder, const QString& name, QString* error,
                const TWriteRun& run = {});

    bool IsDirty() const;
    TSaverFileState FileState() const { return FFileState; }
    // Why the file is not shown as it is, for any state but Settings; empty for Settings.
    QString FileNote() const { return FFileNote; }
    bool HasFile() const { return !FFolder.isEmpty(); }
    QString Folder() const { return FFolder; } // ends with '/'; empty for a new saver
    QString Name() const { return FName; }
    QString SettingsPath() const;   // FOLDER/NAME.002
    QString ExecutablePath() const; // FOLDER/NAME, or NAME.scr for a name with a dot

    // Media files are copied into the saver folder on saving (pictures/, music/), else the
    // entries refer to them where they are.
    bool CopyMedia = true;
    // The program and the MP3 library are copied into a new saver folder, for a machine
    // without the package, else linked to the installed ones (install/SaverFiles.h).
    bool Portable = false;

    const TSaverSetting& Values() const { return FValues; }
    TSettingValue Value(const TSettingKey& key) const { return SettingValue(FValues, key); }
    // A string is kept as the settings file keeps it (StringAsStored: no blanks at its ends).
    void SetValue(const TSettingKey& key, const TSettingValue& value);

    const TMediaEntries& Pictures() const { return FPictures; }
    const TMediaEntries& Music() const { return FMusic; }
    void SetPictures(const TMediaEntries& entries);
    void SetMusic(const TMediaEntries& entries);

    TEffectSet Effects() const { return FValues.EnabledEffects; }
    void SetEffects(TEffectSet effects);

    // True when the file is one of the saver's own pictures kept scrambled: in its folder,
    // as saved with "Scramble pictures" on.
    bool IsScrambledPicture(const QString& path) const;

    // The pictures and music the show would play with the document as it is now: entries
    // resolved and picture folders expanded as the saver does on start.
    // The first picture list stops once it holds atMost files (-1: every one).
    QStringList ResolvedPictures(qsizetype atMost = -1) const;
    QStringList ResolvedMusic() const;

signals:
    // A setting changed; key is its name ("Pictures", "Music", "Transitions" for the lists).
    void Changed(const QString& key);
    // The document was replaced (New, Open) or saved: everything may differ.
    void Reset();
    void DirtyChanged(bool dirty);
    void ReadingChanged(bool reading);
    void SavingChanged(bool saving);

private:
    struct TSnapshot {
        TSaverSetting Values;
        TMediaEntries Pictures, Music;
    };
    void Replace(const TSnapshot& now, const QString& folder, const QString& name, bool fileExists,
                 TSaverFileState state = TSaverFileState::Settings, const QString& note = {});
    void Touch(const QString& key);
    class TChange;
    // Records the change from `before` to what the document holds now under `key`.
    void Recorded(const TSnapshot& before, const QString& key);
    void Restore(const TSnapshot& snapshot, const QString& key);
    TSnapshot Now() const { return {FValues, FPictures, FMusic}; }

    TSaverSetting FValues;
    TMediaEntries FPictures, FMusic;
    TSnapshot FSaved; // what the file holds; compared field by field for dirtiness
    bool FFileExists = false;
    TSaverFileState FFileState = TSaverFileState::Settings;
    QString FFileNote;
    bool FDirty = false;
    QString FFolder, FName;
    bool FReading = false;
    bool FSaving = false;
    QUndoStack FUndo;
    bool FRestoring = false; // an undo or redo is putting a snapshot back
};
