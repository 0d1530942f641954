// The saver's settings: one process-wide record filled from the settings file beside the
// executable (its name + ".002") before any window exists, and only read afterwards; the
// settings dialog alone stores into it and writes the file back.
#pragma once

#include "platform/ProfileFile.h"
#include "platform/WinTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <bitset>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <variant>

// Caption position, "Position" of section "Caption"; any value outside 1..5 reads as cpNone.
enum TCaptionPosition : uint8_t {
    cpNone = 0,
    cpBelowPicture = 1,
    cpAbovePicture = 2,
    cpWindowBottom = 3,
    cpWindowTop = 4,
    cpAtXY = 5,
};

// Effect numbers 1..127 the slideshow may choose; bit 0 is never set.
using TEffectSet = std::bitset<128>;

// Each field is named after the key that fills it (the keys' own spelling, typos included).
struct TSaverSetting {
    QStringList PictureList;
    bool StetchImage = false;
    bool RandomImage = true;
    bool AllowReverseTransition = false;
    bool ClearOldImage = false;
    int32_t ImageInterval = 3; // seconds
    TColor BackgroundColor = 0;
    QString PicturePath;
    QStringList MusicList;
    bool PlayMusic = true;
    bool RandomMusic = false;
    bool LoopMusic = true;
    QString MusicPath;
    int32_t EffectSpeed = 3; // 1 fastest .. 5 slowest
    TEffectSet EnabledEffects;
    QString Author;
    QString Website;
    bool ForceHide = false;
    TCaptionPosition Position = cpNone;
    int32_t X = 10;
    int32_t Y = 10;
    bool IncludeFilename = true;
    bool Filepath = false;
    bool FileExt = false;
    bool IncludeAdditionalText = true;
    QString AddtionalText;
    QString FontName = QStringLiteral("MS Sans Serif");
    int32_t FontSize = 9; // points
    TColor FontColor = 0xFFFFFF;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikeout = false;
    bool MouseMove = false;
    bool MousePress = true;
    bool KeyboardPress = true;
    bool ShowCursor = false;
    // Keys of the other kinds of saver the same file serves: read and written back only.
    QStringList FlashList;
    bool FlashRandom = false;
    int32_t FlashSize = 0;
    int32_t FlashQuality = 1;
    TColor FlashColor = 0;
    bool FlashMute = false;
    int32_t FlashStopTime = 10;
    int32_t FlashDownloadTime = 20;
    bool FlashPreview = true;
    QStringList VideoList;
    bool VideoRandom = false;
    int32_t VideoSize = 0;
    bool VideoMute = false;
    int32_t VideoDownloadTime = 20;
    bool VideoShowStatus = true;
    bool VideoPreview = false;
    QStringList WebList;
    bool WebRandom = true;
    bool WebImage = true;
    bool WebSound = true;
    bool WebVideo = true;
    bool WebScript = true;
    bool WebActiveX = true;
    bool WebOffline = false;
    bool WebHideScrollBar = true;
    bool WebFlatBorder = true;
    bool WebStopPopup = true;
    int32_t WebInterval = 10;
    bool WebShowStatus = true;
    QString ScrName = QStringLiteral("Screensaver Setting");
    bool RandomPosition = false;
    QString BuildName;
    QString BuildAuthor;
    QString BuildWebsite = QStringLiteral("http://");
    QString nagText;
    QString IconFile;
    bool ImageEncrypt = false;
    bool HidePellaxText = false;
    bool Build_NotCreateIcons = false;
    bool Build_DisableSetupPrompt = false;
    bool Build_AddPassword = false;
    bool Build_AddNagWindow = false;
    bool NoUserSetting = false;
    QString TempImageFile;
    // Options of our own, section "imagesaver".
    bool ExifOrientation = true; // turn pictures upright by the camera orientation they record
    bool ExtraFormats = false;   // PNG, WebP, TIFF, HEIC, AVIF pictures too (PictureEndings)
    bool AllScreens = true;      // the slideshow on every monitor; false: on the primary alone
    bool SmoothScaling = true;   // pictures fitted with the resampling filter; false: plain stretch
    bool Subfolders = false;     // picture folders bring their subfolders' pictures too
};

extern TSaverSetting Settings;

// Location values, computed once by LocateSettingsFile. Folders end with '/'.
extern QString SaverFolder;
extern QString SaverName;
extern QString SettingsFileName;
extern QString BuilderFolder;

// The settings file, bound to SettingsFileName by LocateSettingsFile (every read and write
// goes to the disk at once).
extern TProfileFile SettingsIni;

// One key of sections "Set" and "Caption": the only place a key is declared. Its type is
// the type of the field it fills; Default is that field's value when the key is missing
// (Number for Booleans, integers, colours and positions, Text for strings).
using TSettingField =
    std::variant<bool TSaverSetting::*, int32_t TSaverSetting::*, TColor TSaverSetting::*,
                 QString TSaverSetting::*, TCaptionPosition TSaverSetting::*>;
struct TSettingKey {
    const char* Key;
    const char* Section;
    TSettingField Field;
    int32_t Number;
    const char* Text;
    bool WrittenBack;
    const char* Label; // what the key does, in plain words (the maker's forms, tooltips)
};
// Every key, in the order WriteSettings writes them; the keys that are never written last.
std::span<const TSettingKey> SettingKeys();

// The section of the options of our own. WriteSettings writes such an option only when the
// file holds it already or its value is not its default, so a file made elsewhere keeps its
// sections as they were.
inline constexpr char kOwnSection[] = "imagesaver";
bool IsOwnOption(const TSettingKey& key);

// A field's value as a variant (bool, int32_t for integers, colours and positions, QString).
using TSettingValue = std::variant<bool, int32_t, QString>;
TSettingValue SettingValue(const TSaverSetting& settings, const TSettingKey& key);
// Stores a value of the key's type into its field; a caption position outside 1..5 is none.
void SetSettingValue(TSaverSetting& settings, const TSettingKey& key, const TSettingValue& value);

// The error WriteSettings raises; what() is "Unable to write to <SettingsFileName>" (UTF-8).
class TSettingsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The executable path the location values derive from; /proc/self/exe unless a caller
// (a tool, a test) names another before LoadSettings.
void SetExecutablePath(const QString& path);
QString ExecutablePath();

// A key of section "Transitions" that switches an effect off: its name and the effect it names.
struct TEffectOffKey {
    QString Key;
    int Effect;
};
// The keys of section "Transitions" whose value is false and whose name is a number: each
// switches off effect number / 3 (truncated), when that is 0..127; other keys do nothing.
QList<TEffectOffKey> EffectOffKeys(const TProfileFile& file);

void LoadSettings();
void LocateSettingsFile();
void ReadSettings();
// ReadSettings from any file into any record: touches no shared state, so any thread may
// call it.
void ReadSettingsFrom(const TProfileFile& file, TSaverSetting& settings);
// Throws TSettingsWriteError("Unable to write to <SettingsFileName>") at the first key that
// cannot be written; the keys before it stay written.
void WriteSettings();
