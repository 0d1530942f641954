/*
 * Checks how the saver's settings file is found, read and written. LoadSettings fills the Settings
 * record, SaverName and SettingsFileName. WriteSettings puts the record back into that file and
 * keeps whatever it does not own. Most tests write a Saver.002 with WriteFile, call LoadSettings,
 * then inspect Settings or compare the bytes ReadFile returns after WriteSettings. The key table
 * from SettingKeys is checked against the record's defaults, labels and write order. Scoped
 * helpers make a file unwritable or cap file size so that write failures can be forced, and those
 * failures must surface as TSettingsWriteError.
 */
#include "settings/SaverSettings.h"
#include "SettingsFixture.h"
#include "settings/MediaLists.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <map>
#include <optional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SaverSettingsTest = SaverFolderTest;

// Counts the enabled effects. A fresh load gives 123, and each transition key that switches an
// effect off lowers the count by one, as the tool file's 300=0 brings it to 122.
int EffectCount() {
    return int(Settings.EnabledEffects.count());
}

// Renders a value as text so that values of every type fit one map of strings: a bool as true or
// false, an int32_t in decimal, and anything else as the QString alternative.
QString SettingText(const TSettingValue& value) {
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    if (const int32_t* i = std::get_if<int32_t>(&value)) return QString::number(*i);
    return std::get<QString>(value);
}

// A settings file as the building tool leaves it on a German Windows: CRLF line ends,
// Windows-1252 text, a comment, keys of a later version, every key the saver writes.
const QByteArray kToolFile =
    "; Erstellt mit dem Screensaver-Baukasten\r\n"
    "[Set]\r\n"
    "StetchImage=0\r\n"
    "RandomImage=1\r\n"
    "AllowReverseTransition=1\r\n"
    "ClearOldImage=0\r\n"
    "PlayMusic=1\r\n"
    "RandomMusic=0\r\n"
    "LoopMusic=1\r\n"
    "ImageInterval=5\r\n"
    "BackgroundColor=8421504\r\n"
    "EffectSpeed=2\r\n"
    "PicturePath=C:\\Dokumente\\Bilder\r\n"
    "MusicPath=C:\\Musik\r\n"
    "Author=Zo\xEB M\xFCller\r\n"
    "Website=http://www.example.com/\r\n"
    "MouseMove=1\r\n"
    "MousePress=1\r\n"
    "KeyboardPress=1\r\n"
    "ShowCursor=0\r\n"
    "FlashRandom=0\r\nFlashMute=0\r\nFlashSize=0\r\nFlashQuality=1\r\nFlashColor=0\r\n"
    "FlashStopTime=10\r\nFlashDownloadTime=20\r\n"
    "VideoRandom=0\r\nVideoMute=0\r\nVideoSize=0\r\nVideoDownloadTime=20\r\n"
    "VideoShowStatus=1\r\nVideoPreview=0\r\nFlashPreview=1\r\n"
    "WebRandom=1\r\nWebImage=1\r\nWebSound=1\r\nWebVideo=1\r\nWebScript=1\r\nWebActiveX=1\r\n"
    "WebOffline=0\r\nWebHideScrollBar=1\r\nWebFlatBorder=1\r\nWebStopPopup=1\r\n"
    "WebInterval=10\r\nWebShowStatus=1\r\n"
    "RandomPosition=0\r\n"
    "ScrName=Sommerfotos \x96 Gr\xFC\xDF"
    "e aus K\xF6ln\r\n"
    "BuildName=Sommer\r\n"
    "BuildAuthor=Zo\xEB M\xFCller\r\n"
    "BuildWebsite=http://\r\n"
    "nagText=Danke f\xFCrs Zuschauen!$$Bis bald.\r\n"
    "IconFile=C:\\Icons\\sommer.ico\r\n"
    "ImageEncrypt=0\r\n"
    "HidePellaxText=0\r\n"
    "Build_NotCreateIcons=0\r\n"
    "Build_DisableSetupPrompt=0\r\n"
    "Build_AddPassword=0\r\n"
    "Build_AddNagWindow=0\r\n"
    "NoUserSetting=0\r\n"
    "LastBuild=2004-07-12\r\n"
    "\r\n"
    "[Caption]\r\n"
    "ForceHide=0\r\n"
    "Position=1\r\n"
    "X=10\r\n"
    "Y=10\r\n"
    "IncludeFilename=1\r\n"
    "Filepath=0\r\n"
    "FileExt=0\r\n"
    "IncludeAdditionalText=1\r\n"
    "AddtionalText=Sommer 2004 \x96\r\n"
    "FontName=Arial\r\n"
    "FontSize=14\r\n"
    "FontColor=65535\r\n"
    "FontBold=1\r\n"
    "FontItalic=0\r\n"
    "FontUnderline=0\r\n"
    "FontStrikeout=0\r\n"
    "; Schatten (neuere Version)\r\n"
    "Shadow=2\r\n"
    "\r\n"
    "[Transitions]\r\n"
    "0=1\r\n"
    "3=1\r\n"
    "300=0\r\n"
    "\r\n"
    "[Pictures]\r\n"
    "C:\\Dokumente\\Bilder\\strand.jpg=1\r\n"
    "\r\n"
    "[Music]\r\n"
    "C:\\Musik\\sommer.mp3=1\r\n";

