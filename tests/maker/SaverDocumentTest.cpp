/*
 * Exercises TSaverDocument against real files in a temporary directory: opening settings files,
 * editing values, and Save and SaveAs with copied or referred media, scrambling, cancelling and
 * failure paths. Each test gets a fresh fixture that starts the test application and points the
 * default program folder at the build directory. Helpers write a Show.002 settings file or small
 * BMP pictures into the fixture's folder. Many tests then check the result as the saver sees it:
 * they set the executable path to the saved program, call LoadSettings, which fills the global
 * Settings, and reset the path to empty afterwards so later tests do not load from that folder.
 */
#include "maker/SaverDocument.h"
#include "maker/LivePreview.h"
#include "maker/SaverFolderWriter.h"
#include "maker/SaverInstall.h"
#include "maker/Thumbnails.h"
#include "platform/ProfileFile.h"
#include "settings/MediaLists.h"
#include "show/Descrambler.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

// GoogleTest finds this overload by argument-dependent lookup and uses it to print QString values
// in failure messages, showing them as quoted UTF-8 text.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A settings file as the Windows building tool leaves it: CRLF, Windows-1252 text, keys this
// program does not know, comments, the media and effect sections.
const QByteArray kWindowsMade = "; made on Windows\r\n"
                                "[Set]\r\n"
                                "StetchImage=0\r\n"
                                "RandomImage=1\r\n"
                                "ImageInterval=7\r\n"
                                "ScrName=Caf\xE9 du Monde\r\n"
                                "Author=Ren\xE9\r\n"
                                "SomethingNew=42\r\n"
                                "EffectSpeed=$2\r\n"
                                "\r\n"
                                "[Caption]\r\n"
                                "Position=3\r\n"
                                "FontName=Comic Sans MS\r\n"
                                "; caption comment\r\n"
                                "[Pictures]\r\n"
                                "C:\\Pics\\b.jpg=1\r\n"
                                "C:\\Pics\\=0\r\n"
                                "[Transitions]\r\n"
                                "15=0\r\n"
                                "16=1\r\n"
                                "[Unknown Section]\r\n"
                                "x = y \r\n";

// Finds a setting descriptor by a linear scan of SettingKeys(). An unknown or misspelt name throws
// std::logic_error, so the test fails at once instead of editing some other setting.
const TSettingKey& Key(const char* name) {
    for (const TSettingKey& key : SettingKeys())
        if (qstrcmp(key.Key, name) == 0) return key;
    throw std::logic_error(name);
}

// The family fontconfig gives for "sans-serif": the desktop's sans-serif font.
QString SansSerifFamily() {
    // With the -f format, fc-match prints only the first family name and no trailing newline, so
    // the output can be compared to Settings.FontName as it is.
    QProcess match;
    match.start(QStringLiteral("fc-match"),
                {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), QStringLiteral("sans-serif")});
    // Waits up to 30 seconds. If fc-match is missing or hangs, the expectation fails but the
    // function still returns whatever was read.
    EXPECT_TRUE(match.waitForFinished(30000));
    const QString family = QString::fromUtf8(match.readAllStandardOutput());
    // An empty family would let the later FontName comparisons pass against an empty name, so an
    // empty result is flagged here.
    EXPECT_FALSE(family.isEmpty());
    return family;
}

// Fixture shared by every test. Its temporary directory and setup are created anew for each test.
class SaverDocumentTest : public ::testing::Test {
protected:
    // The default program folder is the build directory, which holds the built imagesaver program
    // and libmpegdll.so; SaverLinksToTheProgramUnlessPortable compares placed files against these.
    void SetUp() override {
        TestApplication();
        SetDefaultProgramFolder(BuildDir());
    }
    // QTemporaryDir deletes itself and everything in it when the fixture is destroyed, so files
    // from one test never reach the next.
    QTemporaryDir Dir;
    // Returns the path with a trailing slash, so tests can append file names directly, e.g.
    // Folder("win") + "Show.002".
    QString Folder(const QString& name) const { return Dir.filePath(name) + u'/'; }
    // Creates the folder, including any missing parents, and writes the bytes as Show.002. It
    // returns the file path; tests open either that path or the folder.
    QString WriteSaver(const QString& folder, const QByteArray& bytes) {
        QDir().mkpath(folder);
        WriteBytes(folder + QStringLiteral("Show.002"), bytes);
        return folder + QStringLiteral("Show.002");
    }
    // Writes a 40x30 BMP filled with one colour, creating parent folders first. Pictures of
    // different colours have different bytes, so copies can be told apart by content.
    QString Picture(const QString& path, QColor colour) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(path, "BMP"));
        return path;
    }
};

