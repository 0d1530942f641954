#include "maker/SaverFolderWriter.h"

#include "platform/ProfileFile.h"
#include "settings/MediaLists.h"
#include "show/Descrambler.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <unistd.h>

namespace {

QString GivenProgramFolder;

const QString kPictures = QStringLiteral("Pictures");
const QString kMusic = QStringLiteral("Music");
const QString kTransitions = QStringLiteral("Transitions");

bool Fail(QString* error, const QString& message) {
    if (error) *error = message;
    return false;
}

QString ProgramFolder(const TSaverWrite& w) {
    if (!w.ProgramFolder.isEmpty()) return w.ProgramFolder;
    if (!GivenProgramFolder.isEmpty()) return GivenProgramFolder;
    return QCoreApplication::applicationDirPath();
}

// The folder's own files of the program: the executable and the decoding library, looked up
// beside the program and in the installed layout.
QString FindProgramFile(const QString& folder, const QString& name) {
    for (const QString& candidate :
         {folder + u'/' + name, folder + QStringLiteral("/../lib/imagesaver/") + name}) {
        if (QFileInfo(candidate).isFile()) return QFileInfo(candidate).absoluteFilePath();
    }
    return QString();
}

// A hard link where the file system allows one, else a copy, as the installer places it.
bool LinkOrCopy(const QString& source, const QString& target) {
    if (QFileInfo::exists(target)) return true;
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    return QFile::copy(source, target);
}

// The entry as the saver resolves it, from the folder the document was read from.
QString ResolvedEntry(const TMediaEntry& e, const QString& sourceFolder) {
    QString entry = e.Key.isEmpty() ? MediaKeyFor(e.Path) : e.Key;
    const QString old = SaverFolder;
    SaverFolder = sourceFolder;
    const bool ok = ResolveMediaEntry(entry);
    SaverFolder = old;
    return ok ? LocalPath(entry) : QString();
}

bool Inside(const QString& path, const QString& folder) {
    return QFileInfo(path).absoluteFilePath().startsWith(folder);
}

// A free name in folder for `fileName`: "a.jpg", else "a-2.jpg", "a-3.jpg", ...
QString FreeName(const QString& folder, const QString& fileName) {
    const QFileInfo info(fileName);
    QString candidate = folder + fileName;
    for (int n = 2; QFileInfo::exists(candidate); ++n)
        candidate = folder + info.completeBaseName() + u'-' + QString::number(n) +
                    (info.suffix().isEmpty() ? QString() : u'.' + info.suffix());
    return candidate;
}

bool CopyFile(const QString& source, const QString& target, bool scramble) {
    if (!scramble) return QFile::copy(source, target);
    try {
        DescrambleFile(source, target); // the same transformation scrambles
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Copies what the entries name into folder + sub (files, and a picture folder's pictures)
// unless it lies inside the saver folder already; entries then name the copies.
bool CopyEntries(TMediaEntries& entries, const TSaverWrite& w, const QString& sub, bool pictures,
                 bool scramble, QString* error) {
    const QString sourceFolder =
        w.SourceSettings.isEmpty() ? w.Folder : QFileInfo(w.SourceSettings).absolutePath() + u'/';
    const QString target = w.Folder + sub;
    for (TMediaEntry& e : entries) {
        const QString resolved = ResolvedEntry(e, sourceFolder);
        if (resolved.isEmpty() || resolved.contains(QStringLiteral("://")) ||
            Inside(resolved, w.Folder))
            continue;
        if (!QDir().mkpath(target))
            return Fail(error, QStringLiteral("Cannot make the folder %1").arg(target));
        if (FolderExists(resolved)) {
            if (!pictures) continue; // music folders are not expanded by the saver
            const QString dir = FreeName(target, QDir(resolved).dirName()) + u'/';
            if (!QDir().mkpath(dir))
                return Fail(error, QStringLiteral("Cannot make the folder %1").arg(dir));
            QStringList files;
            AddPictureFolder(resolved, files);
            for (const QString& file : files)
                if (!CopyFile(file, dir + QFileInfo(file).fileName(), scramble))
                    return Fail(error, QStringLiteral("Cannot copy %1 to %2").arg(file, dir));
            e = {QString(), dir, e.Enabled};
            continue;
        }
        const QString copy = FreeName(target, QFileInfo(resolved).fileName());
        if (!CopyFile(resolved, copy, scramble))
            return Fail(error, QStringLiteral("Cannot copy %1 to %2").arg(resolved, copy));
        e = {QString(), copy, e.Enabled};
    }
    return true;
}

bool WriteValue(const TProfileFile& file, const TSettingKey& key, const TSettingValue& value) {
    const QString section = QString::fromLatin1(key.Section), name = QString::fromLatin1(key.Key);
    if (const bool* b = std::get_if<bool>(&value)) return file.WriteBool(section, name, *b);
    if (const int32_t* i = std::get_if<int32_t>(&value))
        return file.WriteInteger(section, name, *i);
    return file.WriteString(section, name, std::get<QString>(value));
}

// Every key that differs from what the file holds; for a new file every key the saver
// writes back, and the others when they are set.
bool WriteKeys(const TProfileFile& file, const TSaverWrite& w) {
    const TSaverSetting defaults;
    for (const TSettingKey& key : SettingKeys()) {
        const TSettingValue now = SettingValue(*w.Values, key);
        const bool write = w.Saved ? now != SettingValue(*w.Saved, key)
                                   : key.WrittenBack || now != SettingValue(defaults, key);
        if (write && !WriteValue(file, key, now)) return false;
    }
    return true;
}

// Section "Transitions" switches an effect off with a key of three times its number and the
// value 0; effects the show never uses need no key.
bool WriteEffects(const TProfileFile& file, const TSaverWrite& w) {
    const TEffectSet now = w.Values->EnabledEffects;
    if (w.Saved ? now == w.Saved->EnabledEffects : now == DefaultEffectSet()) return true;
    QList<std::pair<QString, QString>> keys;
    for (int n = 1; n <= 127; ++n)
        if (!EffectAlwaysOff(n) && !now.test(size_t(n)))
            keys.append({QString::number(n * 3), QStringLiteral("0")});
    return file.WriteSectionKeys(kTransitions, keys);
}

bool WriteEntries(const TProfileFile& file, const QString& section, const TMediaEntries& now,
                  const TMediaEntries& saved, bool newFile) {
    if (newFile ? now.isEmpty() : now == saved) return true;
    QList<std::pair<QString, QString>> keys;
    for (const TMediaEntry& e : now)
        keys.append({e.Key.isEmpty() ? MediaKeyFor(e.Path) : e.Key,
                     e.Enabled ? QStringLiteral("1") : QStringLiteral("0")});
    return file.WriteSectionKeys(section, keys);
}

} // namespace

void SetDefaultProgramFolder(const QString& folder) {
    GivenProgramFolder = folder;
}

bool WriteSaverFolder(TSaverWrite& w, QString* error) {
    if (w.Name.isEmpty() || w.Name.contains(u'/'))
        return Fail(error, QStringLiteral("A saver needs a name without '/'"));
    const QString settings = w.Folder + w.Name + QStringLiteral(".002");
    const QString program = FindProgramFile(ProgramFolder(w), QStringLiteral("imagesaver"));
    const QString library = FindProgramFile(ProgramFolder(w), QStringLiteral("libmpegdll.so"));
    if (program.isEmpty() || library.isEmpty())
        return Fail(error, QStringLiteral("Cannot find the imagesaver program and libmpegdll.so "
                                          "in %1")
                               .arg(ProgramFolder(w)));
    const bool scramble = w.Values->ImageEncrypt;
    if (!QDir().mkpath(w.Folder))
        return Fail(error, QStringLiteral("Cannot make the folder %1").arg(w.Folder));
    if (scramble && !w.CopyMedia)
        return Fail(error, QStringLiteral("Scrambled pictures are written as copies: choose to "
                                          "copy the media into the saver folder"));

    if (!w.SourceSettings.isEmpty() && QFileInfo(w.SourceSettings) != QFileInfo(settings)) {
        // Copied beside the target first, so a failed copy leaves the target as it was.
        const QString part = settings + QStringLiteral(".part");
        QFile::remove(part);
        if (!QFile::copy(w.SourceSettings, part) ||
            ::rename(QFile::encodeName(part).constData(),
                     QFile::encodeName(settings).constData()) != 0) {
            QFile::remove(part);
            return Fail(error, QStringLiteral("Unable to write to %1").arg(settings));
        }
    }
    if (w.CopyMedia &&
        (!CopyEntries(w.Pictures, w, QStringLiteral("pictures/"), true, scramble, error) ||
         !CopyEntries(w.Music, w, QStringLiteral("music/"), false, false, error)))
        return false;

    const TProfileFile file(settings);
    const bool newFile = w.Saved == nullptr;
    if (!WriteKeys(file, w) || !WriteEffects(file, w) ||
        !WriteEntries(file, kPictures, w.Pictures, w.SavedPictures, newFile) ||
        !WriteEntries(file, kMusic, w.Music, w.SavedMusic, newFile))
        return Fail(error, QStringLiteral("Unable to write to %1").arg(settings));

    if (!LinkOrCopy(program, w.Folder + w.Name) ||
        !QFile::setPermissions(w.Folder + w.Name, QFile::permissions(program)) ||
        !LinkOrCopy(library, w.Folder + QStringLiteral("libmpegdll.so")))
        return Fail(error, QStringLiteral("Cannot place the program in %1").arg(w.Folder));
    return true;
}