// Makes a file unwritable for root too while it lives (immutable attribute); for another
// user, plain permissions do.
class TUnwritable {
public:
    // Root ignores permission bits, so with effective user 0 the file is made immutable with
    // chattr +i, and any other user gets owner-read only. FOk records whether that step worked, so
    // a test can skip when the file could not be protected.
    explicit TUnwritable(const QString& path) : FPath(path) {
        FChattr = geteuid() == 0;
        FOk = FChattr
                  ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0
                  : QFile::setPermissions(path, QFile::ReadOwner);
    }
    // Undoes only a step that worked. Clearing the attribute or giving the owner read and write
    // back need not restore the mode the file had before.
    ~TUnwritable() {
        if (!FOk) return;
        if (FChattr)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), FPath});
        else
            QFile::setPermissions(FPath, QFile::ReadOwner | QFile::WriteOwner);
    }
    bool Ok() const { return FOk; }

private:
    QString FPath;
    bool FOk = false;
    bool FChattr = false;
};

// Lets files of this process grow to at most `bytes` while it lives: a write beyond fails
// (EFBIG instead of the signal), for root as for anyone.
class TFileSizeLimit {
public:
    // Lowers only the soft limit and keeps rlim_max from FOld. Raising the soft limit back up to
    // the hard one needs no privilege, so the destructor can always undo it.
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

// WriteSettings raises the write error that names the settings file.
void ExpectWriteError() {
    // A call that returns without throwing is a failure. The message must be exactly "Unable to
    // write to " followed by SettingsFileName, read from what() as UTF-8.
    try {
        WriteSettings();
        ADD_FAILURE() << "no error raised";
    } catch (const TSettingsWriteError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Unable to write to ") + SettingsFileName);
    }
}

} // namespace

// With no settings file the saver is named Saver and reads Saver.002 in the saver folder. Every
// field keeps the record's default: 123 effects with 0 and 119 to 122 off, intervals of 3, font
// colour 0xFFFFFF and empty media lists.
TEST_F(SaverSettingsTest, NoSettingsFileGivesDefaults) {
    LoadSettings();
    EXPECT_EQ(SaverFolder, Folder());
    EXPECT_EQ(SaverName, QStringLiteral("Saver"));
    EXPECT_EQ(SettingsFileName, Folder() + QStringLiteral("Saver.002"));
    EXPECT_EQ(Settings.TempImageFile, Folder() + QStringLiteral("tempimagefile"));
    EXPECT_EQ(EffectCount(), 123);
    for (int n : {0, 119, 120, 121, 122})
        EXPECT_FALSE(Settings.EnabledEffects.test(size_t(n))) << n;
    for (int n : {1, 118, 123, 127}) EXPECT_TRUE(Settings.EnabledEffects.test(size_t(n))) << n;
    EXPECT_EQ(Settings.ImageInterval, 3);
    EXPECT_EQ(Settings.EffectSpeed, 3);
    EXPECT_EQ(Settings.ScrName, QStringLiteral("Screensaver Setting"));
    EXPECT_EQ(Settings.BuildWebsite, QStringLiteral("http://"));
    EXPECT_EQ(Settings.FontColor, 0xFFFFFFu);
    for (const QStringList* list : {&Settings.PictureList, &Settings.MusicList, &Settings.FlashList,
                                    &Settings.VideoList, &Settings.WebList})
        EXPECT_TRUE(list->isEmpty());
    EXPECT_FALSE(QFile::exists(SettingsFileName)) << "reading creates no file";
}

// A table entry holds its default as Text for strings and as Number for integers and Booleans; a
// Boolean is true for any nonzero Number. A default-constructed record must hold the same values.
TEST_F(SaverSettingsTest, TableDefaultsMatchTheRecord) {
    const TSaverSetting fresh;
    for (const TSettingKey& key : SettingKeys()) {
        const TSettingValue value = SettingValue(fresh, key);
        if (const QString* s = std::get_if<QString>(&value))
            EXPECT_EQ(*s, QString::fromUtf8(key.Text)) << key.Key;
        else if (const bool* b = std::get_if<bool>(&value))
            EXPECT_EQ(*b, key.Number != 0) << key.Key;
        else
            EXPECT_EQ(std::get<int32_t>(value), key.Number) << key.Key;
    }
}

// Every key carries the words a person reads for it: no key names (joined-up words,
// underscores), each label its own.
TEST_F(SaverSettingsTest, EveryKeyHasAPlainWordLabel) {
    // Matches a lower-case, an upper-case and a lower-case letter in a row, as the "eIn" in
    // ImageInterval, or an underscore. Either marks a label that is still written as a key name.
    const QRegularExpression keyLike(QStringLiteral("[a-z][A-Z][a-z]|_"));
    QSet<QString> seen;
    for (const TSettingKey& key : SettingKeys()) {
        SCOPED_TRACE(key.Key);
        ASSERT_NE(key.Label, nullptr);
        const QString label = QString::fromUtf8(key.Label);
        EXPECT_FALSE(label.isEmpty());
        EXPECT_FALSE(keyLike.match(label).hasMatch()) << label.toStdString();
        EXPECT_TRUE(label.front().isUpper()) << label.toStdString();
        EXPECT_FALSE(seen.contains(label)) << "said twice: " << label.toStdString();
        seen.insert(label);
    }
    // Looks a key up by exact name. An unknown key gives an empty label, which then fails the
    // comparisons below.
    const auto labelOf = [](const char* name) {
        for (const TSettingKey& key : SettingKeys())
            if (qstrcmp(key.Key, name) == 0) return QString::fromUtf8(key.Label);
        return QString();
    };
    EXPECT_EQ(labelOf("AllowReverseTransition"),
              QStringLiteral("Allow transitions to play in reverse"));
    EXPECT_EQ(labelOf("StetchImage"), QStringLiteral("Stretch every picture to the screen"));
}

