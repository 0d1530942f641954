#include "maker/SaverDocument.h"

#include "install/NewSaver.h"
#include "install/SaverMedia.h"
#include "install/SettingAssignment.h"
#include "maker/SaverFolderWriter.h"
#include "platform/ProfileFile.h"
#include "settings/MediaLists.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <span>

namespace {

const QString kPictures = QStringLiteral("Pictures");
const QString kMusic = QStringLiteral("Music");
const QString kTransitions = QStringLiteral("Transitions");

// Every key of the section: the maker writes the section back whole, so what the saver's
// key-name block leaves out must still be there to write.
TMediaEntries ReadEntries(const TProfileFile& file, const QString& section) {
    TMediaEntries entries;
    const QStringList keys = file.ReadSectionNames(section);
    entries.reserve(keys.size());
    for (const QString& key : keys)
        entries.append(MediaEntryFromKey(key, file.ReadBool(section, key, true)));
    return entries;
}

// The first entries, as many as the saver's key-name block holds whole (names counted in
// UTF-8, each with its zero byte): the saver never sees the others.
std::span<const TMediaEntry> EntriesTheSaverReads(const TMediaEntries& entries) {
    qsizetype room = TProfileFile::kKeyNameBlockSize - 1; // the block's own final zero byte
    qsizetype n = 0;
    for (; n < entries.size(); ++n) {
        const qsizetype bytes = EntryKey(entries[n]).toUtf8().size() + 1;
        if (bytes > room) break;
        room -= bytes;
    }
    return std::span<const TMediaEntry>(entries.constData(), n);
}

// True when a line opens a section the saver reads.
bool HoldsSettings(const TProfileFile& file) {
    QStringList sections{kPictures, kMusic, kTransitions, QStringLiteral("Flash"),
                         QStringLiteral("Video"), QStringLiteral("Web")};
    for (const TSettingKey& key : SettingKeys()) sections << QString::fromLatin1(key.Section);
    return std::any_of(sections.cbegin(), sections.cend(),
                       [&file](const QString& s) { return file.SectionExists(s); });
}

bool SameValues(const TSaverSetting& a, const TSaverSetting& b) {
    if (a.EnabledEffects != b.EnabledEffects) return false;
    for (const TSettingKey& key : SettingKeys())
        if (SettingValue(a, key) != SettingValue(b, key)) return false;
    return true;
}

// Every text the document could write into its settings file, by key or section name.
QList<std::pair<QString, QString>> DocumentTexts(const TSaverSetting& values,
                                                 const TMediaEntries& pictures,
                                                 const TMediaEntries& music) {
    QList<std::pair<QString, QString>> texts;
    for (const TSettingKey& key : SettingKeys()) {
        const TSettingValue value = SettingValue(values, key);
        if (const QString* text = std::get_if<QString>(&value))
            texts.append({QLatin1String(key.Key), *text});
    }
    for (const TMediaEntry& e : pictures) texts.append({kPictures, e.Path});
    for (const TMediaEntry& e : music) texts.append({kMusic, e.Path});
    return texts;
}

// The keys, effect set and every media entry of the settings file, and what it held. False
// with `note` saying why when nothing can be read under the name (missing, no regular file,
// unreadable).
bool ReadSaverFile(const QString& settingsPath, TSaverSetting& values, TMediaEntries& pictures,
                   TMediaEntries& music, TSaverFileState& state, QString& note) {
    const TProfileFile file(settingsPath);
    const TProfileBatch once(file); // one parse for the checks, the keys and every entry
    const QFileInfo info(settingsPath);
    const QString problem = file.LoadProblem();
    const bool tooLarge = info.isFile() && info.size() > TProfileFile::kMaxProfileFileSize;
    if (!tooLarge && (!problem.isEmpty() || !info.isFile())) {
        note = problem.isEmpty() ? QStringLiteral("no such file") : problem;
        return false;
    }
    state = tooLarge                ? TSaverFileState::ReadOnly
            : !HoldsSettings(file) ? TSaverFileState::NoSettings
                                   : TSaverFileState::Settings;
    note = state == TSaverFileState::ReadOnly
               ? QStringLiteral("read-only: %1; Save As writes the saver elsewhere").arg(problem)
           : state == TSaverFileState::NoSettings
               ? QStringLiteral("it holds no settings (empty, or not a settings file): the "
                                "defaults are shown, and Save asks before replacing it")
               : QString();
    // The show's own reader fills the record, so the maker sees each key as the saver does.
    values = TSaverSetting();
    ReadSettingsFrom(file, values);
    pictures = ReadEntries(file, kPictures);
    music = ReadEntries(file, kMusic);
    return true;
}

} // namespace

QStringList SaverFilesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.002")}, QDir::Files, QDir::Name);
}

QString EntryKey(const TMediaEntry& e) {
    return e.Key.isEmpty() ? MediaEntryKey(e.Path) : e.Key;
}

QString ResolvedEntry(const TMediaEntry& e, const QString& folder) {
    QString entry = EntryKey(e);
    return ResolveMediaEntryIn(entry, folder) ? LocalPath(entry) : QString();
}

