#include "settings/SaverSettings.h"

#include "platform/Random.h"
#include "settings/MediaLists.h"

#include <QFile>

TSaverSetting Settings;
QString SaverFolder;
QString SaverName;
QString SettingsFileName;
QString BuilderFolder;
TProfileFile SettingsIni{QString()};

namespace {

QString GivenExecutablePath; // empty: /proc/self/exe

using S = TSaverSetting;
const char* const kSet = "Set";
const char* const kCaption = "Caption";
const char* const kOwn = kOwnSection;

constexpr TSettingKey B(const char* key, const char* section, bool S::*field, bool def,
                        bool written = true) {
    return {key, section, field, def ? 1 : 0, nullptr, written};
}
constexpr TSettingKey I(const char* key, const char* section, int32_t S::*field, int32_t def) {
    return {key, section, field, def, nullptr, true};
}
constexpr TSettingKey C(const char* key, const char* section, TColor S::*field, TColor def) {
    return {key, section, field, int32_t(def), nullptr, true};
}
constexpr TSettingKey T(const char* key, const char* section, QString S::*field, const char* def,
                        bool written = true) {
    return {key, section, field, 0, def, written};
}

// The keys in their write order.
const TSettingKey kSettingKeys[] = {
    B("StetchImage", kSet, &S::StetchImage, false),
    B("RandomImage", kSet, &S::RandomImage, true),
    B("AllowReverseTransition", kSet, &S::AllowReverseTransition, false),
    B("ClearOldImage", kSet, &S::ClearOldImage, false),
    B("PlayMusic", kSet, &S::PlayMusic, true),
    B("RandomMusic", kSet, &S::RandomMusic, false),
    B("LoopMusic", kSet, &S::LoopMusic, true),
    I("ImageInterval", kSet, &S::ImageInterval, 3),
    C("BackgroundColor", kSet, &S::BackgroundColor, 0),
    I("EffectSpeed", kSet, &S::EffectSpeed, 3),
    T("PicturePath", kSet, &S::PicturePath, ""),
    T("MusicPath", kSet, &S::MusicPath, ""),

    B("ForceHide", kCaption, &S::ForceHide, false),
    {"Position", kCaption, &S::Position, cpNone, nullptr, true}, // 1..5, anything else 0
    I("X", kCaption, &S::X, 10),
    I("Y", kCaption, &S::Y, 10),
    B("IncludeFilename", kCaption, &S::IncludeFilename, true),
    B("Filepath", kCaption, &S::Filepath, false),
    B("FileExt", kCaption, &S::FileExt, false),
    B("IncludeAdditionalText", kCaption, &S::IncludeAdditionalText, true),
    T("AddtionalText", kCaption, &S::AddtionalText, ""),
    T("FontName", kCaption, &S::FontName, "MS Sans Serif"),
    I("FontSize", kCaption, &S::FontSize, 9),
    C("FontColor", kCaption, &S::FontColor, 0xFFFFFF),
    B("FontBold", kCaption, &S::FontBold, false),
    B("FontItalic", kCaption, &S::FontItalic, false),
    B("FontUnderline", kCaption, &S::FontUnderline, false),
    B("FontStrikeout", kCaption, &S::FontStrikeout, false),

    B("MouseMove", kSet, &S::MouseMove, false),
    B("MousePress", kSet, &S::MousePress, true),
    B("KeyboardPress", kSet, &S::KeyboardPress, true),
    B("ShowCursor", kSet, &S::ShowCursor, false),
    B("FlashRandom", kSet, &S::FlashRandom, false),
    B("FlashMute", kSet, &S::FlashMute, false),
    I("FlashSize", kSet, &S::FlashSize, 0),
    I("FlashQuality", kSet, &S::FlashQuality, 1),
    C("FlashColor", kSet, &S::FlashColor, 0),
    I("FlashStopTime", kSet, &S::FlashStopTime, 10),
    I("FlashDownloadTime", kSet, &S::FlashDownloadTime, 20),
    B("VideoRandom", kSet, &S::VideoRandom, false),
    B("VideoMute", kSet, &S::VideoMute, false),
    I("VideoSize", kSet, &S::VideoSize, 0),
    I("VideoDownloadTime", kSet, &S::VideoDownloadTime, 20),
    B("VideoShowStatus", kSet, &S::VideoShowStatus, true),
    B("VideoPreview", kSet, &S::VideoPreview, false),
    B("FlashPreview", kSet, &S::FlashPreview, true),
    B("WebRandom", kSet, &S::WebRandom, true),
    B("WebImage", kSet, &S::WebImage, true),
    B("WebSound", kSet, &S::WebSound, true),
    B("WebVideo", kSet, &S::WebVideo, true),
    B("WebScript", kSet, &S::WebScript, true),
    B("WebActiveX", kSet, &S::WebActiveX, true),
    B("WebOffline", kSet, &S::WebOffline, false),
    B("WebHideScrollBar", kSet, &S::WebHideScrollBar, true),
    B("WebFlatBorder", kSet, &S::WebFlatBorder, true),
    B("WebStopPopup", kSet, &S::WebStopPopup, true),
    I("WebInterval", kSet, &S::WebInterval, 10),
    B("WebShowStatus", kSet, &S::WebShowStatus, true),
    B("RandomPosition", kSet, &S::RandomPosition, false),
    T("ScrName", kSet, &S::ScrName, "Screensaver Setting"),
    T("BuildName", kSet, &S::BuildName, ""),
    T("BuildAuthor", kSet, &S::BuildAuthor, ""),
    T("BuildWebsite", kSet, &S::BuildWebsite, "http://"),
    T("nagText", kSet, &S::nagText, ""),
    T("IconFile", kSet, &S::IconFile, ""),
    B("ImageEncrypt", kSet, &S::ImageEncrypt, false),
    B("HidePellaxText", kSet, &S::HidePellaxText, false),
    B("Build_NotCreateIcons", kSet, &S::Build_NotCreateIcons, false),
    B("Build_DisableSetupPrompt", kSet, &S::Build_DisableSetupPrompt, false),
    B("Build_AddPassword", kSet, &S::Build_AddPassword, false),
    B("Build_AddNagWindow", kSet, &S::Build_AddNagWindow, false),
    B("NoUserSetting", kSet, &S::NoUserSetting, false),

    B("ExifOrientation", kOwn, &S::ExifOrientation, true),
    B("ExtraFormats", kOwn, &S::ExtraFormats, false),
    B("AllScreens", kOwn, &S::AllScreens, true),

    T("Author", kSet, &S::Author, "", false),
    T("Website", kSet, &S::Website, "", false),
};

TCaptionPosition PositionFrom(int32_t value) {
    return value >= 1 && value <= 5 ? TCaptionPosition(value) : cpNone;
}

// Reads one key into its field; a missing key or an unreadable value gives the default.
void ReadKey(const TProfileFile& file, const TSettingKey& k, TSaverSetting& s) {
    const QString section = QString::fromLatin1(k.Section), key = QString::fromLatin1(k.Key);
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

bool WriteKey(const TSettingKey& k, const TSaverSetting& s) {
    const QString section = QString::fromLatin1(k.Section), key = QString::fromLatin1(k.Key);
    const TSettingValue value = SettingValue(s, k);
    if (const bool* b = std::get_if<bool>(&value)) return SettingsIni.WriteBool(section, key, *b);
    if (const int32_t* i = std::get_if<int32_t>(&value))
        return SettingsIni.WriteInteger(section, key, *i);
    return SettingsIni.WriteString(section, key, std::get<QString>(value));
}

void ReadTransitions(const TProfileFile& file, TEffectSet& effects) {
    for (const TEffectOffKey& off : EffectOffKeys(file)) effects.reset(size_t(off.Effect));
}

// An option of our own that neither the file nor the user has set stays out of the file.
bool LeftOutOfFile(const TSettingKey& key) {
    if (!IsOwnOption(key)) return false;
    static const TSaverSetting defaults;
    if (SettingValue(Settings, key) != SettingValue(defaults, key)) return false;
    const QString name = QString::fromLatin1(key.Key);
    for (const QString& present : SettingsIni.ReadSection(QString::fromLatin1(key.Section)))
        if (present.compare(name, Qt::CaseInsensitive) == 0) return false;
    return true;
}

QString ProcessExecutablePath() {
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

} // namespace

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

bool IsOwnOption(const TSettingKey& key) {
    return qstrcmp(key.Section, kOwnSection) == 0;
}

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
    for (QStringList* list : {&Settings.PictureList, &Settings.MusicList, &Settings.FlashList,
                              &Settings.VideoList, &Settings.WebList})
        list->clear();
    ClearMediaReports();

    const QString exe = LocalPath(ExecutablePath());
    SaverFolder = exe.left(exe.lastIndexOf(u'/') + 1);
    SaverName = NameWithoutExt(exe);
    // "Show~2" stands for a shortened long name: the first "Show*.002" beside it is meant.
    const qsizetype tilde = SaverName.indexOf(u'~');
    if (tilde >= 0) {
        QStringList names;
        ListFiles(SaverFolder, SaverName.left(tilde) + QStringLiteral("*.002"), names, false);
        if (!names.isEmpty()) SaverName = names.first();
    }
    SettingsFileName = SaverFolder + SaverName + QStringLiteral(".002");
    BuilderFolder = FindBuilderFolder();
    Settings.TempImageFile = SaverFolder + QStringLiteral("tempimagefile");
    SettingsIni = TProfileFile(SettingsFileName);
}

void ReadSettings() {
    ReadSettingsFrom(SettingsIni, Settings);
}

void ReadSettingsFrom(const TProfileFile& file, TSaverSetting& settings) {
    const TProfileBatch once(file);
    TEffectSet& effects = settings.EnabledEffects;
    effects.set();
    effects.reset(0);
    for (size_t rotation = 119; rotation <= 122; ++rotation) effects.reset(rotation);
    ReadTransitions(file, effects);
    for (const TSettingKey& key : kSettingKeys) ReadKey(file, key, settings);
}

void WriteSettings() {
    const auto error = [] {
        return TSettingsWriteError(
            QStringLiteral("Unable to write to %1").arg(SettingsFileName).toStdString());
    };
    // Each key reaches the file at once; one sync at the end makes them all durable (the
    // batch's end syncs the keys written before a failure as well).
    TProfileBatch batch(SettingsIni);
    for (const TSettingKey& key : kSettingKeys)
        if (key.WrittenBack && !LeftOutOfFile(key) && !WriteKey(key, Settings)) throw error();
    if (!batch.Commit()) throw error();
}
