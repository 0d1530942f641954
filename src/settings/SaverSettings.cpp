/*
 * Holds the saver's shared settings state (Settings, the folder and name globals, SettingsIni) and
 * a table that ties each settings-file key to a field of TSaverSetting, its section, default and
 * label. LoadSettings is the entry point: LocateSettingsFile works out which executable the saver
 * runs as, which may be a link in a chain, and derives the folder, name, settings file and builder
 * folder from it. ReadSettings then fills every field from the table and the Transitions section,
 * and the media sections are expanded last. WriteSettings walks the same table in one profile
 * batch, so LocateSettingsFile must have run before any read or write.
 */
#include "settings/SaverSettings.h"

#include "platform/Random.h"
#include "settings/MediaLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

TSaverSetting Settings;
QString SaverFolder;
QString SaverName;
QString SettingsFileName;
QString BuilderFolder;
// Starts bound to an empty file name; LocateSettingsFile replaces it once SettingsFileName is
// known.
TProfileFile SettingsIni{QString()};

namespace {

// Set only by SetExecutablePath; while empty, ExecutablePath works the path out from the process
// on every call.
QString GivenExecutablePath; // empty: /proc/self/exe

using S = TSaverSetting;
const char* const kSet = "Set";
const char* const kCaption = "Caption";
// Keys of this section count as own options: LeftOutOfFile keeps them out of the file while they
// are unset and at their default.
const char* const kOwn = kOwnSection;

// Builds a table entry in TSettingKey's field order: key, section, member pointer, numeric
// default, text default, written-back flag, label. A bool default is stored as 1 or 0, which
// ReadKey turns back into a bool with Number != 0.
constexpr TSettingKey B(const char* key, const char* section, bool S::*field, bool def,
                        const char* label, bool written = true) {
    return {key, section, field, def ? 1 : 0, nullptr, written, label};
}
constexpr TSettingKey I(const char* key, const char* section, int32_t S::*field, int32_t def,
                        const char* label) {
    return {key, section, field, def, nullptr, true, label};
}
// The colour default is kept as its int32_t value in Number; ReadKey and SetSettingValue rebuild
// it with TColor(...).
constexpr TSettingKey C(const char* key, const char* section, TColor S::*field, TColor def,
                        const char* label) {
    return {key, section, field, int32_t(def), nullptr, true, label};
}
// The text default goes in Text and is decoded as UTF-8 by ReadKey; Number stays 0. Passing
// written = false gives a key that is read but never written, such as Author and Website.
constexpr TSettingKey T(const char* key, const char* section, QString S::*field, const char* def,
                        const char* label, bool written = true) {
    return {key, section, field, 0, def, written, label};
}

// The keys in their write order.
const TSettingKey kSettingKeys[] = {
    B("StetchImage", kSet, &S::StetchImage, false, "Stretch every picture to the screen"),
    B("RandomImage", kSet, &S::RandomImage, true, "Show the pictures in random order"),
    B("AllowReverseTransition", kSet, &S::AllowReverseTransition, false,
      "Allow transitions to play in reverse"),
    B("ClearOldImage", kSet, &S::ClearOldImage, false,
      "Clear the old picture before each transition"),
    B("PlayMusic", kSet, &S::PlayMusic, true, "Play music during the show"),
    B("RandomMusic", kSet, &S::RandomMusic, false, "Play the music in random order"),
    B("LoopMusic", kSet, &S::LoopMusic, true, "Start the music again at its end"),
    I("ImageInterval", kSet, &S::ImageInterval, 3, "Seconds per picture"),
    C("BackgroundColor", kSet, &S::BackgroundColor, 0, "Background colour"),
    I("EffectSpeed", kSet, &S::EffectSpeed, 3, "Transition speed (1 fastest, 5 slowest)"),
    T("PicturePath", kSet, &S::PicturePath, "", "Folder of pictures (old form)"),
    T("MusicPath", kSet, &S::MusicPath, "", "Folder of music (old form)"),

    B("ForceHide", kCaption, &S::ForceHide, false, "Caption hidden (the user may switch it on)"),
    // 1..5, anything else 0
    {"Position", kCaption, &S::Position, cpNone, nullptr, true, "Caption position"},
    I("X", kCaption, &S::X, 10, "Caption left edge (X)"),
    I("Y", kCaption, &S::Y, 10, "Caption top edge (Y)"),
    B("IncludeFilename", kCaption, &S::IncludeFilename, true, "Caption shows the file name"),
    B("Filepath", kCaption, &S::Filepath, false, "File name with its folder"),
    B("FileExt", kCaption, &S::FileExt, false, "File name with its extension"),
    B("IncludeAdditionalText", kCaption, &S::IncludeAdditionalText, true,
      "Caption shows the additional text first"),
    T("AddtionalText", kCaption, &S::AddtionalText, "", "Additional caption text"),
    T("FontName", kCaption, &S::FontName, "MS Sans Serif", "Caption font"),
    I("FontSize", kCaption, &S::FontSize, 9, "Caption size (points)"),
    C("FontColor", kCaption, &S::FontColor, 0xFFFFFF, "Caption colour"),
    B("FontBold", kCaption, &S::FontBold, false, "Bold caption"),
    B("FontItalic", kCaption, &S::FontItalic, false, "Italic caption"),
    B("FontUnderline", kCaption, &S::FontUnderline, false, "Underlined caption"),
    B("FontStrikeout", kCaption, &S::FontStrikeout, false, "Struck-out caption"),

    B("MouseMove", kSet, &S::MouseMove, false, "Moving the mouse ends the show"),
    B("MousePress", kSet, &S::MousePress, true, "A mouse button ends the show"),
    B("KeyboardPress", kSet, &S::KeyboardPress, true, "A key ends the show"),
    B("ShowCursor", kSet, &S::ShowCursor, false,
      "Show the mouse cursor (mouse input then never ends the show)"),
    B("FlashRandom", kSet, &S::FlashRandom, false, "Play Flash movies in random order"),
    B("FlashMute", kSet, &S::FlashMute, false, "Flash movies without sound"),
    I("FlashSize", kSet, &S::FlashSize, 0, "Flash movie size"),
    I("FlashQuality", kSet, &S::FlashQuality, 1, "Flash movie quality"),
    C("FlashColor", kSet, &S::FlashColor, 0, "Flash movie background colour"),
    I("FlashStopTime", kSet, &S::FlashStopTime, 10, "Seconds per Flash movie"),
    I("FlashDownloadTime", kSet, &S::FlashDownloadTime, 20,
      "Seconds to wait for a Flash movie to load"),
    B("VideoRandom", kSet, &S::VideoRandom, false, "Play videos in random order"),
    B("VideoMute", kSet, &S::VideoMute, false, "Videos without sound"),
    I("VideoSize", kSet, &S::VideoSize, 0, "Video size"),
    I("VideoDownloadTime", kSet, &S::VideoDownloadTime, 20, "Seconds to wait for a video to load"),
    B("VideoShowStatus", kSet, &S::VideoShowStatus, true, "Show the video's loading state"),
    B("VideoPreview", kSet, &S::VideoPreview, false, "Play videos in the small preview"),
    B("FlashPreview", kSet, &S::FlashPreview, true, "Play Flash movies in the small preview"),
    B("WebRandom", kSet, &S::WebRandom, true, "Show web pages in random order"),
    B("WebImage", kSet, &S::WebImage, true, "Web pages show their pictures"),
    B("WebSound", kSet, &S::WebSound, true, "Web pages play their sounds"),
    B("WebVideo", kSet, &S::WebVideo, true, "Web pages play their videos"),
    B("WebScript", kSet, &S::WebScript, true, "Web pages run their scripts"),
    B("WebActiveX", kSet, &S::WebActiveX, true, "Web pages run their controls"),
    B("WebOffline", kSet, &S::WebOffline, false, "Web pages from the offline copy only"),
    B("WebHideScrollBar", kSet, &S::WebHideScrollBar, true, "Hide the web pages' scroll bars"),
    B("WebFlatBorder", kSet, &S::WebFlatBorder, true, "Flat border around web pages"),
    B("WebStopPopup", kSet, &S::WebStopPopup, true, "Block web pages' pop-up windows"),
    I("WebInterval", kSet, &S::WebInterval, 10, "Seconds per web page"),
    B("WebShowStatus", kSet, &S::WebShowStatus, true, "Show the web page's loading state"),
    B("RandomPosition", kSet, &S::RandomPosition, false,
      "Place small pictures anywhere on the screen"),
    T("ScrName", kSet, &S::ScrName, "Screensaver Setting", "Title"),
    T("BuildName", kSet, &S::BuildName, "", "Name given by the building tool"),
    T("BuildAuthor", kSet, &S::BuildAuthor, "", "Author given by the building tool"),
    T("BuildWebsite", kSet, &S::BuildWebsite, "http://", "Web address given by the building tool"),
    T("nagText", kSet, &S::nagText, "", "Closing message"),
    T("IconFile", kSet, &S::IconFile, "", "Icon file"),
    B("ImageEncrypt", kSet, &S::ImageEncrypt, false, "Scramble pictures"),
    B("HidePellaxText", kSet, &S::HidePellaxText, false, "Hide the \"Powered by\" line"),
    B("Build_NotCreateIcons", kSet, &S::Build_NotCreateIcons, false,
      "Make no menu icons on installing"),
    B("Build_DisableSetupPrompt", kSet, &S::Build_DisableSetupPrompt, false,
      "Ask no questions on installing"),
    B("Build_AddPassword", kSet, &S::Build_AddPassword, false, "Offer a password"),
    B("Build_AddNagWindow", kSet, &S::Build_AddNagWindow, false, "Show a closing message"),
    B("NoUserSetting", kSet, &S::NoUserSetting, false, "Offer no options in the settings dialog"),

    B("ExifOrientation", kOwn, &S::ExifOrientation, true,
      "Turn photos upright as the camera recorded"),
    B("ExtraFormats", kOwn, &S::ExtraFormats, false, "Show PNG, WebP, TIFF, HEIC and AVIF pictures too"),
    B("AllScreens", kOwn, &S::AllScreens, true, "Show on every monitor"),
    B("SmoothScaling", kOwn, &S::SmoothScaling, true,
      "Fit pictures smoothly, filtered as photo viewers do"),
    B("Subfolders", kOwn, &S::Subfolders, false, "Include the subfolders of picture folders"),

    T("Author", kSet, &S::Author, "", "Author", false),
    T("Website", kSet, &S::Website, "", "Web address", false),
};

// Values 1 to 5 map to the enumerator of that value; 0, negatives and 6 or more all give cpNone,
// so 3 becomes TCaptionPosition(3) and 7 becomes cpNone.
TCaptionPosition PositionFrom(int32_t value) {
    return value >= 1 && value <= 5 ? TCaptionPosition(value) : cpNone;
}

// Reads one key into its field; a missing key or an unreadable value gives the default.
void ReadKey(const TProfileFile& file, const TSettingKey& k, TSaverSetting& s) {
    // The table holds Latin-1 C strings; they are turned into QStrings once per key, before the
    // visitor that uses them is built.
    const QString section = QString::fromLatin1(k.Section), key = QString::fromLatin1(k.Key);
    // One overload exists for each member-pointer kind that k.Field can hold, and std::visit calls
    // the overload matching the held type. Colours and caption positions are read as integers and
    // then converted, and positions go through PositionFrom.
    struct Reader {
        const TProfileFile& file;
        const TSettingKey& k;
        const QString& section;
        const QString& key;
        TSaverSetting& s;
        void operator()(bool S::*f) const { s.*f = file.ReadBool(section, key, k.Number != 0); }
        void operator()(int32_t S::*f) const { s.*f = file.ReadInteger(section, key, k.Number); }
        void operator()(TColor S::*f) const {
            s.*f = TColor(file.ReadInteger(section, key, k.Number));
        }
        void operator()(QString S::*f) const {
            s.*f = file.ReadString(section, key, QString::fromUtf8(k.Text));
        }
        void operator()(TCaptionPosition S::*f) const {
            s.*f = PositionFrom(file.ReadInteger(section, key, k.Number));
        }
    };
    std::visit(Reader{file, k, section, key, s}, k.Field);
}

// Writes one field as SettingValue reports it, so colours and caption positions reach the file as
// integers. Returns false when the profile write fails, which lets WriteSettings throw.
bool WriteKey(const TSettingKey& k, const TSaverSetting& s) {
    const QString section = QString::fromLatin1(k.Section), key = QString::fromLatin1(k.Key);
    const TSettingValue value = SettingValue(s, k);
    if (const bool* b = std::get_if<bool>(&value)) return SettingsIni.WriteBool(section, key, *b);
    if (const int32_t* i = std::get_if<int32_t>(&value))
        return SettingsIni.WriteInteger(section, key, *i);
    // Any value that is neither a bool nor an integer is written as text.
    return SettingsIni.WriteString(section, key, std::get<QString>(value));
}

// Clears the bit of each effect that EffectOffKeys reports as off; bits it does not name keep what
// the caller set.
void ReadTransitions(const TProfileFile& file, TEffectSet& effects) {
    for (const TEffectOffKey& off : EffectOffKeys(file)) effects.reset(size_t(off.Effect));
}

// An option of our own that neither the file nor the user has set stays out of the file.
bool LeftOutOfFile(const TSettingKey& key) {
    if (!IsOwnOption(key)) return false;
    // Built once, with default construction, and used only for comparison.
    static const TSaverSetting defaults;
    if (SettingValue(Settings, key) != SettingValue(defaults, key)) return false;
    const QString name = QString::fromLatin1(key.Key);
    // A key already present in the section (names compared without letter case) is still written,
    // so a value the user set back to its default overwrites the old one.
    for (const QString& present : SettingsIni.ReadSection(QString::fromLatin1(key.Section)))
        if (present.compare(name, Qt::CaseInsensitive) == 0) return false;
    return true;
}

// The path the process was started by (argv[0], looked up on PATH when it names no folder),
// from /proc, which holds it before any QCoreApplication exists; empty when unknown.
QString StartedAs() {
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly)) return {};
    // /proc/self/cmdline separates the arguments with NUL bytes; the first piece is argv[0]. The
    // read is capped at PATH_MAX + 1 bytes.
    const QByteArray first = cmdline.read(PATH_MAX + 1).split('\0').first();
    const QString path = QFile::decodeName(first);
    // A path with a '/' is returned as given, and a relative one is made absolute by the caller; a
    // bare name is looked up on PATH and gives empty when it is not found.
    if (path.isEmpty() || path.contains(u'/')) return path;
    return QStandardPaths::findExecutable(path);
}