// The written keys must follow the tool's file exactly: 12 keys of Set, the 16 of Caption, 44 more
// of Set, then the five options of imagesaver. Author and Website are read but never written.
TEST_F(SaverSettingsTest, WriteOrderIsTheBuildingToolsOrder) {
    const char* const set1[] = {"StetchImage",   "RandomImage",   "AllowReverseTransition",
                                "ClearOldImage", "PlayMusic",     "RandomMusic",
                                "LoopMusic",     "ImageInterval", "BackgroundColor",
                                "EffectSpeed",   "PicturePath",   "MusicPath"};
    const char* const caption[] = {"ForceHide",
                                   "Position",
                                   "X",
                                   "Y",
                                   "IncludeFilename",
                                   "Filepath",
                                   "FileExt",
                                   "IncludeAdditionalText",
                                   "AddtionalText",
                                   "FontName",
                                   "FontSize",
                                   "FontColor",
                                   "FontBold",
                                   "FontItalic",
                                   "FontUnderline",
                                   "FontStrikeout"};
    const char* const set2[] = {"MouseMove",
                                "MousePress",
                                "KeyboardPress",
                                "ShowCursor",
                                "FlashRandom",
                                "FlashMute",
                                "FlashSize",
                                "FlashQuality",
                                "FlashColor",
                                "FlashStopTime",
                                "FlashDownloadTime",
                                "VideoRandom",
                                "VideoMute",
                                "VideoSize",
                                "VideoDownloadTime",
                                "VideoShowStatus",
                                "VideoPreview",
                                "FlashPreview",
                                "WebRandom",
                                "WebImage",
                                "WebSound",
                                "WebVideo",
                                "WebScript",
                                "WebActiveX",
                                "WebOffline",
                                "WebHideScrollBar",
                                "WebFlatBorder",
                                "WebStopPopup",
                                "WebInterval",
                                "WebShowStatus",
                                "RandomPosition",
                                "ScrName",
                                "BuildName",
                                "BuildAuthor",
                                "BuildWebsite",
                                "nagText",
                                "IconFile",
                                "ImageEncrypt",
                                "HidePellaxText",
                                "Build_NotCreateIcons",
                                "Build_DisableSetupPrompt",
                                "Build_AddPassword",
                                "Build_AddNagWindow",
                                "NoUserSetting"};
    QStringList expected;
    for (const char* k : set1) expected << QStringLiteral("Set/") + QLatin1String(k);
    for (const char* k : caption) expected << QStringLiteral("Caption/") + QLatin1String(k);
    for (const char* k : set2) expected << QStringLiteral("Set/") + QLatin1String(k);
    // only when present or changed
    expected << QStringLiteral("imagesaver/ExifOrientation")
             << QStringLiteral("imagesaver/ExtraFormats")
             << QStringLiteral("imagesaver/AllScreens")
             << QStringLiteral("imagesaver/SmoothScaling")
             << QStringLiteral("imagesaver/Subfolders");
    // The table is split by WrittenBack in its own order, so the comparisons check order as well
    // as membership.
    QStringList written, notWritten;
    for (const TSettingKey& key : SettingKeys())
        (key.WrittenBack ? written : notWritten)
            << QLatin1String(key.Section) + u'/' + QLatin1String(key.Key);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(notWritten,
              QStringList({QStringLiteral("Set/Author"), QStringLiteral("Set/Website")}));
}

// A Transitions key N with a false value switches effect N / 3 off, rounding down: 300, 301 and
// 302 all give 100, and 381 gives 127. Keys that fall outside the effects (-3, or 384 with
// quotient 128) and keys that are not numbers change nothing. A value that is empty, missing or
// not a number counts as false. Keys also take the hexadecimal forms 0x1E and $1E, both 30, which
// gives effect 10.
TEST_F(SaverSettingsTest, TransitionsSwitchEffectsOff) {
    struct Case {
        const char* lines;
        std::vector<int> off; // beyond the rotations 119..122
    };
    const Case cases[] = {
        {"300=0", {100}},
        {"301=0", {100}},
        {"302=0", {100}},
        {"5=0", {1}},
        {"2=0", {}},
        {"-3=0", {}},
        {"384=0", {}}, // quotient 128
        {"381=0", {127}},
        {"abc=0", {}},
        {"30=yes", {10}}, // not a number reads as false
        {"30=1", {}},
        {"30=", {10}},
        {"30", {10}}, // a line without '='
        {"0x1E=0", {10}},
        {"$1E=0", {10}},
        {"363=0\r\n366=0", {121, 122}},
        {"3=0\r\n6=0\r\n9=1", {1, 2}},
    };
    for (const Case& c : cases) {
        // Each case replaces the whole file, and the expected set holds only this case's effects.
        // So LoadSettings must start again from the defaults and must not keep the previous case's
        // switches.
        WriteFile(QStringLiteral("Saver.002"), QByteArray("[Transitions]\r\n") + c.lines + "\r\n");
        LoadSettings();
        TEffectSet expected;
        expected.set();
        expected.reset(0);
        for (int n = 119; n <= 122; ++n) expected.reset(size_t(n));
        for (int n : c.off) expected.reset(size_t(n));
        EXPECT_EQ(Settings.EnabledEffects, expected) << c.lines;
    }
}