TMediaEntry MediaEntryFor(const QString& path) {
    QString p = QFileInfo(path).absoluteFilePath();
    if (QFileInfo(p).isDir() && !p.endsWith(u'/')) p += u'/';
    return {QString(), p, true};
}

TMediaEntry MediaEntryFromKey(const QString& key, bool enabled) {
    return {key, LocalPath(key).replace(QStringLiteral("**"), QStringLiteral("=")), enabled};
}

TSaverFileRead ReadSaverAt(const QString& path) {
    TSaverFileRead read;
    read.File = path;
    if (QFileInfo(path).isDir()) {
        const QStringList names = SaverFilesIn(path);
        if (names.size() != 1) {
            read.Error = names.isEmpty()
                             ? QStringLiteral("%1 holds no saver (no .002 file)").arg(path)
                             : QStringLiteral("%1 holds several savers (%2): choose one")
                                   .arg(path, names.join(QStringLiteral(", ")));
            return read;
        }
        read.File = QDir(path).filePath(names.first());
    }
    if (!ReadSaverFile(read.File, read.Values, read.Pictures, read.Music, read.State, read.Note))
        read.Error = QStringLiteral("Cannot read %1: %2").arg(read.File, read.Note);
    return read;
}

TSaverDocument::TSaverDocument(QObject* parent) : QObject(parent) {
    New();
}

// One change of the document, as the snapshots before and after it. Changes of the same
// value in a row (typing a title) make one step.
class TSaverDocument::TChange : public QUndoCommand {
public:
    TChange(TSaverDocument* document, TSnapshot before, const QString& key)
        : FDocument(document), FBefore(std::move(before)), FAfter(document->Now()), FKey(key) {
        setText(key);
    }
    void undo() override { FDocument->Restore(FBefore, FKey); }
    void redo() override {
        if (FDone) FDocument->Restore(FAfter, FKey);
        FDone = true; // the first redo is the change itself, already made
    }
    int id() const override { return 1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const TChange*>(other);
        if (next->FKey != FKey || !IsValueKey(FKey)) return false;
        FAfter = next->FAfter;
        return true;
    }

private:
    static bool IsValueKey(const QString& key) {
        return key != kPictures && key != kMusic && key != kTransitions;
    }
    TSaverDocument* FDocument;
    TSnapshot FBefore, FAfter;
    QString FKey;
    bool FDone = false;
};

void TSaverDocument::Recorded(const TSnapshot& before, const QString& key) {
    if (!FRestoring) FUndo.push(new TChange(this, before, key));
}

void TSaverDocument::Restore(const TSnapshot& snapshot, const QString& key) {
    FRestoring = true;
    FValues = snapshot.Values;
    FPictures = snapshot.Pictures;
    FMusic = snapshot.Music;
    Touch(key);
    FRestoring = false;
}

void TSaverDocument::New() {
    FUndo.clear();
    TSnapshot fresh;
    fresh.Values = NewSaverSettings(QString());
    Replace(fresh, QString(), QString(), false);
}

bool TSaverDocument::Open(const QString& path, QString* error) {
    return Open(ReadSaverAt(path), error);
}

bool TSaverDocument::Open(const TSaverFileRead& read, QString* error) {
    if (!read.Error.isEmpty()) {
        if (error) *error = read.Error;
        return false;
    }
    FUndo.clear();
    const QFileInfo info(read.File);
    Replace({read.Values, read.Pictures, read.Music}, info.absolutePath() + u'/',
            info.completeBaseName(), true, read.State, read.Note);
    return true;
}

void TSaverDocument::SetReading(bool reading) {
    if (reading == FReading) return;
    FReading = reading;
    emit ReadingChanged(reading);
}

void TSaverDocument::Replace(const TSnapshot& now, const QString& folder, const QString& name,
                             bool fileExists, TSaverFileState state, const QString& note) {
    FValues = now.Values;
    FPictures = now.Pictures;
    FMusic = now.Music;
    FSaved = now;
    FFolder = folder;
    FName = name;
    FFileExists = fileExists;
    FFileState = state;
    FFileNote = note;
    FDirty = false;
    emit Reset();
    emit DirtyChanged(false);
}

bool TSaverDocument::Save(QString* error, const TWriteRun& run) {
    if (!HasFile()) {
        if (error) *error = QStringLiteral("The saver has no folder yet: use Save As");
        return false;
    }
    return SaveAs(FFolder, FName, error, run);
}