// Opening decodes the Windows-1252 byte after "Caf" as é, reads "$2" as 2 and turns backslashes
// into slashes. An unchanged Save must then write back the same bytes, keeping CRLF endings,
// comments, unknown keys and the unknown section.
TEST_F(SaverDocumentTest, WindowsMadeFileSavedUnchangedIsByteIdentical) {
    const QString file = WriteSaver(Folder(QStringLiteral("win")), kWindowsMade);
    TSaverDocument doc;
    QString error;
    ASSERT_TRUE(doc.Open(Folder(QStringLiteral("win")), &error)) << error.toStdString();
    EXPECT_EQ(doc.Values().ScrName, QStringLiteral("Caf\u00e9 du Monde"));
    EXPECT_EQ(doc.Values().EffectSpeed, 2);
    EXPECT_FALSE(doc.Effects().test(5));
    // The file has two picture entries: a file and the folder "C:\Pics\" with value 0, which reads
    // as a disabled entry.
    ASSERT_EQ(doc.Pictures().size(), 2);
    EXPECT_EQ(doc.Pictures()[1].Path, QStringLiteral("C:/Pics/"));
    EXPECT_FALSE(doc.Pictures()[1].Enabled);
    EXPECT_FALSE(doc.IsDirty());
    // With copies off, the entries keep naming the files where they are, so the Pictures section
    // can be written back exactly as it was read.
    doc.CopyMedia = false;
    ASSERT_TRUE(doc.Save(&error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(file), kWindowsMade);
}

// Each case changes one key and expects only its own line to differ. ScrName goes back out as a
// Windows-1252 byte, and "$2" is rewritten in plain decimal. FontBold, which the file lacks, is
// inserted at the end of the Caption section, after its comment line and before the next section
// header.
TEST_F(SaverDocumentTest, OneChangedKeyChangesOnlyItsLine) {
    struct Case {
        const char* key;
        TSettingValue value;
        QByteArray from, to;
    };
    const Case cases[] = {
        {"ImageInterval", int32_t(12), "ImageInterval=7\r\n", "ImageInterval=12\r\n"},
        {"ScrName", QStringLiteral("Th\u00e9"), "ScrName=Caf\xE9 du Monde\r\n",
         "ScrName=Th\xE9\r\n"},
        {"Position", int32_t(5), "Position=3\r\n", "Position=5\r\n"},
        {"EffectSpeed", int32_t(4), "EffectSpeed=$2\r\n", "EffectSpeed=4\r\n"},
        {"FontBold", true, "; caption comment\r\n", "; caption comment\r\nFontBold=1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each case writes a fresh copy of kWindowsMade over the same folder, so no case sees
        // another's change.
        const QString file = WriteSaver(Folder(QStringLiteral("one")), kWindowsMade);
        TSaverDocument doc;
        doc.CopyMedia = false;
        QString error;
        ASSERT_TRUE(doc.Open(file, &error));
        doc.SetValue(Key(c.key), c.value);
        EXPECT_TRUE(doc.IsDirty());
        ASSERT_TRUE(doc.Save(&error)) << error.toStdString();
        EXPECT_FALSE(doc.IsDirty());
        // Each from string occurs exactly once in kWindowsMade, so replace yields the original
        // file with just that one line changed.
        QByteArray expected = kWindowsMade;
        expected.replace(c.from, c.to);
        EXPECT_EQ(ReadBytes(file), expected);
    }
}

// Dirtiness is judged against the values as opened: setting 9 makes the document dirty, and
// setting 7 again makes it clean.
TEST_F(SaverDocumentTest, ChangingAValueBackIsNotAChange) {
    TSaverDocument doc;
    QString error;
    ASSERT_TRUE(doc.Open(WriteSaver(Folder(QStringLiteral("d")), kWindowsMade), &error));
    // The spy counts DirtyChanged emissions over three flips (dirty at 9, clean at 7, dirty after
    // the effect change), so the expected count is 3.
    QSignalSpy dirty(&doc, &TSaverDocument::DirtyChanged);
    doc.SetValue(Key("ImageInterval"), int32_t(9));
    EXPECT_TRUE(doc.IsDirty());
    doc.SetValue(Key("ImageInterval"), int32_t(7));
    EXPECT_FALSE(doc.IsDirty());
    TEffectSet effects = doc.Effects();
    effects.set(5);
    doc.SetEffects(effects);
    EXPECT_TRUE(doc.IsDirty());
    EXPECT_EQ(dirty.count(), 3);
}

// A new saver saved with SaveAs must read back the same values both through a second document and
// through the saver's own loader.
TEST_F(SaverDocumentTest, NewSaverReadsBackAsTheShowReadsIt) {
    const QString source = Dir.filePath(QStringLiteral("src/"));
    // The '=' in "a=1.bmp" would end the key in a key=value line. The later comparison of
    // Settings.PictureList shows that the name survives the round trip.
    const QString a = Picture(source + QStringLiteral("a=1.bmp"), Qt::red);
    const QString b = Picture(source + QStringLiteral("b.bmp"), Qt::green);
    const QString album = source + QStringLiteral("album/");
    const QString c = Picture(album + QStringLiteral("c.bmp"), Qt::blue);

    TSaverDocument doc;
    doc.CopyMedia = false;
    doc.SetValue(Key("ScrName"), QStringLiteral("Holiday"));
    doc.SetValue(Key("RandomImage"), false);
    doc.SetValue(Key("Author"), QStringLiteral("Ann"));
    TEffectSet effects = doc.Effects();
    effects.reset(5);
    effects.reset(127);
    doc.SetEffects(effects);
    // The entries are in the order b, album folder, a. The loader expands the folder to c.bmp,
    // giving b, c, a.
    TMediaEntries pictures{MediaEntryFor(b), MediaEntryFor(album), MediaEntryFor(a)};
    // A disabled entry for a file that does not exist. It is kept among the document's entries but
    // missing from what the loader plays.
    pictures.append({QString(), QStringLiteral("/nowhere/x.jpg"), false});
    doc.SetPictures(pictures);
    const QString folder = Folder(QStringLiteral("new"));
    QString error;
    // Copies are off, so the Pictures section names the source files where they are.
    ASSERT_TRUE(doc.SaveAs(folder, QStringLiteral("Holiday"), &error)) << error.toStdString();
    // SaveAs places the program under the name given, and the MP3 library beside it.
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Holiday")).isExecutable());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("libmpegdll.so")));

    TSaverDocument again;
    ASSERT_TRUE(again.Open(folder, &error));
    // Every known setting is compared key by key; the key name is printed on a mismatch.
    for (const TSettingKey& key : SettingKeys())
        EXPECT_EQ(again.Value(key), doc.Value(key)) << key.Key;
    EXPECT_EQ(again.Effects(), doc.Effects());
    // All four entries come back, including the disabled one, while the loader lists only three
    // files.
    EXPECT_EQ(again.Pictures().size(), 4);

    // The saver's own loader, started from the saved folder, lists the same pictures.
    SetExecutablePath(folder + QStringLiteral("Holiday"));
    // With the executable path set to the saved program, LoadSettings reads the settings file
    // beside it into the global Settings.
    LoadSettings();
    EXPECT_EQ(Settings.PictureList, (QStringList{b, c, a}));
    // ResolvedPictures must give exactly the loader's list, so whatever relies on it sees the
    // files the saver will show.
    EXPECT_EQ(Settings.PictureList, doc.ResolvedPictures());
    EXPECT_EQ(Settings.EnabledEffects, doc.Effects());
    EXPECT_EQ(Settings.ScrName, QStringLiteral("Holiday"));
    SetExecutablePath(QString());
}

// Runs once with plain copies and once with scrambled copies. CopyMedia is left at its default,
// under which SaveAs copies media into the saver folder.
TEST_F(SaverDocumentTest, CopiedMediaLandInTheSaverFolder) {
    struct Case {
        const char* name;
        bool scramble;
    };
    for (const Case& c : {Case{"plain", false}, Case{"scrambled", true}}) {
        SCOPED_TRACE(c.name);
        // Each case uses its own source folder, so the second run does not collide with files made
        // by the first.
        const QString source = Dir.filePath(QStringLiteral("media-%1/").arg(c.name));
        const QString a = Picture(source + QStringLiteral("a.bmp"), Qt::red);
        const QString other = Picture(source + QStringLiteral("other/a.bmp"), Qt::green);
        const QString music = source + QStringLiteral("tune.mp3");
        // TestDataDir holds a one-second MP3 used as real music.
        ASSERT_TRUE(QFile::copy(TestDataDir() + QStringLiteral("/tone-1s.mp3"), music));

        TSaverDocument doc;
        doc.SetValue(Key("ImageEncrypt"), c.scramble);
        doc.SetPictures({MediaEntryFor(a), MediaEntryFor(other)});
        doc.SetMusic({MediaEntryFor(music)});
        const QString folder = Folder(QStringLiteral("copy-%1").arg(c.name));
        QString error;
        ASSERT_TRUE(doc.SaveAs(folder, QStringLiteral("Show"), &error)) << error.toStdString();

        // Both pictures are named a.bmp, so the second copy is renamed "a (2).bmp" in the pictures
        // folder.
        const QStringList copies{folder + QStringLiteral("pictures/a.bmp"),
                                 folder + QStringLiteral("pictures/a (2).bmp")};
        EXPECT_EQ(doc.ResolvedPictures(), copies);
        EXPECT_EQ(doc.ResolvedMusic(), QStringList{folder + QStringLiteral("music/tune.mp3")});
        QByteArray expected = ReadBytes(a);
        // A scrambled copy must equal the original run through ScrambleBytes; music is copied
        // unchanged in both cases.
        if (c.scramble) ScrambleBytes(expected);
        EXPECT_EQ(ReadBytes(copies[0]), expected);
        EXPECT_EQ(ReadBytes(folder + QStringLiteral("music/tune.mp3")), ReadBytes(music));
        // A completed SaveAs leaves the document clean.
        EXPECT_FALSE(doc.IsDirty());
    }
}

// Copies are named relative to the saver folder, so the folder can be moved: the saver finds
// them from its new place, whatever folder it is started from.
TEST_F(SaverDocumentTest, CopiedMediaTravelWithAMovedFolder) {
    // The picture "other/A.BMP" differs from "a.bmp" only in case, and the file "tune=1.mp3" holds
    // '='.
    const QString source = Dir.filePath(QStringLiteral("media/"));
    const QString album = source + QStringLiteral("album/");
    Picture(album + QStringLiteral("c.bmp"), Qt::blue);
    const QString music = source + QStringLiteral("tune=1.mp3");
    ASSERT_TRUE(QFile::copy(TestDataDir() + QStringLiteral("/tone-1s.mp3"), music));
    TSaverDocument doc;
    doc.SetPictures({MediaEntryFor(Picture(source + QStringLiteral("a.bmp"), Qt::red)),
                     MediaEntryFor(album),
                     MediaEntryFor(Picture(source + QStringLiteral("other/A.BMP"), Qt::green))});
    doc.SetMusic({MediaEntryFor(music)});
    const QString folder = Folder(QStringLiteral("before"));
    QString error;
    ASSERT_TRUE(doc.SaveAs(folder, QStringLiteral("Show"), &error)) << error.toStdString();
    // The entries are stored with backslashes and relative to the saver folder. The album stays a
    // folder entry, "pictures\\album\\". "A.BMP" collides with "a.bmp" regardless of case and
    // becomes "A (2).BMP", keeping its own case.
    const TProfileFile file(folder + QStringLiteral("Show.002"));
    EXPECT_EQ(file.ReadSection(QStringLiteral("Pictures")),
              (QStringList{"pictures\\a.bmp", "pictures\\album\\", "pictures\\A (2).BMP"}));
    // The '=' in the music name is stored as "**" so the key ends at the real separator; the
    // loader turns it back into "tune=1.mp3".
    EXPECT_EQ(file.ReadSection(QStringLiteral("Music")), QStringList{"music\\tune**1.mp3"});

    const QString moved = Folder(QStringLiteral("after"));
    // The folder is renamed and the current directory is set to the media source folder, so paths
    // taken relative to the current directory would point at the wrong files.
    ASSERT_TRUE(QDir().rename(folder, moved));
    const QString elsewhere = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(source));
    // The loader is started as the moved program. It must find the copies relative to its own new
    // folder.
    SetExecutablePath(moved + QStringLiteral("Show"));
    LoadSettings();
    SetExecutablePath(QString());
    // Restores the current directory so later tests resolve relative paths as before.
    QDir::setCurrent(elsewhere);
    const QStringList expected{moved + QStringLiteral("pictures/a.bmp"),
                               moved + QStringLiteral("pictures/album/c.bmp"),
                               moved + QStringLiteral("pictures/A (2).BMP")};
    EXPECT_EQ(Settings.PictureList, expected);
    EXPECT_EQ(Settings.MusicList, QStringList{moved + QStringLiteral("music/tune=1.mp3")});

    TSaverDocument again;
    ASSERT_TRUE(again.Open(moved, &error));
    EXPECT_EQ(again.ResolvedPictures(), expected);
    // The reopened document lists the same entries, because relative entries do not change when
    // the folder moves.
    EXPECT_EQ(again.Pictures(), doc.Pictures());
}

// Saving as another folder takes along what the saver holds in its own folder: the copies
// land in the new folder, or (media referred to) the entries name the files where they are.
TEST_F(SaverDocumentTest, SaveAsTakesTheFoldersOwnMediaAlong) {
    // The first SaveAs runs with copies on (the default), so p.bmp lives in first/pictures. The
    // second SaveAs then either copies it into the new folder or refers to it in the first.
    for (const bool copy : {true, false}) {
        SCOPED_TRACE(copy ? "copy" : "refer");
        const QString first = Folder(copy ? QStringLiteral("c1") : QStringLiteral("r1"));
        TSaverDocument doc;
        doc.SetPictures({MediaEntryFor(Picture(Dir.filePath(QStringLiteral("p.bmp")), Qt::red))});
        QString error;
        ASSERT_TRUE(doc.SaveAs(first, QStringLiteral("One"), &error)) << error.toStdString();
        doc.CopyMedia = copy;
        const QString second = Folder(copy ? QStringLiteral("c2") : QStringLiteral("r2"));
        ASSERT_TRUE(doc.SaveAs(second, QStringLiteral("Two"), &error)) << error.toStdString();
        EXPECT_EQ(doc.ResolvedPictures(),
                  QStringList{(copy ? second : first) + QStringLiteral("pictures/p.bmp")});
        // A copied entry is written relative, with a backslash. A referred entry is written as the
        // absolute path of the file in the first folder, with forward slashes as given.
        EXPECT_EQ(TProfileFile(second + QStringLiteral("Two.002"))
                      .ReadSection(QStringLiteral("Pictures")),
                  QStringList{copy ? QStringLiteral("pictures\\p.bmp")
                                   : first + QStringLiteral("pictures/p.bmp")});
    }
}

// A saver saved by the maker links to the program it came with (upgrades reach it); a portable
// one holds copies of the program and the MP3 library, for a machine without the package.
TEST_F(SaverDocumentTest, SaverLinksToTheProgramUnlessPortable) {
    // A linked saver places symlinks to the built program and library; a portable one places real
    // files.
    for (const bool portable : {false, true}) {
        SCOPED_TRACE(portable ? "portable" : "linked");
        const QString folder = Folder(portable ? QStringLiteral("p") : QStringLiteral("l"));
        TSaverDocument doc;
        doc.SetPictures({MediaEntryFor(Picture(Dir.filePath(QStringLiteral("x.bmp")), Qt::red))});
        doc.Portable = portable;
        QString error;
        ASSERT_TRUE(doc.SaveAs(folder, QStringLiteral("Show"), &error)) << error.toStdString();
        // The saved program takes the saver's name ("Show"), while the library keeps its built
        // name.
        const std::pair<const char*, const char*> files[] = {{"Show", "imagesaver"},
                                                             {"libmpegdll.so", "libmpegdll.so"}};
        for (const auto& [saved, builtName] : files) {
            const QFileInfo placed(folder + QLatin1String(saved));
            const QString built = QDir(BuildDir()).absoluteFilePath(QLatin1String(builtName));
            // ReadBytes follows symlinks, so the byte comparison holds in both cases; only
            // isSymLink tells the two apart.
            EXPECT_EQ(placed.isSymLink(), !portable) << saved;
            if (!portable) EXPECT_EQ(placed.symLinkTarget(), built);
            EXPECT_EQ(ReadBytes(placed.filePath()), ReadBytes(built)) << saved;
        }
    }
}

// Install as screen saver runs the installer's own code in the maker's process and shows
// what it reports.
TEST_F(SaverDocumentTest, InstallReportsTheInstallersLines) {
    // HOME, the xscreensaver config folder and XDG_DATA_HOME are pointed into the temporary
    // directory, and the test expects the installer's files under these folders.
    const QString home = Dir.filePath(QStringLiteral("home"));
    const QString config = Dir.filePath(QStringLiteral("config"));
    QDir().mkpath(home);
    QDir().mkpath(config);
    const TEnv homeEnv("HOME", QFile::encodeName(home));
    const TEnv configEnv("IMAGESAVER_XSCREENSAVER_CONFIG_DIR", QFile::encodeName(config));
    const TEnv dataEnv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/data")));
    TSaverDocument doc;
    const QString folder = Folder(QStringLiteral("inst"));
    QString error;
    ASSERT_TRUE(doc.SaveAs(folder, QStringLiteral("Garden"), &error)) << error.toStdString();
    QStringList lines;
    // The callback collects each line the installer reports. The saver named "Garden" must appear
    // as "imagesaver-garden" in the report, in ~/.xscreensaver, and as a symlink in the data
    // folder.
    EXPECT_TRUE(InstallAsScreenSaver(doc, [&](const QString& line) { lines << line; }));
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("imagesaver-garden")))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(ReadBytes(home + QStringLiteral("/.xscreensaver")).contains("imagesaver-garden"));
    EXPECT_TRUE(
        QFileInfo(home + QStringLiteral("/data/imagesaver/xscreensaver/imagesaver-garden"))
            .isSymLink());

    // A document that was never saved has no folder to install. The install fails but still
    // reports at least one line explaining why.
    TSaverDocument unsaved;
    lines.clear();
    EXPECT_FALSE(InstallAsScreenSaver(unsaved, [&](const QString& line) { lines << line; }));
    EXPECT_FALSE(lines.isEmpty());
}