// Integers accept 0x and $ hexadecimal (0x10 and $10 both give 16). Section and key names match in
// any letter case, and spaces around the key and the value are dropped. A value that is not a
// number or that overflows int32_t, such as 99999999999, leaves the default 3, while -2147483648
// still fits. These lines end in LF only.
TEST_F(SaverSettingsTest, ValueRules) {
    struct Case {
        const char* lines;
        int32_t TSaverSetting::*field;
        int32_t expected;
    };
    const Case cases[] = {
        {"[Set]\nImageInterval=0x10", &TSaverSetting::ImageInterval, 16},
        {"[Set]\nImageInterval=$10", &TSaverSetting::ImageInterval, 16},
        {"[set]\nimageinterval = 7 ", &TSaverSetting::ImageInterval, 7},
        {"[Set]\nImageInterval=fast", &TSaverSetting::ImageInterval, 3},
        {"[Set]\nImageInterval=99999999999", &TSaverSetting::ImageInterval, 3},
        {"[Set]\nEffectSpeed=-2147483648", &TSaverSetting::EffectSpeed, INT32_MIN},
        {"[Caption]\nX=-5", &TSaverSetting::X, -5},
        {"[Set]\nX=50", &TSaverSetting::X, 10}, // X lives in "Caption"
    };
    for (const Case& c : cases) {
        WriteFile(QStringLiteral("Saver.002"), c.lines);
        LoadSettings();
        EXPECT_EQ(Settings.*c.field, c.expected) << c.lines;
    }

    struct PositionCase {
        const char* value;
        TCaptionPosition expected;
    };
    // Position 5 reads as cpAtXY and 1 as cpBelowPicture; 7, -1, 256 and a non-number all read as
    // cpNone.
    const PositionCase positions[] = {{"5", cpAtXY},  {"1", cpBelowPicture}, {"7", cpNone},
                                      {"-1", cpNone}, {"256", cpNone},       {"x", cpNone}};
    for (const PositionCase& c : positions) {
        WriteFile(QStringLiteral("Saver.002"), QByteArray("[Caption]\nPosition=") + c.value);
        LoadSettings();
        EXPECT_EQ(Settings.Position, c.expected) << c.value;
    }

    // A Boolean that is not a number keeps its default (RandomImage stays true), and any nonzero
    // number reads as true (StetchImage=2). A colour takes the $ form, so $FF8000 gives 0xFF8000.
    WriteFile(QStringLiteral("Saver.002"),
              "[Set]\nRandomImage=no\nStetchImage=2\nBackgroundColor=$FF8000\n");
    LoadSettings();
    EXPECT_TRUE(Settings.RandomImage) << "not a number: the default";
    EXPECT_TRUE(Settings.StetchImage);
    EXPECT_EQ(Settings.BackgroundColor, 0xFF8000u);
}

