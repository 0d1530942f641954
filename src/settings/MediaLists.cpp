#include "settings/MediaLists.h"

#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "settings/SaverSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <dirent.h>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sys/stat.h>

QList<TDroppedMediaEntry> DroppedMediaEntries;
QList<TCutOffMediaEntries> CutOffMediaEntries;

namespace {

const QString kBuilderFolderPro = QStringLiteral("/opt/Pellax/Screensaver Pro/");
const QString kBuilderFolderPlain = QStringLiteral("/opt/Pellax/Screensaver/");

// Receives why something a media entry stood for was left out.
using TReport = std::function<void(const QString& reason)>;

QString WithSeparator(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

bool SameChar(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// A file name as it is stored on disk, when it is valid UTF-8 (the encoding of every path
// this program builds); nothing otherwise.
std::optional<QString> DecodedName(const QByteArray& raw) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decoder(raw);
    if (decoder.hasError() || QStringEncoder(QStringEncoder::Utf8)(name) != raw)
        return std::nullopt;
    return name;
}

// A name that is not valid UTF-8, readable: every byte outside printable ASCII as \xNN.
QString EscapedName(const QByteArray& raw) {
    QString text;
    for (const char c : raw) {
        const uchar b = uchar(c);
        text += b >= 0x20 && b < 0x7F ? QString(QChar(b)) : QString::asprintf("\\x%02X", b);
    }
    return text;
}

// A folder's entries in the file system's listing order, "." and ".." left out.
struct TFolderListing {
    bool Opened = false;
    QStringList Names;             // valid UTF-8
    QList<QByteArray> Undecodable; // the others, as raw bytes
};

TFolderListing ReadFolder(const QString& folder) {
    TFolderListing listing;
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(QFile::encodeName(folder).constData()),
                                                  closedir);
    if (!dir) return listing;
    listing.Opened = true;
    while (const dirent* e = readdir(dir.get())) {
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..") continue;
        if (const std::optional<QString> name = DecodedName(raw))
            listing.Names << *name;
        else
            listing.Undecodable << raw;
    }
    return listing;
}

// The file and folder tests on a name given as raw bytes.
bool RawFileExists(const QByteArray& path) {
    struct stat st {};
    return stat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode);
}
bool RawFolderExists(const QByteArray& path) {
    struct stat st {};
    return stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The order in which a Windows file system lists a folder: names compared code unit by code
// unit in upper case (its upcase table), so letter case is ignored and '_' comes after the
// letters; names equal but for letter case by their own code units, so the order is total.
bool WindowsNameOrder(const QString& a, const QString& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t ua = a[i].toUpper().unicode(), ub = b[i].toUpper().unicode();
        if (ua != ub) return ua < ub;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

// ListFiles with withExtension; each file that matches the mask but whose name is not valid
// UTF-8 is reported instead.
QStringList MatchingFiles(const QString& dir, const QString& mask, const TReport& report) {
    const TFolderListing listing = ReadFolder(dir);
    QStringList names;
    for (const QString& name : listing.Names)
        if (MaskMatches(name, mask) && FileExists(dir + name)) names << name;
    std::sort(names.begin(), names.end(), WindowsNameOrder);
    for (const QByteArray& raw : listing.Undecodable) {
        const QString shown = EscapedName(raw);
        if (MaskMatches(shown, mask) && RawFileExists(QFile::encodeName(dir) + raw))
            report(QStringLiteral("name not valid UTF-8, left out: ") + dir + shown);
    }
    return names;
}

bool SameFile(const QString& a, const QString& b) {
    struct stat sa {};
    struct stat sb {};
    return stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The names of folders' entries by their case-folded form, each folder read once: resolving
// many entries written in another letter case reads each folder only once.
class TFolderCache {
public:
    // The names in `folder` (ending with '/') that equal `name` letter-case-blind. A folder
    // that cannot be read offers the name as written.
    QStringList NamesLike(const QString& folder, const QString& name) {
        auto it = FFolders.find(folder);
        if (it == FFolders.end()) {
            const TFolderListing listing = ReadFolder(folder);
            TNames names;
            names.Opened = listing.Opened;
            for (const QString& n : listing.Names) names.ByFolded[n.toCaseFolded()] << n;
            it = FFolders.insert(folder, names);
        }
        if (!it->Opened) return {name};
        return it->ByFolded.value(name.toCaseFolded());
    }

private:
    struct TNames {
        bool Opened = false;
        QHash<QString, QStringList> ByFolded;
    };
    QHash<QString, TNames> FFolders;
};

// Every existing path, sorted, whose components each equal those of the absolute `path`
// letter-case-blind: a file, or with `folder` a folder (returned with its final '/').
QStringList CaseBlindPaths(const QString& path, bool folder, TFolderCache& cache) {
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QStringList reached{QStringLiteral("/")};
    for (qsizetype i = 0; i < parts.size() && !reached.isEmpty(); ++i) {
        const bool last = i == parts.size() - 1;
        const bool special = parts[i] == u"." || parts[i] == u"..";
        QStringList next;
        for (const QString& prefix : reached) {
            const QStringList names =
                special ? QStringList{parts[i]} : cache.NamesLike(prefix, parts[i]);
            for (const QString& name : names) {
                const QString p = prefix + name;
                if (last && !folder) {
                    if (FileExists(p)) next << p;
                } else if (FolderExists(p)) {
                    next << p + u'/';
                }
            }
        }
        reached = next;
    }
    reached.sort();
    return reached;
}

// C:/... : a Windows drive path, which names no place on this system.
bool IsDrivePath(const QString& path) {
    return path.size() >= 2 && path[0].isLetter() && path[0].unicode() < 0x80 && path[1] == u':' &&
           (path.size() == 2 || path[2] == u'/');
}

// Where a written path ('/' separators) lies here: an absolute path as written, any other
// counted from the saver folder; empty for a drive path. A folder keeps its final '/'.
QString PlaceOf(const QString& path, const QString& saverFolder) {
    if (path.startsWith(u'/')) return path;
    if (IsDrivePath(path)) return QString();
    QString place = QDir::cleanPath(saverFolder + path);
    if (path.endsWith(u'/')) place = WithSeparator(place);
    return place;
}

// The outcome of resolving one entry: usable, or the reason it was turned down.
struct TResolution {
    bool Usable = false;
    QString Reason;
};

TResolution Ambiguous(const QStringList& paths) {
    return {false, QStringLiteral("more than one file matches in another letter case: ") +
                       paths.join(QStringLiteral(", "))};
}

// A folder entry: the folder, else the only folder that matches it letter-case-blind, else
// as written (a folder that is not there is kept).
TResolution ResolveFolder(QString& entry, const QString& path, const QString& saverFolder,
                          TFolderCache& cache) {
    const QString place = PlaceOf(path, saverFolder);
    entry = place.isEmpty() ? path : place;
    if (place.isEmpty() || FolderExists(place)) return {true, {}};
    const QStringList found = CaseBlindPaths(place, true, cache);
    if (found.size() > 1) return Ambiguous(found);
    if (found.size() == 1) entry = found.first();
    return {true, {}};
}

// Why an entry that names no file was turned down; `tried` are the places looked at.
QString NotFoundReason(const QString& path, const QStringList& tried, const QString& saverFolder,
                       TFolderCache& cache) {
    const QString place = PlaceOf(path, saverFolder);
    if (!place.isEmpty()) {
        const QStringList folders = FolderExists(place) ? QStringList{WithSeparator(place)}
                                                        : CaseBlindPaths(place, true, cache);
        if (folders.size() == 1)
            return QStringLiteral("folder written without its final separator: ") + folders.first();
    }
    return QStringLiteral("not found: ") + tried.join(QStringLiteral(", "));
}

// `saverFolder`: the folder relative entries count from (SaverFolder for the running saver).
TResolution Resolve(QString& entry, TFolderCache& cache, const QString& saverFolder = SaverFolder) {
    entry.replace(QStringLiteral("**"), QStringLiteral("=")); // '=' cannot stand in a key
    if (entry.isEmpty()) return {false, QStringLiteral("empty")};
    if (entry.contains(QStringLiteral("://"))) return {true, {}};
    const QString path = LocalPath(entry);
    if (path.endsWith(u'/')) return ResolveFolder(entry, path, saverFolder, cache);
    const QString name = path.mid(path.lastIndexOf(u'/') + 1);
    QStringList tried;
    for (const QString& candidate :
         {PlaceOf(path, saverFolder), saverFolder + name,
          BuilderFolder + QStringLiteral("sample/") + name}) {
        if (candidate.isEmpty() || tried.contains(candidate)) continue;
        tried << candidate;
        if (FileExists(candidate)) {
            entry = candidate;
            return {true, {}};
        }
        const QStringList found = CaseBlindPaths(candidate, false, cache);
        if (found.size() > 1) return Ambiguous(found);
        if (found.size() == 1) {
            entry = found.first();
            return {true, {}};
        }
    }
    return {false, NotFoundReason(path, tried, saverFolder, cache)};
}

// The default value of the registry stand-in key as a folder ending with '/', or nothing
// when the key does not exist. A missing default value reads as "".
std::optional<QString> RegisteredFolder(const QString& keyPath) {
    const std::optional<TRegistryKey> key = TRegistryKey::Open(keyPath);
    if (!key) return std::nullopt;
    return WithSeparator(LocalPath(key->ReadString(QString())));
}

// The picture endings a folder contributes, in their order; the extra ones with ExtraFormats.
const TPictureEnding kPictureEndings[] = {
    {"jpg", false}, {"gif", false}, {"bmp", false}, {"png", true},
    {"webp", true}, {"tif", true},  {"tiff", true}, {"heic", true}, {"heif", true},
    {"avif", true},
};

// The subfolders of `dir` (ending with '/') to look into, in name order: folders and links
// to folders, not hidden ones. A name that is not valid UTF-8 is reported.
QStringList Subfolders(const QString& dir, const TReport& report) {
    const TFolderListing listing = ReadFolder(dir);
    QStringList names;
    for (const QString& name : listing.Names)
        if (!name.startsWith(u'.') && FolderExists(dir + name)) names << name;
    std::sort(names.begin(), names.end(), WindowsNameOrder);
    for (const QByteArray& raw : listing.Undecodable)
        if (!raw.startsWith('.') && RawFolderExists(QFile::encodeName(dir) + raw))
            report(QStringLiteral("name not valid UTF-8, left out: ") + dir + EscapedName(raw) +
                   u'/');
    return names;
}

// A folder's identity, which every path that leads to it shares; nothing when it is gone.
std::optional<std::pair<dev_t, ino_t>> FolderId(const QString& dir) {
    struct stat st {};
    if (stat(QFile::encodeName(dir).constData(), &st) != 0) return std::nullopt;
    return std::pair(st.st_dev, st.st_ino);
}

// One folder entry's walk through its subfolders, within the limits of TPictureFolderRule.
class TSubfolderWalk {
public:
    TSubfolderWalk(const TReport& report, std::function<void(const QString& dir)> take)
        : FReport(report), FTake(std::move(take)) {}

    void Walk(const QString& root) {
        if (const auto id = FolderId(root)) FSeen.insert(*id);
        Visit(root, 0);
    }

private:
    // The folder's own pictures, then each subfolder's in turn.
    void Visit(const QString& dir, int depth) {
        FTake(dir);
        for (const QString& name : Subfolders(dir, FReport)) {
            if (FFull) return;
            const QString sub = dir + name + u'/';
            const auto id = FolderId(sub);
            if (!id) continue; // gone since it was listed
            if (depth + 1 > kSubfolderDepth) {
                FReport(QStringLiteral("more than %1 levels below the folder, left out: %2")
                            .arg(kSubfolderDepth)
                            .arg(sub));
            } else if (!FSeen.insert(*id).second) {
                FReport(QStringLiteral("a folder taken already (a link back), left out: ") + sub);
            } else if (FTaken == kSubfolderCount) {
                FFull = true;
                FReport(QStringLiteral("more than %1 subfolders, left out from: %2")
                            .arg(kSubfolderCount)
                            .arg(sub));
            } else {
                ++FTaken;
                Visit(sub, depth + 1);
            }
        }
    }

    const TReport& FReport;
    std::function<void(const QString& dir)> FTake;
    std::set<std::pair<dev_t, ino_t>> FSeen;
    int FTaken = 0;     // subfolders looked into
    bool FFull = false; // kSubfolderCount reached: nothing more is looked into
};

void ExpandPictureFolder(const QString& folder, QStringList& list, TPictureFolderRule rule,
                         const TReport& report) {
    const QString root = WithSeparator(LocalPath(folder));
    if (!FolderExists(root)) return;
    // Paths already in the list by their case-folded form: a path that differs only in
    // letter case is a duplicate only when it leads to the same file.
    QHash<QString, QStringList> known;
    for (const QString& s : list) known[s.toCaseFolded()] << s;
    const auto isDuplicate = [&known](const QString& path) {
        const QStringList& same = known[path.toCaseFolded()];
        return std::any_of(same.begin(), same.end(),
                           [&path](const QString& s) { return s == path || SameFile(s, path); });
    };
    const auto take = [&](const QString& dir) {
        for (const TPictureEnding& e : kPictureEndings) {
            if (e.Extra && !rule.ExtraFormats) continue;
            const QString mask = QStringLiteral("*.") + QLatin1String(e.Ending);
            for (const QString& name : MatchingFiles(dir, mask, report)) {
                const QString path = dir + name;
                if (isDuplicate(path)) continue;
                known[path.toCaseFolded()] << path;
                list << path;
            }
        }
    };
    if (rule.Subfolders)
        TSubfolderWalk(report, take).Walk(root);
    else
        take(root);
}

void ExpandUrlFolder(const QString& folder, QStringList& list, const TReport& report) {
    const QString dir = WithSeparator(LocalPath(folder));
    if (!FolderExists(dir)) return;
    for (const QString& name : MatchingFiles(dir, QStringLiteral("*.url"), report)) {
        const QString url =
            TProfileFile(dir + name)
                .ReadString(QStringLiteral("InternetShortcut"), QStringLiteral("URL"), QString());
        if (!url.isEmpty()) list << url;
    }
}

// The section's key names as ReadSection gives them, and the keys it could not hold whole.
struct TSectionKeys {
    QStringList Names;
    QStringList CutOff;
    bool LastCutShort = false; // Names' last one is CutOff's first, cut short
};

TSectionKeys ReadSectionKeys(const QString& section) {
    TSectionKeys keys;
    keys.Names = SettingsIni.ReadSection(section);
    const QStringList all = SettingsIni.ReadSectionNames(section);
    qsizetype whole = keys.Names.size();
    keys.LastCutShort = whole > 0 && whole <= all.size() && keys.Names.last() != all[whole - 1];
    if (keys.LastCutShort) --whole;
    keys.CutOff = all.mid(whole);
    return keys;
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
    list = MatchingFiles(WithSeparator(LocalPath(folder)), mask, [](const QString&) {});
    if (withExtension) return;
    for (QString& name : list) {
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0) name.truncate(dot);
    }
}

QString NameWithoutExt(const QString& path) {
    const QString name = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return name;
    return name.left(name.indexOf(name.mid(dot)));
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

void ClearMediaReports() {
    DroppedMediaEntries.clear();
    CutOffMediaEntries.clear();
}

bool ResolveMediaEntry(QString& entry) {
    return ResolveMediaEntryIn(entry, SaverFolder);
}

bool ResolveMediaEntryIn(QString& entry, const QString& saverFolder) {
    TFolderCache cache;
    return Resolve(entry, cache, saverFolder).Usable;
}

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

TPictureFolderRule PictureFolderRule(const TSaverSetting& settings) {
    return {settings.ExtraFormats, settings.Subfolders};
}

void AddPictureFolder(const QString& folder, QStringList& list, TPictureFolderRule rule) {
    ExpandPictureFolder(folder, list, rule, [](const QString&) {});
}

void ReadMediaSection(const QString& section, QStringList& list) {
    const TSectionKeys keys = ReadSectionKeys(section);
    if (!keys.CutOff.isEmpty()) CutOffMediaEntries.append({section, keys.CutOff});
    TFolderCache cache;
    for (qsizetype i = 0; i < keys.Names.size(); ++i) {
        const QString& key = keys.Names[i];
        // A key cut short is reported under the name the file has.
        const bool cut = keys.LastCutShort && i == keys.Names.size() - 1;
        const QString written = cut ? keys.CutOff.first() : key;
        const TReport report = [&](const QString& reason) {
            DroppedMediaEntries.append(
                {section, written,
                 cut ? QStringLiteral("read cut short as \"%1\" by the %2-byte key-name block; "
                                      "as that: %3")
                           .arg(key, QString::number(TProfileFile::kKeyNameBlockSize), reason)
                     : reason});
        };
        QString entry = key;
        const TResolution resolution = Resolve(entry, cache);
        if (!resolution.Usable) {
            report(resolution.Reason);
            continue;
        }
        if (!SettingsIni.ReadBool(section, key, true)) {
            report(QStringLiteral("value 0: ") + entry);
            continue;
        }
        if (&list == &Settings.PictureList && FolderExists(entry)) {
            ExpandPictureFolder(entry, list, PictureFolderRule(Settings), report);
        } else if (&list == &Settings.WebList && FolderExists(entry)) {
            ExpandUrlFolder(entry, list, report);
        } else {
            list << entry;
        }
    }
}