// A saver made in the maker and one made by `imagesaver-tool new` with the same choices have
// the same settings file, byte for byte, and show the PNG pictures too.
TEST_F(SaverDocumentTest, MakerAndNewWriteTheSameSettingsFile) {
    // The same red image is saved as both JPG and PNG. Both appear in the picture list only if
    // ExtraFormats is on in the saved file.
    const QString jpg = Dir.filePath(QStringLiteral("media/a.jpg"));
    const QString png = Dir.filePath(QStringLiteral("media/b.png"));
    QDir().mkpath(Dir.filePath(QStringLiteral("media")));
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(jpg, "JPG"));
    ASSERT_TRUE(image.save(png, "PNG"));
    struct Case {
        const char* why;
        QString title; // empty: none given
    };
    // With no title, the loader reports the saver's own name "Show" as ScrName; with a title, it
    // reports the title.
    for (const Case& c : {Case{"named after the saver", {}}, Case{"titled", "Beach days"}}) {
        SCOPED_TRACE(c.why);
        const QString madeByMaker = Folder(QStringLiteral("maker-%1").arg(c.why));
        TSaverDocument doc;
        if (!c.title.isEmpty()) doc.SetValue(Key("ScrName"), c.title);
        doc.SetValue(Key("ImageInterval"), int32_t(5));
        doc.SetPictures({MediaEntryFor(jpg), MediaEntryFor(png)});
        QString error;
        ASSERT_TRUE(doc.SaveAs(madeByMaker, QStringLiteral("Show"), &error)) << error.toStdString();

        // The tool takes the saver's path without a trailing slash and writes Show.002 inside that
        // folder.
        const QString madeByNew = Dir.filePath(QStringLiteral("tool-%1/Show").arg(c.why));
        QStringList args{madeByNew,
                         QStringLiteral("--interval"),
                         QStringLiteral("5"),
                         QStringLiteral("--pictures"),
                         jpg,
                         QStringLiteral("--pictures"),
                         png};
        if (!c.title.isEmpty()) args << QStringLiteral("--title") << c.title;
        // RunImagesaverTool returns the exit status and stderr; a nonzero status fails the case
        // and prints the tool's error.
        const TToolRun run = RunImagesaverTool(QStringLiteral("new"), args);
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();

        // Both makers must produce byte-identical files, so every default and the key order must
        // match.
        const QByteArray file = ReadBytes(madeByMaker + QStringLiteral("Show.002"));
        EXPECT_EQ(file, ReadBytes(madeByNew + QStringLiteral("/Show.002")));
        SetExecutablePath(madeByMaker + QStringLiteral("Show"));
        LoadSettings();
        SetExecutablePath(QString());
        EXPECT_EQ(Settings.PictureList.size(), 2) << file.toStdString();
        EXPECT_EQ(Settings.ScrName, c.title.isEmpty() ? QStringLiteral("Show") : c.title);
        // Captions in the desktop's sans-serif family, as fontconfig's own tool names it.
        EXPECT_EQ(Settings.FontName, SansSerifFamily());
        EXPECT_TRUE(Settings.ExtraFormats);
    }
}