TEST_F(SaverSettingsTest, TildeNamesTheFirstMatchingSettingsFile) {
    struct Case {
        const char* exe;
        std::vector<const char*> files;
        const char* name;
    };
    const Case cases[] = {
        {"Show~2.scr", {"Show Time.002", "Other.002", "Show Time.txt"}, "Show Time"},
        {"Show~2.scr", {"show time.002"}, "show time"}, // the mask ignores letter case
        {"A~B.scr", {"B.002", "A.txt"}, "A~B"},
        {"Demo", {"Demo.002"}, "Demo"},
        {"My.scr.scr", {}, "My"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const char* f : c.files) {
            QFile file(dir.filePath(QString::fromUtf8(f)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        SetExecutablePath(dir.filePath(QString::fromUtf8(c.exe)));
        LocateSettingsFile();
        EXPECT_EQ(SaverName, QString::fromUtf8(c.name)) << c.exe;
        EXPECT_EQ(SettingsFileName,
                  dir.path() + u'/' + QString::fromUtf8(c.name) + QStringLiteral(".002"));
    }
}

// The tool's file loads with its Windows-1252 text decoded, and 300=0 switches effect 100 off. Its
// one picture entry, a Windows path, comes out as strand.jpg in the saver folder, the file written
// just before. Writing back unchanged must reproduce every byte, including the comments, the CRLF
// line ends and keys the saver does not know.
TEST_F(SaverSettingsTest, ToolFileReadsAndWritesBackByteForByte) {
    WriteFile(QStringLiteral("Saver.002"), kToolFile);
    WriteFile(QStringLiteral("strand.jpg"));
    LoadSettings();
    EXPECT_EQ(Settings.ScrName, QStringLiteral(u"Sommerfotos – Grüße aus Köln"));
    EXPECT_EQ(Settings.Author, QStringLiteral(u"Zoë Müller"));
    EXPECT_EQ(Settings.ImageInterval, 5);
    EXPECT_EQ(Settings.BackgroundColor, 8421504u);
    EXPECT_EQ(Settings.Position, cpBelowPicture);
    EXPECT_TRUE(Settings.FontBold);
    EXPECT_FALSE(Settings.EnabledEffects.test(100));
    EXPECT_EQ(EffectCount(), 122);
    EXPECT_EQ(Settings.PictureList, QStringList(Folder() + QStringLiteral("strand.jpg")));

    WriteSettings();
    EXPECT_EQ(ReadFile(QStringLiteral("Saver.002")), kToolFile);

    // After changes, only the changed lines differ: ImageInterval becomes 7, Position becomes 5
    // for cpAtXY, and the new caption text goes out in Windows-1252. Author changes too, but it is
    // never written back, so its line stays as read.
    Settings.ImageInterval = 7;
    Settings.Position = cpAtXY;
    Settings.AddtionalText = QStringLiteral(u"Grüße – 2005");
    Settings.Author = QStringLiteral("never written");
    WriteSettings();
    QByteArray expected = kToolFile;
    expected.replace("ImageInterval=5\r\n", "ImageInterval=7\r\n")
        .replace("Position=1\r\n", "Position=5\r\n")
        .replace("AddtionalText=Sommer 2004 \x96\r\n", "AddtionalText=Gr\xFC\xDF"
                                                       "e \x96 2005\r\n");
    EXPECT_EQ(ReadFile(QStringLiteral("Saver.002")), expected);
}

// A sparse LF file gains the missing keys after the keys already in their section, so Custom stays
// and StetchImage follows it. A missing Caption section is added at the end after a blank line.
// All new lines use LF, and the Transitions and Pictures sections stay as they were.
TEST_F(SaverSettingsTest, WriteFillsASparseFileAndKeepsTheRest) {
    const QByteArray sparse = "[Set]\n"
                              "ImageInterval=9\n"
                              "Custom=keep\n"
                              "\n"
                              "[Transitions]\n"
                              "30=0\n"
                              "[Pictures]\n"
                              "x.jpg=1\n";
    WriteFile(QStringLiteral("Saver.002"), sparse);
    LoadSettings();
    WriteSettings();
    const QByteArray after = ReadFile(QStringLiteral("Saver.002"));
    EXPECT_TRUE(after.startsWith("[Set]\nImageInterval=9\nCustom=keep\nStetchImage=0\n"))
        << after.constData();
    EXPECT_TRUE(
        after.contains("\n\n[Transitions]\n30=0\n[Pictures]\nx.jpg=1\n\n[Caption]\nForceHide=0\n"))
        << after.constData();
    EXPECT_FALSE(after.contains('\r')) << "the file's own line ends";

    // Read back, a key is present exactly when it is written back and is not one of the imagesaver
    // options, which are written only when present or changed.
    const TProfileFile ini(SettingsFileName);
    const TSaverSetting defaults;
    for (const TSettingKey& key : SettingKeys()) {
        const QString section = QLatin1String(key.Section), name = QLatin1String(key.Key);
        const bool present =
            ini.ReadString(section, name, QStringLiteral("<none>")) != QStringLiteral("<none>");
        EXPECT_EQ(present, key.WrittenBack && !IsOwnOption(key)) << key.Key;
    }
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Set"), QStringLiteral("ImageInterval"), 0), 9);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Set"), QStringLiteral("ScrName"), QString()),
              QStringLiteral("Screensaver Setting"));
    // Keys absent from the file are written with their defaults, and the colour 0xFFFFFF is
    // written as the decimal 16777215.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Caption"), QStringLiteral("FontColor"), QString()),
              QStringLiteral("16777215"));
    // Set holds its 2 original lines (ImageInterval and Custom), the 12 first-part keys less
    // ImageInterval, and the 44 second-part keys: 57 in all.
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Set")).size(), 2 + 12 - 1 + 44);
}

namespace {

// The Boolean options of our own: each is read, and written back, by the same rules.
struct OwnOption {
    // Key of the option within the imagesaver section.
    const char* key;
    // Field the option is read into and written from.
    bool TSaverSetting::*field;
    // Value the record keeps when the file gives none.
    bool byDefault;
};
const OwnOption kOwnOptions[] = {
    {"ExifOrientation", &TSaverSetting::ExifOrientation, true},
    {"ExtraFormats", &TSaverSetting::ExtraFormats, false},
    {"AllScreens", &TSaverSetting::AllScreens, true},
    {"SmoothScaling", &TSaverSetting::SmoothScaling, true},
    {"Subfolders", &TSaverSetting::Subfolders, false},
};

// The text with "%k" standing for the option's key, "%l" for it in lower case.
QByteArray WithKey(const char* text, const OwnOption& option) {
    // Replaces every occurrence, so for ExifOrientation " %l = 0 " becomes " exiforientation = 0
    // ".
    return QByteArray(text)
        .replace("%k", option.key)
        .replace("%l", QByteArray(option.key).toLower());
}

} // namespace

// Each option reads like the other keys: section and key match in any letter case with spaces
// dropped, 0x0 is false, and any other number, such as 2, is true. An empty value, a non-number,
// or the key in another section leaves the option's own default.
TEST_F(SaverSettingsTest, OwnOptionsReadWithTheUsualRules) {
    struct Case {
        const char* lines;
        std::optional<bool> expected; // none: the option's default
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"[imagesaver]\n%k=0", false},
        {"[imagesaver]\n%k=1", true},
        {"[IMAGESAVER]\n %l = 0 ", false},
        {"[IMAGESAVER]\n %l = 1 ", true},
        {"[imagesaver]\n%k=0x0", false},
        {"[imagesaver]\n%k=2", true},
        {"[imagesaver]\n%k=off", std::nullopt}, // not a number: the default
        {"[imagesaver]\n%k=", std::nullopt},
        {"[Set]\n%k=0", std::nullopt}, // another section's key
        {"[Set]\n%k=1", std::nullopt},
    };
    for (const OwnOption& option : kOwnOptions) {
        for (const Case& c : cases) {
            const QByteArray lines = WithKey(c.lines, option);
            WriteFile(QStringLiteral("Saver.002"), lines);
            LoadSettings();
            EXPECT_EQ(Settings.*option.field, c.expected.value_or(option.byDefault))
                << lines.constData();
        }
    }
}