// The target of one symbolic link, made absolute from the link's folder; empty for no link.
QString LinkTarget(const QString& link) {
    char target[PATH_MAX];
    const ssize_t size = ::readlink(QFile::encodeName(link).constData(), target, sizeof target);
    // readlink does not add a terminator. A result that fills the whole buffer may be cut short,
    // so it counts as no link, just like an error or a file that is not a link.
    if (size <= 0 || size == ssize_t(sizeof target)) return {};
    // A relative target counts from the link's folder: link /a/b/x with target "../y" gives
    // "/a/b/../y", which the caller cleans to /a/y.
    return QDir(QFileInfo(link).absolutePath())
        .absoluteFilePath(QFile::decodeName(QByteArray(target, int(size))));
}

// Both paths are followed through links by stat; false when either stat fails.
bool SameFile(const QString& a, const QString& b) {
    struct stat sa, sb;
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 &&
           ::stat(QFile::encodeName(b).constData(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// The settings file of the saver whose executable is `exe`: its name less the extension +
// ".002" beside it ("Show~2" stands for a shortened long name: the first "Show*.002").
struct TSaverPlace {
    QString Folder; // ends with '/'
    QString Name;
};
TSaverPlace SaverPlaceOf(const QString& exe) {
    // Folder is everything up to and including the last '/', and Name drops the extension:
    // "/s/Show~2.scr" gives "/s/" and "Show~2".
    TSaverPlace place{exe.left(exe.lastIndexOf(u'/') + 1), NameWithoutExt(exe)};
    const qsizetype tilde = place.Name.indexOf(u'~');
    if (tilde >= 0) {
        QStringList names;
        // The mask "Show*.002" is listed without extensions in case-blind name order, and the
        // first name found is used. Without a match, Name keeps its tilde.
        ListFiles(place.Folder, place.Name.left(tilde) + QStringLiteral("*.002"), names, false);
        if (!names.isEmpty()) place.Name = names.first();
    }
    return place;
}

// The saver this process runs as. A saver folder may hold a symbolic link to the installed
// program under the saver's name (so that upgrades reach it), and XScreenSaver runs a link
// to that: the saver is the last path of the chain from the started path to the program
// (links one at a time, the program itself last) that has its settings file. A copy or hard
// link is the program itself. When none has one, the last link counts (a saver whose settings
// file is still to be written by its dialog), else the program; when the started path does
// not lead to this program (a bare name not on PATH, a changed argv[0]), /proc/self/exe.
QString ProcessExecutablePath() {
    // The binary actually running; every fallback below returns it.
    const QString program = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    const QString started = StartedAs();
    if (started.isEmpty()) return program;
    QStringList chain{QDir::cleanPath(QFileInfo(started).absoluteFilePath())};
    // Follows one link per step until LinkTarget gives empty, holding at most 41 paths.
    for (QString next; chain.size() <= 40 && !(next = LinkTarget(chain.last())).isEmpty();)
        chain << QDir::cleanPath(next); // 40: the kernel's own limit of links in a path
    // When the end of the chain is not the running binary, the started path says nothing about
    // this saver, so the binary is used.
    if (!SameFile(chain.last(), program)) return program;
    // Searches from the program back toward the started path: for a chain [started link, inner
    // link, program], the program is tried first, then the inner link, then the started link.
    for (qsizetype i = chain.size() - 1; i >= 0; --i) {
        const TSaverPlace place = SaverPlaceOf(chain[i]);
        if (QFileInfo::exists(place.Folder + place.Name + QStringLiteral(".002"))) return chain[i];
    }
    // For a chain of one path, the binary's own /proc path is returned rather than the started
    // path, even though both name the same file.
    return chain.size() > 1 ? chain[chain.size() - 2] : program;
}

} // namespace

// Collects the Transitions keys whose value reads false; a value that cannot be read falls back to
// false and also counts. The key itself must parse as an integer and is divided by 3 with integer
// division: keys 30, 31 and 32 all name effect 10. Results outside 0 to 127 are dropped, so 384
// (which gives 128) is ignored.
QList<TEffectOffKey> EffectOffKeys(const TProfileFile& file) {
    const QString section = QStringLiteral("Transitions");
    QList<TEffectOffKey> keys;
    for (const QString& key : file.ReadSection(section)) {
        if (file.ReadBool(section, key, false)) continue;
        int32_t number = 0;
        if (!ParseProfileInteger(key, number)) continue;
        const int32_t effect = number / 3;
        if (effect >= 0 && effect <= 127) keys.append({key, int(effect)});
    }
    return keys;
}

std::span<const TSettingKey> SettingKeys() {
    return kSettingKeys;
}

// Compares the section text, not the pointer, so any key whose section string equals kOwnSection
// counts.
bool IsOwnOption(const TSettingKey& key) {
    return qstrcmp(key.Section, kOwnSection) == 0;
}

// Colours and positions become int32_t, so a TSettingValue taken from the table holds a bool, an
// int32_t or a QString.
TSettingValue SettingValue(const TSaverSetting& s, const TSettingKey& key) {
    struct Getter {
        const TSaverSetting& s;
        TSettingValue operator()(bool S::*f) const { return s.*f; }
        TSettingValue operator()(int32_t S::*f) const { return s.*f; }
        TSettingValue operator()(TColor S::*f) const { return int32_t(s.*f); }
        TSettingValue operator()(QString S::*f) const { return s.*f; }
        TSettingValue operator()(TCaptionPosition S::*f) const { return int32_t(s.*f); }
    };
    return std::visit(Getter{s}, key.Field);
}

// std::get throws std::bad_variant_access when the value's type does not match the field's kind. A
// position outside 1 to 5 is stored as cpNone, as when it is read.
void SetSettingValue(TSaverSetting& s, const TSettingKey& key, const TSettingValue& value) {
    struct Setter {
        TSaverSetting& s;
        const TSettingValue& v;
        void operator()(bool S::*f) const { s.*f = std::get<bool>(v); }
        void operator()(int32_t S::*f) const { s.*f = std::get<int32_t>(v); }
        void operator()(TColor S::*f) const { s.*f = TColor(std::get<int32_t>(v)); }
        void operator()(QString S::*f) const { s.*f = std::get<QString>(v); }
        void operator()(TCaptionPosition S::*f) const {
            const int32_t p = std::get<int32_t>(v);
            s.*f = p >= 1 && p <= 5 ? TCaptionPosition(p) : cpNone;
        }
    };
    std::visit(Setter{s, value}, key.Field);
}

void SetExecutablePath(const QString& path) {
    GivenExecutablePath = path;
}

QString ExecutablePath() {
    return GivenExecutablePath.isEmpty() ? ProcessExecutablePath() : GivenExecutablePath;
}

// LocateSettingsFile must come before the batch, because the batch binds to SettingsIni, which
// LocateSettingsFile replaces.
void LoadSettings() {
    Randomize();
    LocateSettingsFile();
    const TProfileBatch once(SettingsIni); // one parse for every key of every section
    ReadSettings();                        // first: a picture folder expands by ExtraFormats
    ReadMediaSection(QStringLiteral("Pictures"), Settings.PictureList);
    ReadMediaSection(QStringLiteral("Music"), Settings.MusicList);
    ReadMediaSection(QStringLiteral("Flash"), Settings.FlashList);
    ReadMediaSection(QStringLiteral("Video"), Settings.VideoList);
    ReadMediaSection(QStringLiteral("Web"), Settings.WebList);
}

void LocateSettingsFile() {
    // Cleared first, so a second load does not append to the lists of the first.
    for (QStringList* list : {&Settings.PictureList, &Settings.MusicList, &Settings.FlashList,
                              &Settings.VideoList, &Settings.WebList})
        list->clear();
    ClearMediaReports();

    // LocalPath turns '\' into '/' before SaverPlaceOf splits at the last '/'.
    const TSaverPlace place = SaverPlaceOf(LocalPath(ExecutablePath()));
    SaverFolder = place.Folder;
    SaverName = place.Name;
    SettingsFileName = SaverFolder + SaverName + QStringLiteral(".002");
    BuilderFolder = FindBuilderFolder();
    Settings.TempImageFile = SaverFolder + QStringLiteral("tempimagefile");
    // Replaced only after SettingsFileName is complete; the media reading and the settings reading
    // both go through it.
    SettingsIni = TProfileFile(SettingsFileName);
}

void ReadSettings() {
    ReadSettingsFrom(SettingsIni, Settings);
}

void ReadSettingsFrom(const TProfileFile& file, TSaverSetting& settings) {
    const TProfileBatch once(file);
    TEffectSet& effects = settings.EnabledEffects;
    // Every effect starts enabled except bits 0 and 119 to 122. The file can switch more off, but
    // nothing here switches a bit back on.
    effects.set();
    effects.reset(0);
    for (size_t rotation = 119; rotation <= 122; ++rotation) effects.reset(rotation);
    ReadTransitions(file, effects);
    // Every table entry is read, including those that are never written back.
    for (const TSettingKey& key : kSettingKeys) ReadKey(file, key, settings);
}

void WriteSettings() {
    // Builds the exception thrown for a failed key write or a failed commit; its message names the
    // settings file.
    const auto error = [] {
        return TSettingsWriteError(
            QStringLiteral("Unable to write to %1").arg(SettingsFileName).toStdString());
    };
    // Each key reaches the file at once; one sync at the end makes them all durable (the
    // batch's end syncs the keys written before a failure as well).
    TProfileBatch batch(SettingsIni);
    // Keys with WrittenBack off are skipped, as are own options that LeftOutOfFile keeps out; the
    // first failed write throws and ends the loop.
    for (const TSettingKey& key : kSettingKeys)
        if (key.WrittenBack && !LeftOutOfFile(key) && !WriteKey(key, Settings)) throw error();
    // A failed final sync also throws, after every key has been written.
    if (!batch.Commit()) throw error();
}