// A saver made elsewhere keeps what its file says, or the system's own defaults where it
// says nothing: the defaults of a new saver are for new savers only.
TEST_F(SaverDocumentTest, SaverMadeElsewhereKeepsItsValues) {
    // The file names only ImageInterval. A new document defaults FontName to the desktop's
    // sans-serif family, but the opened document reports the fixed defaults for keys the file
    // lacks ("MS Sans Serif", "Screensaver Setting", ExtraFormats off).
    const QString file = WriteSaver(Folder(QStringLiteral("old")), "[Set]\r\nImageInterval=7\r\n");
    TSaverDocument doc;
    EXPECT_EQ(doc.Values().FontName, SansSerifFamily()) << "a new saver";
    QString error;
    ASSERT_TRUE(doc.Open(file, &error)) << error.toStdString();
    EXPECT_EQ(doc.Values().FontName, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(doc.Values().ScrName, QStringLiteral("Screensaver Setting"));
    EXPECT_FALSE(doc.Values().ExtraFormats);
    // Only the changed line is rewritten; defaults for absent keys are never added to the file.
    doc.SetValue(Key("ImageInterval"), int32_t(9));
    ASSERT_TRUE(doc.Save(&error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(file), QByteArray("[Set]\r\nImageInterval=9\r\n"))
        << "nothing else is written into it";
}

// With copies on, every picture and piece of music ends up in the saver folder, also those
// the file listed by absolute path, so the folder can be moved.
TEST_F(SaverDocumentTest, SaveAsWithCopiesBringsEveryFileIn) {
    const QString picture = Picture(Dir.filePath(QStringLiteral("elsewhere/p.bmp")), Qt::red);
    const QString music = Dir.filePath(QStringLiteral("elsewhere/t.mp3"));
    ASSERT_TRUE(QFile::copy(TestDataDir() + QStringLiteral("/tone-1s.mp3"), music));
    // A hand-written file with LF endings lists the media by absolute UTF-8 paths outside any
    // saver folder.
    const QString first =
        WriteSaver(Folder(QStringLiteral("listed")),
                   "[Pictures]\n" + picture.toUtf8() + "=1\n[Music]\n" + music.toUtf8() + "=1\n");
    TSaverDocument doc;
    QString error;
    ASSERT_TRUE(doc.Open(first, &error));
    const QString second = Folder(QStringLiteral("copied"));
    // SaveAs with copies on (the default) copies both files into the new folder and writes
    // relative entries.
    ASSERT_TRUE(doc.SaveAs(second, QStringLiteral("Show"), &error)) << error.toStdString();
    const TProfileFile file(second + QStringLiteral("Show.002"));
    EXPECT_EQ(file.ReadSection(QStringLiteral("Pictures")), QStringList{"pictures\\p.bmp"});
    EXPECT_EQ(file.ReadSection(QStringLiteral("Music")), QStringList{"music\\t.mp3"});
    EXPECT_EQ(ReadBytes(second + QStringLiteral("pictures/p.bmp")), ReadBytes(picture));
    EXPECT_EQ(ReadBytes(second + QStringLiteral("music/t.mp3")), ReadBytes(music));
}

// Ticking, unticking, saving and saving as "Scramble pictures" always leaves the saver's
// pictures as the flag says, and the maker's thumbnails of scrambled copies show the picture.
TEST_F(SaverDocumentTest, ScrambledFlagAndPicturesAlwaysAgree) {
    // Walks one document through saves and save-as operations with the scramble flag ticked or
    // unticked. After each save it checks that the files on disk, the flag in the file,
    // IsScrambledPicture and thumbnail decoding all agree.
    const QString original = Picture(Dir.filePath(QStringLiteral("outside/a.bmp")), Qt::red);
    const QByteArray plain = ReadBytes(original);
    QByteArray scrambled = plain;
    ScrambleBytes(scrambled);
    TSaverDocument doc;
    doc.SetPictures({MediaEntryFor(original)});
    struct Step {
        const char* what;
        bool flag;
        const char* saveAs; // nullptr: Save
    };
    // The first step copies the picture plain into "one". Later Save steps re-encode the copy in
    // place, and the save-as steps start from an already scrambled or plain folder.
    const Step steps[] = {
        {"plain copies", false, "one"},
        {"ticked", true, nullptr},
        {"unticked", false, nullptr},
        {"ticked, saved as", true, "two"},
        {"ticked, saved as again", true, "three"},
        {"unticked, saved as", false, "four"},
        {"ticked again", true, nullptr},
    };
    // Whether the document's saved picture files are currently scrambled. It is false before any
    // save and updated after each step.
    bool filesScrambled = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Setting the flag alone changes no files.
        doc.SetValue(Key("ImageEncrypt"), step.flag);
        // Until saved, the preview shows the files as they are.
        ApplyToShow(doc);
        // Before saving, ApplyToShow must report the files as they are on disk, i.e. the previous
        // step's flag, not the newly ticked box.
        EXPECT_EQ(Settings.ImageEncrypt, filesScrambled);
        QString error;
        ASSERT_TRUE(step.saveAs ? doc.SaveAs(Folder(QString::fromLatin1(step.saveAs)),
                                             QStringLiteral("Show"), &error)
                                : doc.Save(&error))
            << error.toStdString();
        const QStringList pictures = doc.ResolvedPictures();
        ASSERT_EQ(pictures.size(), 1);
        // After SaveAs, doc.Folder() is the new folder, so the picture must resolve there and not
        // in an earlier one.
        EXPECT_TRUE(pictures[0].startsWith(doc.Folder())) << pictures[0].toStdString();
        // The copy's bytes must match the flag just saved: scrambled bytes when ticked, the plain
        // BMP otherwise.
        EXPECT_EQ(ReadBytes(pictures[0]), step.flag ? scrambled : plain);
        EXPECT_EQ(TProfileFile(doc.SettingsPath())
                      .ReadBool(QStringLiteral("Set"), QStringLiteral("ImageEncrypt"), false),
                  step.flag);
        EXPECT_EQ(doc.IsScrambledPicture(pictures[0]), step.flag);
        // Decoding with the flag set must undo the scrambling; a null image would mean the
        // thumbnail could not show the picture.
        EXPECT_FALSE(TThumbnailCache::Decode(pictures[0], QSize(16, 16), step.flag).isNull());
        ApplyToShow(doc);
        EXPECT_EQ(Settings.ImageEncrypt, step.flag);
        filesScrambled = step.flag;
    }
    // No step ever touches the picture outside the saver folders.
    EXPECT_EQ(ReadBytes(original), plain);

    // A picture listed where it is, outside the saver: refused with the reason while the
    // media stay where they are, copied in scrambled otherwise.
    const QString outside =
        WriteSaver(Folder(QStringLiteral("referred")), "[Pictures]\n" + original.toUtf8() + "=1\n");
    // A saver whose file lists the picture by absolute path outside its own folder.
    TSaverDocument referred;
    QString error;
    ASSERT_TRUE(referred.Open(outside, &error));
    referred.SetValue(Key("ImageEncrypt"), true);
    referred.CopyMedia = false;
    // With copies off, scrambling would have to change a file that does not belong to the saver.
    // Save refuses with a message mentioning "copy", and the file keeps ImageEncrypt off.
    EXPECT_FALSE(referred.Save(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("copy"))) << error.toStdString();
    EXPECT_FALSE(TProfileFile(outside).ReadBool(QStringLiteral("Set"),
                                                QStringLiteral("ImageEncrypt"), false));
    // With copies on, the same Save copies the picture in scrambled and leaves the outside
    // original plain.
    referred.CopyMedia = true;
    ASSERT_TRUE(referred.Save(&error)) << error.toStdString();
    ASSERT_EQ(referred.ResolvedPictures().size(), 1);
    EXPECT_EQ(ReadBytes(referred.ResolvedPictures()[0]), scrambled);
    EXPECT_EQ(ReadBytes(original), plain);
}

// A Save As that fails leaves nothing it made, and says why in the system's words.
TEST_F(SaverDocumentTest, FailedSaveAsRemovesWhatItMade) {
    // A 300-character saver name exceeds the usual 255-byte file name limit, so creating the
    // program fails with the system's "File name too long" message.
    TSaverDocument doc;
    doc.SetPictures({MediaEntryFor(Picture(Dir.filePath(QStringLiteral("p.bmp")), Qt::red))});
    const QString existing = Folder(QStringLiteral("existing"));
    WriteBytes(Dir.filePath(QStringLiteral("mine.txt")), "mine\n");
    QDir().mkpath(existing);
    QFile::copy(Dir.filePath(QStringLiteral("mine.txt")), existing + QStringLiteral("mine.txt"));
    // One target folder is new and nested and must vanish entirely, down to "fresh". The other
    // already holds mine.txt and must keep only that file.
    for (const QString& folder : {Folder(QStringLiteral("fresh/deep")), existing}) {
        SCOPED_TRACE(folder.toStdString());
        QString error;
        // The document stays dirty after each failure, because nothing was saved.
        EXPECT_FALSE(doc.SaveAs(folder, QString(300, u'n'), &error));
        EXPECT_TRUE(error.contains(QStringLiteral("File name too long"))) << error.toStdString();
        EXPECT_TRUE(doc.IsDirty());
    }
    EXPECT_FALSE(QFileInfo::exists(Folder(QStringLiteral("fresh"))));
    EXPECT_EQ(QDir(existing).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("mine.txt")});
}