// An option that is absent and left at its default adds nothing, so the tool's file comes back
// byte for byte. If it is changed, a blank line and an imagesaver section are appended with the
// file's CRLF. A key already present is rewritten in place, even back to the default, and keeps
// the spelling of its section and key. A section present without the key gets the key appended
// only when the value differs from the default.
TEST_F(SaverSettingsTest, OwnOptionsAreWrittenOnlyWhenPresentOrChanged) {
    struct Case {
        const char* own;      // the file's own section, after every key the saver writes
        bool changed;         // the user leaves the option off its default in the record
        const char* ownAfter; // that part of the file after WriteSettings ("%d": the default
                              // as 1 or 0, "%n": the other value)
    };
    const Case cases[] = {
        {"", false, ""}, // a file made elsewhere keeps its sections as they were
        {"", true, "\r\n[imagesaver]\r\n%k=%n\r\n"},
        {"[imagesaver]\r\n%k=%d\r\n", false, "[imagesaver]\r\n%k=%d\r\n"},
        {"[imagesaver]\r\n%k=%n\r\n", true, "[imagesaver]\r\n%k=%n\r\n"},
        {"[imagesaver]\r\n%k=%n\r\n", false, "[imagesaver]\r\n%k=%d\r\n"},
        {"[ImageSaver]\r\n%l=%d\r\n", false, "[ImageSaver]\r\n%l=%d\r\n"},
        {"[imagesaver]\r\nOther=5\r\n", false, "[imagesaver]\r\nOther=5\r\n"},
        {"[imagesaver]\r\nOther=5\r\n", true, "[imagesaver]\r\nOther=5\r\n%k=%n\r\n"},
    };
    for (const OwnOption& option : kOwnOptions) {
        const auto filled = [&](const char* text) {
            return WithKey(text, option)
                .replace("%d", option.byDefault ? "1" : "0")
                .replace("%n", option.byDefault ? "0" : "1");
        };
        for (const Case& c : cases) {
            WriteFile(QStringLiteral("Saver.002"), kToolFile + filled(c.own));
            LoadSettings();
            // Sets the field whatever was read, so the write sees either the default or its
            // opposite.
            Settings.*option.field = c.changed ? !option.byDefault : option.byDefault;
            WriteSettings();
            EXPECT_EQ(ReadFile(QStringLiteral("Saver.002")), kToolFile + filled(c.ownAfter))
                << option.key << " " << c.own << " " << c.changed;
        }
    }
}

// The guard keeps the file unwritable until the end of the test, and the test is skipped when the
// guard failed. The failed write must leave the earlier bytes in place.
TEST_F(SaverSettingsTest, WriteToAReadOnlyFileRaisesTheError) {
    const QByteArray before = "[Set]\r\nImageInterval=4\r\n";
    WriteFile(QStringLiteral("Saver.002"), before);
    LoadSettings();
    TUnwritable guard(SettingsFileName);
    if (!guard.Ok()) GTEST_SKIP() << "cannot make a file read-only here";
    ExpectWriteError();
    EXPECT_EQ(ReadFile(QStringLiteral("Saver.002")), before);
}

// before is 32 bytes, so the cap is 72. StetchImage=0 with its LF takes 14 bytes (46) and
// RandomImage=1 another 14 (60). AllowReverseTransition=0 would need 25 more and pass 72, so that
// write fails. The first two keys must stay, so keys go into the file itself as they are written.
TEST_F(SaverSettingsTest, KeysBeforeAFailedWriteStayWritten) {
    // The file may grow by a few lines only: the first keys are written, then one fails.
    const QByteArray before = "; keep me\n[Set]\nImageInterval=4\n";
    WriteFile(QStringLiteral("Saver.002"), before);
    LoadSettings();
    {
        // The inner block lifts the cap before the file is read back.
        TFileSizeLimit limit(rlim_t(before.size() + 40));
        EXPECT_THROW(WriteSettings(), TSettingsWriteError);
    }
    const QByteArray after = ReadFile(QStringLiteral("Saver.002"));
    EXPECT_EQ(after, before + "StetchImage=0\nRandomImage=1\n") << after.constData();
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList(QStringLiteral("Saver.002")))
        << "no temporary file is left behind";
}

// Removing the fixture folder leaves no place for Saver.002, and the write must raise
// TSettingsWriteError.
TEST_F(SaverSettingsTest, WriteWhereTheFolderIsGoneRaisesTheError) {
    LoadSettings();
    ASSERT_TRUE(Dir.remove());
    EXPECT_THROW(WriteSettings(), TSettingsWriteError);
}