bool TSaverDocument::SaveAs(const QString& folder, const QString& name, QString* error,
                            const TWriteRun& run) {
    if (IsBusy()) {
        if (error)
            *error = FReading ? QStringLiteral("Cannot save while a saver is being read")
                              : QStringLiteral("A save is already running");
        return false;
    }
    // A new saver's title is its name unless one was given, as `imagesaver-tool new` has it.
    TSaverSetting values = FValues;
    if (!FFileExists && values.ScrName.isEmpty()) values.ScrName = name;
    // A file whose settings were not read is no source: what it holds is not copied, and
    // keys are not compared with it.
    const bool fromSettings = FFileExists && FFileState == TSaverFileState::Settings;
    // A settings file in the Windows code page keeps its encoding: what it cannot hold stops
    // the save before anything is written.
    const QString unencodable =
        fromSettings ? UnencodableText(TProfileFile(SettingsPath()),
                                      DocumentTexts(values, FPictures, FMusic))
                    : QString();
    if (!unencodable.isEmpty()) {
        if (error) *error = unencodable;
        return false;
    }
    TSaverWrite w;
    w.Folder = QDir(folder).absolutePath() + u'/';
    w.Name = name;
    const bool sameFile = HasFile() && QFileInfo(w.Folder + name + QStringLiteral(".002")) ==
                                           QFileInfo(SettingsPath());
    if (sameFile && FFileState == TSaverFileState::ReadOnly) {
        if (error) *error = QStringLiteral("Cannot save %1: %2").arg(SettingsPath(), FFileNote);
        return false;
    }
    w.ReplaceSettings = sameFile && FFileState == TSaverFileState::NoSettings;
    w.SourceSettings = fromSettings ? SettingsPath() : QString();
    w.Values = &values;
    w.Saved = fromSettings ? &FSaved.Values : nullptr;
    w.Pictures = FPictures;
    w.Music = FMusic;
    w.SavedPictures = FSaved.Pictures;
    w.SavedMusic = FSaved.Music;
    w.CopyMedia = CopyMedia;
    w.Program = Portable ? TProgramPlacement::Portable : TProgramPlacement::Linked;
    FSaving = true;
    emit SavingChanged(true);
    const bool written = run ? run(w, error) : WriteSaverFolder(w, error);
    FSaving = false;
    emit SavingChanged(false);
    if (!written) return false;
    TSnapshot now{values, w.Pictures, w.Music};
    Replace(now, w.Folder, w.Name, true);
    return true;
}

QString TSaverDocument::SettingsPath() const {
    return HasFile() ? FFolder + FName + QStringLiteral(".002") : QString();
}

QString TSaverDocument::ExecutablePath() const {
    return HasFile() ? FFolder + ExecutableName(FName) : QString();
}

bool TSaverDocument::IsDirty() const {
    return FDirty;
}

void TSaverDocument::Touch(const QString& key) {
    const bool dirty = !FFileExists || !SameValues(FValues, FSaved.Values) ||
                       FPictures != FSaved.Pictures || FMusic != FSaved.Music;
    emit Changed(key);
    if (dirty != FDirty) {
        FDirty = dirty;
        emit DirtyChanged(dirty);
    }
}

void TSaverDocument::SetValue(const TSettingKey& key, const TSettingValue& given) {
    // A string is held as the settings file will give it back, so what the maker shows of
    // it (the caption sample, the preview) is what the saver shows.
    if (IsBusy()) return; // the file being read replaces every value; a save writes them
    TSettingValue value = given;
    if (const QString* text = std::get_if<QString>(&given)) value = StringAsStored(*text);
    if (SettingValue(FValues, key) == value) return;
    const TSnapshot before = Now();
    SetSettingValue(FValues, key, value);
    Recorded(before, QString::fromLatin1(key.Key));
    Touch(QString::fromLatin1(key.Key));
}

void TSaverDocument::SetPictures(const TMediaEntries& entries) {
    if (IsBusy()) return;
    if (entries == FPictures) return;
    const TSnapshot before = Now();
    FPictures = entries;
    Recorded(before, kPictures);
    Touch(kPictures);
}

void TSaverDocument::SetMusic(const TMediaEntries& entries) {
    if (IsBusy()) return;
    if (entries == FMusic) return;
    const TSnapshot before = Now();
    FMusic = entries;
    Recorded(before, kMusic);
    Touch(kMusic);
}

void TSaverDocument::SetEffects(TEffectSet effects) {
    if (IsBusy()) return;
    effects &= DefaultEffects();
    if (effects == FValues.EnabledEffects) return;
    const TSnapshot before = Now();
    FValues.EnabledEffects = effects;
    Recorded(before, kTransitions);
    Touch(kTransitions);
}

bool TSaverDocument::IsScrambledPicture(const QString& path) const {
    return FFileExists && FSaved.Values.ImageEncrypt && path.startsWith(FFolder);
}

QStringList TSaverDocument::ResolvedPictures(qsizetype atMost) const {
    QStringList list;
    for (const TMediaEntry& e : EntriesTheSaverReads(FPictures)) {
        if (atMost >= 0 && list.size() >= atMost) break;
        QString entry = EntryKey(e);
        if (!e.Enabled || !ResolveMediaEntryIn(entry, FFolder)) continue;
        if (FolderExists(entry))
            AddPictureFolder(entry, list, PictureFolderRule(FValues));
        else
            list << entry;
    }
    if (atMost >= 0 && list.size() > atMost) list.resize(atMost);
    return list;
}

QStringList TSaverDocument::ResolvedMusic() const {
    QStringList list;
    for (const TMediaEntry& e : EntriesTheSaverReads(FMusic)) {
        QString entry = EntryKey(e);
        if (e.Enabled && ResolveMediaEntryIn(entry, FFolder)) list << entry;
    }
    return list;
}