// Scrambling with copies off would alter the picture where it is, so SaveAs is refused before
// anything is written: no Show.002 appears and the document stays dirty.
TEST_F(SaverDocumentTest, ScrambledPicturesWhereTheyAreAreRefused) {
    TSaverDocument doc;
    doc.CopyMedia = false;
    doc.SetValue(Key("ImageEncrypt"), true);
    doc.SetPictures({MediaEntryFor(Picture(Dir.filePath(QStringLiteral("p/a.bmp")), Qt::red))});
    QString error;
    EXPECT_FALSE(doc.SaveAs(Folder(QStringLiteral("s")), QStringLiteral("Show"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("copy")));
    EXPECT_FALSE(QFileInfo::exists(Folder(QStringLiteral("s")) + QStringLiteral("Show.002")));
    EXPECT_TRUE(doc.IsDirty());
}

// Save must fail with a message naming the unwritable file, leave its bytes as they were, and keep
// the document dirty.
TEST_F(SaverDocumentTest, UnwritableFileSaysWhyAndKeepsEverything) {
    const QString folder = Folder(QStringLiteral("ro"));
    const QString file = WriteSaver(folder, kWindowsMade);
    TSaverDocument doc;
    doc.CopyMedia = false;
    QString error;
    ASSERT_TRUE(doc.Open(file, &error));
    // The first Save places the program beside the file, so the later Save has only the settings
    // file left to write.
    ASSERT_TRUE(doc.Save(&error)); // places the program beside it
    // Immutable for root too; plain permissions for anyone else.
    const bool root = geteuid() == 0;
    const bool locked =
        root ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file}) == 0
             : QFile::setPermissions(file, QFile::ReadOwner);
    // Some filesystems do not support the immutable attribute; the test is skipped where the file
    // cannot be locked.
    if (!locked) GTEST_SKIP() << "cannot make the file unwritable here";
    doc.SetValue(Key("ImageInterval"), int32_t(30));
    EXPECT_FALSE(doc.Save(&error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_EQ(ReadBytes(file), kWindowsMade);
    EXPECT_TRUE(doc.IsDirty());
    // Unlocks the file afterwards, since an immutable file cannot be deleted even by root and the
    // temporary directory could not be removed.
    if (root)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), file});
    else
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