// Broken input falls back to the defaults. An empty file and binary junk open no section. A last
// line without a line end still counts. A header lacking ']' leaves the next key in no section.
// NUL bytes do not split lines.
TEST_F(SaverSettingsTest, BadFilesGiveDefaults) {
    QByteArray binary;
    for (int i = 0; i < 70000; ++i) binary += char((i * 131 + 7) & 0xFF);
    struct Case {
        const char* name;
        QByteArray bytes;
        int32_t imageInterval;
    };
    const Case cases[] = {
        {"empty file", QByteArray(), 3},
        {"binary junk: no line opens a section", binary, 3},
        {"cut short after the value: the last line needs no line end", "[Set]\r\nImageInterval=1",
         1},
        {"section name without ']': the key stands in no section", "[Set\r\nImageInterval=8\r\n",
         3},
        {"zero bytes are no line ends: one line that opens no section",
         QByteArray("\0[Set]\0ImageInterval=8", 22), 3},
    };
    for (const Case& c : cases) {
        WriteFile(QStringLiteral("Saver.002"), c.bytes);
        LoadSettings();
        EXPECT_EQ(Settings.EffectSpeed, 3) << c.name;
        EXPECT_EQ(Settings.ImageInterval, c.imageInterval) << c.name;
        EXPECT_EQ(EffectCount(), 123) << c.name;
    }
}

