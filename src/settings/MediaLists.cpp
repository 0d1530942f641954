#include "settings/MediaLists.h"

#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "settings/SaverSettings.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

QList<TDroppedMediaEntry> DroppedMediaEntries;

namespace {

const QString kBuilderFolderPro = QStringLiteral("/opt/Pellax/Screensaver Pro/");
const QString kBuilderFolderPlain = QStringLiteral("/opt/Pellax/Screensaver/");

QString WithSeparator(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

bool SameChar(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

void Drop(const QString& section, const QString& key, const QString& reason) {
    DroppedMediaEntries.append({section, key, reason});
}

// Why ResolveMediaEntry turned the entry (in the form it left it) down.
QString DropReason(const QString& entry) {
    if (entry.isEmpty()) return QStringLiteral("empty");
    if (FolderExists(LocalPath(entry)))
        return QStringLiteral("folder written without its final separator");
    return QStringLiteral("not found");
}

// The default value of the registry stand-in key as a folder ending with '/', or nothing
// when the key does not exist. A missing default value reads as "".
std::optional<QString> RegisteredFolder(const QString& keyPath) {
    const std::optional<TRegistryKey> key = TRegistryKey::Open(keyPath);
    if (!key) return std::nullopt;
    return WithSeparator(LocalPath(key->ReadString(QString())));
}

} // namespace

QString LocalPath(QString path) {
    return path.replace(u'\\', u'/');
}

bool FolderExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool FileExists(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && !info.isDir();
}

bool MaskMatches(QStringView name, QStringView mask) {
    // Greedy match with a return to the last '*': linear for each star, never exponential.
    qsizetype n = 0, m = 0, starMask = -1, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] != u'*' && (mask[m] == u'?' || SameChar(mask[m], name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == u'*') {
            starMask = m++;
            starName = n;
        } else if (starMask >= 0) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == u'*') ++m;
    return m == mask.size();
}

void ListFiles(const QString& folder, const QString& mask, QStringList& list, bool withExtension) {
    list.clear();
    const QString dir = WithSeparator(LocalPath(folder));
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isDir()) continue; // a link to a folder is a folder
        const QString name = info.fileName();
        if (!MaskMatches(name, mask)) continue;
        const qsizetype dot = name.lastIndexOf(u'.');
        list << (withExtension || dot < 0 ? name : name.left(dot));
    }
}

QString NameWithoutExt(const QString& path) {
    const QString name = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return name;
    return name.left(name.indexOf(name.mid(dot)));
}

int32_t RectWidth(const TRect& r) {
    return r.Right - r.Left;
}
int32_t RectHeight(const TRect& r) {
    return r.Bottom - r.Top;
}

QString FindBuilderFolder() {
    QString folder;
    if (auto registered = RegisteredFolder(QStringLiteral("Software\\Quenbry\\") + SaverName))
        folder = *registered;
    else if (auto builder = RegisteredFolder(QStringLiteral("Software\\Quenbry\\OrvelPro")))
        folder = *builder;
    if (folder.size() < 3) // no key, or an empty value
        folder = FolderExists(kBuilderFolderPro) ? kBuilderFolderPro : kBuilderFolderPlain;
    return folder;
}

bool ResolveMediaEntry(QString& entry) {
    entry.replace(QStringLiteral("**"), QStringLiteral("=")); // '=' cannot stand in a key
    if (entry.isEmpty()) return false;
    if (entry.contains(QStringLiteral("://"))) return true;
    const QString path = LocalPath(entry);
    if (path.endsWith(u'/') || FileExists(path)) {
        entry = path;
        return true;
    }
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    for (const QString& candidate :
         {SaverFolder + name, BuilderFolder + QStringLiteral("sample/") + name}) {
        if (FileExists(candidate)) {
            entry = candidate;
            return true;
        }
    }
    return false;
}

namespace {

const TPictureEnding kPictureEndings[] = {
    {"jpg", false}, {"gif", false}, {"bmp", false}, {"png", true},
    {"webp", true}, {"tif", true},  {"tiff", true},
};

} // namespace

std::span<const TPictureEnding> PictureEndings() {
    return kPictureEndings;
}

bool IsExtraPictureEnding(QString extension) {
    if (extension.startsWith(u'.')) extension.remove(0, 1);
    for (const TPictureEnding& e : kPictureEndings)
        if (e.Extra && extension.compare(QLatin1String(e.Ending), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void AddPictureFolder(const QString& folder, QStringList& list, bool extraFormats) {
    const QString dir = WithSeparator(LocalPath(folder));
    if (!FolderExists(dir)) return;
    // The duplicate test covers the whole list, letter case ignored.
    QSet<QString> known;
    for (const QString& s : list) known.insert(s.toCaseFolded());
    QStringList names;
    for (const TPictureEnding& e : kPictureEndings) {
        if (e.Extra && !extraFormats) continue;
        ListFiles(dir, QStringLiteral("*.") + QLatin1String(e.Ending), names, true);
        for (const QString& name : names) {
            const QString path = dir + name;
            if (known.contains(path.toCaseFolded())) continue;
            known.insert(path.toCaseFolded());
            list << path;
        }
    }
}

void AddUrlFolder(const QString& folder, QStringList& list) {
    const QString dir = WithSeparator(LocalPath(folder));
    if (!FolderExists(dir)) return;
    QStringList names;
    ListFiles(dir, QStringLiteral("*.url"), names, true);
    for (const QString& name : names) {
        const QString url =
            TProfileFile(dir + name)
                .ReadString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString());
        if (!url.isEmpty()) list << url;
    }
}

void ReadMediaSection(const QString& section, QStringList& list) {
    for (const QString& key : SettingsIni.ReadSection(section)) {
        QString entry = key;
        if (!ResolveMediaEntry(entry)) {
            Drop(section, key, DropReason(entry));
            continue;
        }
        if (!SettingsIni.ReadBool(section, key, true)) {
            Drop(section, key, QStringLiteral("value 0"));
            continue;
        }
        if (&list == &Settings.PictureList && FolderExists(entry)) {
            AddPictureFolder(entry, list, Settings.ExtraFormats);
        } else if (&list == &Settings.WebList && FolderExists(entry)) {
            AddUrlFolder(entry, list);
        } else {
            list << entry;
        }
    }
}