// The Windows code page has no "東": saving would write '?' in its place. The save stops
// first, names the characters, and writes nothing (no program placed, no picture copied).
TEST_F(SaverDocumentTest, TextTheFilesCodePageLacksStopsTheSave) {
    // The file is Windows-1252, which has neither character. 京 occurs in both the title and the
    // picture's file name, yet the error lists each character once and names both sources: ScrName
    // and Pictures.
    const QString folder = Folder(QStringLiteral("cp"));
    const QString file = WriteSaver(folder, kWindowsMade);
    const QString picture = Picture(Dir.filePath(QStringLiteral("p/\u4eac.bmp")), Qt::red);
    TSaverDocument doc;
    QString error;
    ASSERT_TRUE(doc.Open(file, &error));
    doc.SetValue(Key("ScrName"), QStringLiteral("\u6771\u4eac trip"));
    doc.SetPictures({MediaEntryFor(picture)});
    EXPECT_FALSE(doc.Save(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("has no \"\u6771\", \"\u4eac\" (ScrName, Pictures)")))
        << error.toStdString();
    EXPECT_EQ(ReadBytes(file), kWindowsMade);
    // The folder still holds only Show.002: the check runs before the program is placed or a
    // picture is copied.
    EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              QStringList{QStringLiteral("Show.002")});
    EXPECT_TRUE(doc.IsDirty());
}