// Every key's default, typed from the key tables of the settings file.
TEST_F(SaverSettingsTest, DefaultsOfEveryKey) {
    const std::map<QString, QString> expected = {
        {"Set/StetchImage", "false"},
        {"Set/RandomImage", "true"},
        {"Set/AllowReverseTransition", "false"},
        {"Set/ClearOldImage", "false"},
        {"Set/PlayMusic", "true"},
        {"Set/RandomMusic", "false"},
        {"Set/LoopMusic", "true"},
        {"Set/ImageInterval", "3"},
        {"Set/BackgroundColor", "0"},
        {"Set/EffectSpeed", "3"},
        {"Set/PicturePath", ""},
        {"Set/MusicPath", ""},
        {"Set/Author", ""},
        {"Set/Website", ""},
        {"Set/MouseMove", "false"},
        {"Set/MousePress", "true"},
        {"Set/KeyboardPress", "true"},
        {"Set/ShowCursor", "false"},
        {"Set/ScrName", "Screensaver Setting"},
        {"Set/RandomPosition", "false"},
        {"Set/BuildName", ""},
        {"Set/BuildAuthor", ""},
        {"Set/BuildWebsite", "http://"},
        {"Set/nagText", ""},
        {"Set/IconFile", ""},
        {"Set/ImageEncrypt", "false"},
        {"Set/HidePellaxText", "false"},
        {"Set/Build_NotCreateIcons", "false"},
        {"Set/Build_DisableSetupPrompt", "false"},
        {"Set/Build_AddPassword", "false"},
        {"Set/Build_AddNagWindow", "false"},
        {"Set/NoUserSetting", "false"},
        {"Set/FlashRandom", "false"},
        {"Set/FlashMute", "false"},
        {"Set/FlashSize", "0"},
        {"Set/FlashQuality", "1"},
        {"Set/FlashColor", "0"},
        {"Set/FlashStopTime", "10"},
        {"Set/FlashDownloadTime", "20"},
        {"Set/FlashPreview", "true"},
        {"Set/VideoRandom", "false"},
        {"Set/VideoMute", "false"},
        {"Set/VideoSize", "0"},
        {"Set/VideoDownloadTime", "20"},
        {"Set/VideoShowStatus", "true"},
        {"Set/VideoPreview", "false"},
        {"Set/WebRandom", "true"},
        {"Set/WebImage", "true"},
        {"Set/WebSound", "true"},
        {"Set/WebVideo", "true"},
        {"Set/WebScript", "true"},
        {"Set/WebActiveX", "true"},
        {"Set/WebOffline", "false"},
        {"Set/WebHideScrollBar", "true"},
        {"Set/WebFlatBorder", "true"},
        {"Set/WebStopPopup", "true"},
        {"Set/WebInterval", "10"},
        {"Set/WebShowStatus", "true"},
        {"Caption/Position", "0"},
        {"Caption/ForceHide", "false"},
        {"Caption/X", "10"},
        {"Caption/Y", "10"},
        {"Caption/IncludeFilename", "true"},
        {"Caption/Filepath", "false"},
        {"Caption/FileExt", "false"},
        {"Caption/IncludeAdditionalText", "true"},
        {"Caption/AddtionalText", ""},
        {"Caption/FontName", "MS Sans Serif"},
        {"Caption/FontSize", "9"},
        {"Caption/FontColor", "16777215"},
        {"Caption/FontBold", "false"},
        {"Caption/FontItalic", "false"},
        {"Caption/FontUnderline", "false"},
        {"Caption/FontStrikeout", "false"},
        // Options of our own.
        {"imagesaver/ExifOrientation", "true"},
        {"imagesaver/ExtraFormats", "false"},
        {"imagesaver/AllScreens", "true"},
        {"imagesaver/SmoothScaling", "true"},
        {"imagesaver/Subfolders", "false"},
    };
    // Both from the file without the key and from the record as it starts.
    WriteFile(QStringLiteral("Saver.002"), "[Set]\r\nUnknown=1\r\n[Caption]\r\n");
    // The record first gets values that differ from the defaults. After loading a file that lacks
    // those keys, they must be the defaults again, so LoadSettings sets every key from the file or
    // from its default.
    Settings = TSaverSetting();
    Settings.ImageInterval = Settings.FontSize = -1; // must be read, not kept
    Settings.ScrName = Settings.FontName = QStringLiteral("kept");
    LoadSettings();
    const TSaverSetting fresh;
    std::map<QString, QString> read, initial;
    for (const TSettingKey& key : SettingKeys()) {
        const QString name = QLatin1String(key.Section) + u'/' + QLatin1String(key.Key);
        read[name] = SettingText(SettingValue(Settings, key));
        initial[name] = SettingText(SettingValue(fresh, key));
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(initial, expected);
}

// A file saved by a Windows editor as UTF-16 reads as it does in another encoding and is
// written back in its own encoding and line ends, unchanged where nothing changed.
TEST_F(SaverSettingsTest, Utf16FilesReadAndWriteBackByteForByte) {
    // Runs once for a little-endian and once for a big-endian file, each starting with the
    // byte-order mark from Utf16WithBom.
    for (const bool bigEndian : {false, true}) {
        // The same text: of the file's Windows-1252 bytes only 0x96 differs from Latin-1.
        const QString text = QString::fromLatin1(kToolFile).replace(QChar(0x96), QChar(0x2013));
        const QByteArray file = Utf16WithBom(text, bigEndian);
        WriteFile(QStringLiteral("Saver.002"), file);
        WriteFile(QStringLiteral("strand.jpg"));
        LoadSettings();
        EXPECT_EQ(Settings.ScrName, QStringLiteral(u"Sommerfotos – Grüße aus Köln")) << bigEndian;
        EXPECT_EQ(Settings.ImageInterval, 5) << bigEndian;
        EXPECT_EQ(Settings.Position, cpBelowPicture) << bigEndian;
        EXPECT_EQ(EffectCount(), 122) << bigEndian;
        EXPECT_EQ(Settings.PictureList, QStringList(Folder() + QStringLiteral("strand.jpg")));

        WriteSettings();
        // Unchanged, the file comes back with the same mark, byte order and CRLF line ends.
        EXPECT_EQ(ReadFile(QStringLiteral("Saver.002")), file) << bigEndian;

        Settings.ImageInterval = 7;
        // The new text holds a character outside the Basic Multilingual Plane, stored in UTF-16 as
        // a surrogate pair. Only the two changed lines may differ from the file read.
        Settings.AddtionalText = QStringLiteral(u"Grüße – 2005 😀");
        WriteSettings();
        QString changed = text;
        changed
            .replace(QStringLiteral("ImageInterval=5\r\n"), QStringLiteral("ImageInterval=7\r\n"))
            .replace(QStringLiteral(u"AddtionalText=Sommer 2004 –\r\n"),
                     QStringLiteral(u"AddtionalText=Grüße – 2005 😀\r\n"));
        EXPECT_EQ(ReadFile(QStringLiteral("Saver.002")), Utf16WithBom(changed, bigEndian))
            << bigEndian;
    }
}

// Keys the dialog did not change keep the bytes they were read from.
TEST_F(SaverSettingsTest, UnchangedValuesKeepTheirBytes) {
    // Values that read the same but are spelled differently are left as they were: 0x5, 00, and -1
    // for a true Boolean. So are a lone CR inside ScrName and a 3000-byte nagText, because none of
    // them changed in the record.
    QByteArray file = kToolFile;
    file.replace("ScrName=Sommerfotos", "ScrName=Sommer\rfotos")
        .replace("ImageInterval=5", "ImageInterval=0x5")
        .replace("StetchImage=0", "StetchImage=00")
        .replace("MouseMove=1", "MouseMove=-1")
        .replace("nagText=Danke", "nagText=" + QByteArray(3000, 'n'));
    WriteFile(QStringLiteral("Saver.002"), file);
    LoadSettings();
    // The lone CR stays inside the value instead of ending the line; the first 14 characters run
    // through the dash.
    ASSERT_EQ(Settings.ScrName.left(14), QStringLiteral(u"Sommer\rfotos –"));
    WriteSettings();
    EXPECT_EQ(ReadFile(QStringLiteral("Saver.002")), file);
}

TEST_F(SaverSettingsTest, WriteToAFileWithoutWritePermissionRaisesTheError) {
    // Mode 444: refused for every user, root included.
    const QByteArray before = "[Set]\r\nImageInterval=4\r\n";
    WriteFile(QStringLiteral("Saver.002"), before);
    LoadSettings();
    ASSERT_TRUE(QFile::setPermissions(SettingsFileName,
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // A changed value gives the write something to put into the file.
    Settings.ImageInterval = 8;
    ExpectWriteError();
    EXPECT_EQ(ReadFile(QStringLiteral("Saver.002")), before);
    // The mask 0x7077 keeps the owner, group and other bits and drops ReadUser, WriteUser and
    // ExeUser, which describe the running user's access. The mode must still be 444 after the
    // failed write.
    EXPECT_EQ(QFile::permissions(SettingsFileName) & 0x7077,
              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

TEST_F(SaverSettingsTest, AFifoAsSettingsFileReadsAsAbsent) {
    const QString fifo = Dir.filePath(QStringLiteral("Saver.002"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // Should the load wait for a writer, opening the other end frees it.
    auto load = std::async(std::launch::async, [] {
        LoadSettings();
        return Settings.ImageInterval;
    });
    const bool finished = EndsWithoutFifoWriter(load, fifo);
    EXPECT_TRUE(finished) << "the load waited for a writer of the FIFO";
    EXPECT_EQ(load.get(), 3);
    EXPECT_EQ(EffectCount(), 123);
}