// A failed Open must leave the document as it was: the ImageInterval of 30 set beforehand survives
// both refusals.
TEST_F(SaverDocumentTest, OpenRefusesWhatIsNoSaver) {
    TSaverDocument doc;
    doc.SetValue(Key("ImageInterval"), int32_t(30));
    QString error;
    // The temporary directory itself holds no saver file, and the error text must say so.
    EXPECT_FALSE(doc.Open(Dir.path(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(doc.Open(Dir.filePath(QStringLiteral("missing.002")), &error));
    EXPECT_EQ(doc.Values().ImageInterval, 30);
}

// What Open finds in a file that is not a settings file as this program writes one.
TEST_F(SaverDocumentTest, OpenSaysWhatTheFileHolds) {
    // Every case opens successfully; only FileState and FileNote tell what was found.
    struct Case {
        const char* name;
        QByteArray bytes;
        // QFile::resize pads with zero bytes. The "too large" case grows the file to one byte past
        // kMaxProfileFileSize, the smallest size that makes it read-only.
        qint64 size; // grown to this with zero bytes; 0: as written
        TSaverFileState state;
        const char* note; // a part of the note; empty for none
    };
    // A fixed 4096-byte sequence, the same on every run, that does not form settings text.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i) garbage += char((i * 7919 + 13) % 256);
    // A known section with no entries ("[Pictures]") counts as settings; only an unknown section,
    // comments or no text at all count as holding none.
    const Case cases[] = {
        {"settings", "[Set]\r\nImageInterval=7\r\n", 0, TSaverFileState::Settings, ""},
        {"empty section", "[Pictures]\r\n", 0, TSaverFileState::Settings, ""},
        {"empty", "", 0, TSaverFileState::NoSettings, "holds no settings"},
        {"garbage", garbage, 0, TSaverFileState::NoSettings, "holds no settings"},
        {"comments only", "; nothing\r\n\r\n", 0, TSaverFileState::NoSettings,
         "holds no settings"},
        {"unknown section", "[Other]\r\nx=1\r\n", 0, TSaverFileState::NoSettings,
         "holds no settings"},
        {"too large", "[Set]\r\nImageInterval=7\r\n", TProfileFile::kMaxProfileFileSize + 1,
         TSaverFileState::ReadOnly, "larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = WriteSaver(Folder(QString::fromLatin1(c.name)), c.bytes);
        if (c.size > 0) {
            ASSERT_TRUE(QFile::resize(file, c.size));
        }
        TSaverDocument doc;
        QString error;
        ASSERT_TRUE(doc.Open(file, &error)) << error.toStdString();
        EXPECT_EQ(doc.FileState(), c.state);
        if (*c.note) {
            EXPECT_TRUE(doc.FileNote().contains(QLatin1String(c.note)))
                << doc.FileNote().toStdString();
        } else {
            EXPECT_EQ(doc.FileNote(), QString());
        }
        // A file without usable settings opens with the defaults of a default TSaverSetting, and
        // opening it does not mark the document dirty.
        if (c.state != TSaverFileState::Settings) {
            EXPECT_EQ(doc.Values().ImageInterval, TSaverSetting().ImageInterval);
            EXPECT_FALSE(doc.IsDirty());
        }
    }
}

// A file too large to read is never written: Save says why and leaves it as it was; Save As
// makes a new saver elsewhere without copying it.
TEST_F(SaverDocumentTest, FileTooLargeToReadIsReadOnly) {
    const QString file = WriteSaver(Folder(QStringLiteral("big")), "[Set]\r\nImageInterval=7\r\n");
    // Grows the file to four times the limit; the settings text stays at its start, followed by
    // zero bytes.
    ASSERT_TRUE(QFile::resize(file, TProfileFile::kMaxProfileFileSize * 4));
    TSaverDocument doc;
    doc.CopyMedia = false;
    QString error;
    ASSERT_TRUE(doc.Open(file, &error));
    doc.SetValue(Key("ImageInterval"), int32_t(30));
    // Save refuses with the size note and leaves the size and leading bytes unchanged, so nothing
    // was rewritten.
    EXPECT_FALSE(doc.Save(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("larger than 16 MiB"))) << error.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), TProfileFile::kMaxProfileFileSize * 4);
    EXPECT_EQ(ReadBytes(file).left(8), QByteArray("[Set]\r\nI"));

    const QString elsewhere = Folder(QStringLiteral("small"));
    // SaveAs writes a fresh small file holding the current values. The document then belongs to
    // that file and its state becomes Settings.
    ASSERT_TRUE(doc.SaveAs(elsewhere, QStringLiteral("Small"), &error)) << error.toStdString();
    EXPECT_EQ(doc.FileState(), TSaverFileState::Settings);
    TSaverDocument again;
    ASSERT_TRUE(again.Open(elsewhere + QStringLiteral("Small.002"), &error));
    EXPECT_EQ(again.Values().ImageInterval, 30);
    EXPECT_LT(QFileInfo(elsewhere + QStringLiteral("Small.002")).size(), 64 * 1024);
}

// A file that holds no settings is replaced whole by Save (the window asks first), never
// appended to; Save As elsewhere leaves it alone.
TEST_F(SaverDocumentTest, FileWithoutSettingsIsReplacedWholeOnSave) {
    // The explicit length of 13 keeps the embedded zero byte and everything after it, which the
    // one-argument constructor would cut off.
    const QByteArray garbage("\x89\x01\xff\x00junk=1\r\n\xfe", 13);
    const QString file = WriteSaver(Folder(QStringLiteral("junk")), garbage);
    TSaverDocument doc;
    doc.CopyMedia = false;
    QString error;
    ASSERT_TRUE(doc.Open(file, &error));
    ASSERT_EQ(doc.FileState(), TSaverFileState::NoSettings);
    doc.SetValue(Key("ImageInterval"), int32_t(30));

    const QString elsewhere = Folder(QStringLiteral("other"));
    // A second document opened on the same file saves elsewhere, leaving the original bytes alone
    // and carrying no "junk" key over.
    TSaverDocument copy;
    ASSERT_TRUE(copy.Open(file, &error));
    copy.CopyMedia = false;
    ASSERT_TRUE(copy.SaveAs(elsewhere, QStringLiteral("Other"), &error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(file), garbage);
    EXPECT_FALSE(ReadBytes(elsewhere + QStringLiteral("Other.002")).contains("junk"));

    // Save replaces the whole file, so the junk is gone and the file starts with a section header.
    // The reopened file then reads as settings, with ImageInterval 30.
    ASSERT_TRUE(doc.Save(&error)) << error.toStdString();
    const QByteArray saved = ReadBytes(file);
    EXPECT_FALSE(saved.contains("junk")) << saved.toStdString();
    EXPECT_TRUE(saved.startsWith("[")) << saved.toStdString();
    EXPECT_EQ(doc.FileState(), TSaverFileState::Settings);
    TSaverDocument again;
    ASSERT_TRUE(again.Open(file, &error));
    EXPECT_EQ(again.FileState(), TSaverFileState::Settings);
    EXPECT_EQ(again.Values().ImageInterval, 30);
}

// A folder with several savers opens none of them by itself: the caller chooses.
TEST_F(SaverDocumentTest, FolderWithSeveralSaversIsNotOpenedByItself) {
    // Two saver files in one folder: SaverFilesIn lists them in name order, Beta.002 before
    // Show.002.
    const QString folder = Folder(QStringLiteral("two"));
    WriteSaver(folder, "[Set]\r\nImageInterval=7\r\n");
    WriteBytes(folder + QStringLiteral("Beta.002"), "[Set]\r\nImageInterval=9\r\n");
    EXPECT_EQ(SaverFilesIn(folder), (QStringList{QStringLiteral("Beta.002"),
                                                 QStringLiteral("Show.002")}));
    TSaverDocument doc;
    QString error;
    // Opening the folder is refused with an error naming a candidate file, and the document is
    // left with no file. Opening a file by name works.
    EXPECT_FALSE(doc.Open(folder, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("Beta.002"))) << error.toStdString();
    EXPECT_FALSE(doc.HasFile());
    ASSERT_TRUE(doc.Open(folder + QStringLiteral("Beta.002"), &error));
    EXPECT_EQ(doc.Values().ImageInterval, 9);
}

// The maker lists every entry of a media section, also those past the key-name block the
// saver reads, and keeps them all when an entry is changed and saved.
TEST_F(SaverDocumentTest, EntriesPastTheKeyNameBlockAreListedAndKept) {
    // Each line is like "pictures\\p00001.jpg=1". An entry is enabled when i % 3 is nonzero: entry
    // 2999 gives 2 and is enabled, entry 2997 gives 0 and is disabled.
    constexpr int kEntries = 3000; // about 45 KB of key names
    QByteArray bytes = "[Pictures]\r\n";
    for (int i = 0; i < kEntries; ++i)
        bytes += QStringLiteral("pictures\\p%1.jpg=%2\r\n").arg(i, 5, 10, QLatin1Char('0'))
                     .arg(i % 3 ? 1 : 0).toUtf8();
    const QString file = WriteSaver(Folder(QStringLiteral("many")), bytes);
    TSaverDocument doc;
    doc.CopyMedia = false;
    QString error;
    ASSERT_TRUE(doc.Open(file, &error));
    // The document lists all 3000 entries, including those past the block of key names the saver
    // itself reads.
    ASSERT_EQ(doc.Pictures().size(), kEntries);
    EXPECT_EQ(doc.Pictures().last().Path, QStringLiteral("pictures/p02999.jpg"));
    EXPECT_TRUE(doc.Pictures().last().Enabled);
    EXPECT_FALSE(doc.Pictures()[2997].Enabled);
    TMediaEntries pictures = doc.Pictures();
    // Disabling entry 1 and saving must change exactly one byte, "=1" to "=0", and keep every
    // other entry. Copies are off, so the missing jpg files are not needed.
    pictures[1].Enabled = false;
    doc.SetPictures(pictures);
    ASSERT_TRUE(doc.Save(&error)) << error.toStdString();
    QByteArray expected = bytes;
    expected.replace("pictures\\p00001.jpg=1", "pictures\\p00001.jpg=0");
    EXPECT_EQ(ReadBytes(file), expected);
}

// The live preview plays what the saver plays: the entries its key-name block holds.
TEST_F(SaverDocumentTest, ResolvedPicturesAreWhatTheSaverReads) {
    // The saver reads only as many entries as fit its key-name block. ResolvedPictures must follow
    // the same cut, not the full list.
    constexpr int kEntries = 2000; // about 28 KB of key names
    const QString folder = Folder(QStringLiteral("block"));
    const QString picture = Picture(folder + QStringLiteral("one.bmp"), Qt::red);
    QByteArray bytes = "[Pictures]\r\n";
    for (int i = 0; i < kEntries; ++i) {
        const QString name = QStringLiteral("p%1.bmp").arg(i, 5, 10, QLatin1Char('0'));
        // Each entry is a hard link to the one picture, so 2000 real files cost no extra space;
        // link returns 0 on success.
        ASSERT_EQ(::link(QFile::encodeName(picture).constData(),
                         QFile::encodeName(folder + name).constData()), 0);
        bytes += name.toUtf8() + "=1\r\n";
    }
    WriteSaver(folder, bytes);
    TSaverDocument doc;
    QString error;
    ASSERT_TRUE(doc.Open(folder + QStringLiteral("Show.002"), &error));
    ASSERT_EQ(doc.Pictures().size(), kEntries);
    // A plain copy of the built program, so the saver's loader is started from this folder.
    ASSERT_TRUE(QFile::copy(BuildDir() + QStringLiteral("/imagesaver"),
                            folder + QStringLiteral("Show")));
    SetExecutablePath(folder + QStringLiteral("Show"));
    LoadSettings();
    SetExecutablePath(QString());
    // The loader stops somewhere between 1000 and 2000 entries, and ResolvedPictures must stop at
    // the same entry.
    EXPECT_GT(Settings.PictureList.size(), 1000);
    EXPECT_LT(Settings.PictureList.size(), kEntries);
    EXPECT_EQ(doc.ResolvedPictures(), Settings.PictureList);
}

// A save cancelled at any point before its settings file is written leaves the saver folder
// byte for byte as it was, and the document unsaved; the same save uncancelled reports each
// file the entries stand for once, in order, up to the whole.
TEST_F(SaverDocumentTest, CancelledSaveLeavesTheFolderAsItWas) {
    // Builds the media to save: four single pictures, an album folder of three, and one tune.
    const QString media = Dir.filePath(QStringLiteral("media/"));
    TMediaEntries pictures;
    for (int i = 0; i < 4; ++i)
        pictures << MediaEntryFor(
            Picture(media + QStringLiteral("p%1.bmp").arg(i), QColor::fromHsv(i * 60, 200, 200)));
    for (int i = 0; i < 3; ++i)
        Picture(media + QStringLiteral("album/a%1.bmp").arg(i), QColor::fromHsv(i * 90, 90, 200));
    pictures << MediaEntryFor(media + QStringLiteral("album"));
    const QString tune = media + QStringLiteral("tune.mp3");
    ASSERT_TRUE(QFile::copy(TestDataDir() + QStringLiteral("/tone-1s.mp3"), tune));
    // The progress total for a new document: 4 + 3 + 1 = 8 files.
    constexpr int kMediaFiles = 8; // 4 pictures, an album of 3, a tune

    struct Case {
        const char* name;
        const char* opened; // a saver of its own, opened first; nullptr: a new document
        const char* target; // saved as NAME.002 here; nullptr: Save into the opened one
        bool existing;      // the target folder holds a saver already
        bool scramble;
        int files;          // what the progress counts in all
    };
    // Each case fixes where the save goes and how many files its progress counts. A new document
    // counts 8 files. An opened saver's own picture adds 1, and 1 more when scrambling is turned
    // on.
    const Case cases[] = {
        {"new saver into a new folder", nullptr, "fresh/deep", false, false, kMediaFiles},
        {"new saver over another saver", nullptr, "other", true, false, kMediaFiles},
        // Its own picture counts once listed and once more turned scrambled.
        {"own saver, scrambled from now on", "own", nullptr, true, true, kMediaFiles + 2},
        {"own saver saved as another", "own2", "other2", true, false, kMediaFiles + 1},
    };
    for (const Case& c : cases) {
        TSaverDocument doc;
        QString error;
        if (c.opened) {
            const QString folder = Folder(QString::fromLatin1(c.opened));
            Picture(folder + QStringLiteral("pictures/own.bmp"), Qt::yellow);
            ASSERT_TRUE(doc.Open(WriteSaver(folder, "; mine\r\n[Set]\r\nImageInterval=9\r\n"
                                                    "[Pictures]\r\npictures\\own.bmp=1\r\n"),
                                 &error));
            ASSERT_TRUE(doc.Save(&error)) << error.toStdString(); // the program beside it
        }
        // Without a target, the save goes back into the opened saver's own folder.
        const QString target =
            c.target ? Folder(QString::fromLatin1(c.target)) : Folder(QString::fromLatin1(c.opened));
        // The existing saver already holds pictures/p0.bmp, the same name as an incoming picture,
        // so copying in must not disturb it if cancelled.
        if (c.existing && c.target) {
            WriteSaver(target, "[Set]\r\nScrName=Other\r\n[Pictures]\r\npictures\\p0.bmp=1\r\n");
            Picture(target + QStringLiteral("pictures/p0.bmp"), Qt::black);
        }
        // The new entries are appended after whatever the opened saver already lists.
        doc.SetPictures(doc.Pictures() + pictures);
        doc.SetMusic({MediaEntryFor(tune)});
        doc.SetValue(Key("ImageEncrypt"), c.scramble);
        doc.SetValue(Key("ImageInterval"), int32_t(4));
        // Runs a Save or SaveAs with a given write run, so the same case can be cancelled or
        // watched.
        const auto save = [&](TWriteRun run) {
            return c.target ? doc.SaveAs(target, QStringLiteral("Show"), &error, run)
                            : doc.Save(&error, run);
        };
        // Snapshot of every file in the target by path and bytes. An empty map means the target
        // folder does not exist yet.
        const std::map<QString, QByteArray> before =
            QFileInfo::exists(target) ? FolderTree(target) : std::map<QString, QByteArray>();
        // Remembered so a cancelled SaveAs can be shown not to have moved the document to the
        // target.
        const QString documentFolder = doc.Folder();

        // Cancelled once the progress reaches each count in turn: before the first file, in
        // the middle of the album, when every file is placed but the settings file is not.
        for (const int at : {0, 5, c.files}) {
            // Cancels at 0 (before any file), at 5 (for a new document, after the four single
            // pictures and the first album file) and at the full count (every file placed,
            // settings not yet written).
            SCOPED_TRACE(QStringLiteral("%1, cancelled at %2").arg(c.name).arg(at).toStdString());
            // -1 until the first progress report, so a run that never reports cannot match any
            // cancel point.
            qint64 done = -1;
            // Installs progress and cancel hooks on the write description before running
            // WriteSaverFolder. Cancelled turns true once the reported count reaches at.
            const TWriteRun cancelled = [&](TSaverWrite& w, QString* e) {
                w.Progress = [&](qint64 d, qint64) { done = d; };
                w.Cancelled = [&] { return done >= at; };
                return WriteSaverFolder(w, e);
            };
            EXPECT_FALSE(save(cancelled));
            EXPECT_EQ(error, kSaveCancelled);
            // done must equal at exactly, which shows progress reports every count in turn and the
            // write stops at the first check after it.
            EXPECT_EQ(done, at);
            // A cancelled save into a new folder leaves no folder; into an existing one, every
            // file is byte for byte as before.
            if (before.empty()) {
                EXPECT_FALSE(QFileInfo::exists(target));
            } else {
                EXPECT_EQ(FolderTree(target), before);
            }
            EXPECT_TRUE(doc.IsDirty());
            EXPECT_EQ(doc.Folder(), documentFolder);
            EXPECT_FALSE(doc.IsSaving());
        }

        SCOPED_TRACE(c.name);
        // Records each (done, total) pair the uncancelled save reports.
        QList<std::pair<qint64, qint64>> told;
        const TWriteRun watched = [&](TSaverWrite& w, QString* e) {
            w.Progress = [&](qint64 d, qint64 total) { told.append({d, total}); };
            return WriteSaverFolder(w, e);
        };
        ASSERT_TRUE(save(watched)) << error.toStdString();
        ASSERT_FALSE(told.isEmpty());
        // The last report must be the full count of the whole, e.g. (8, 8) for a new document.
        // Every report must be non-decreasing and never above its total.
        EXPECT_EQ(told.last(), std::make_pair(qint64(c.files), qint64(c.files)));
        for (qsizetype i = 1; i < told.size(); ++i) {
            EXPECT_GE(told[i].first, told[i - 1].first) << i;
            EXPECT_LE(told[i].first, told[i].second) << i;
        }
        EXPECT_FALSE(doc.IsDirty());
        // The album entry expands to three files, so there are two more files than entries; an
        // opened saver adds its own picture. For a new document: 5 entries + 2 = 7.
        EXPECT_EQ(doc.ResolvedPictures().size(), pictures.size() + 2 + (c.opened ? 1 : 0));
        EXPECT_EQ(TProfileFile(doc.SettingsPath())
                      .ReadInteger(QStringLiteral("Set"), QStringLiteral("ImageInterval"), 0),
                  4);
    }
}

} // namespace
