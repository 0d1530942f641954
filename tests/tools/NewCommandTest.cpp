// imagesaver-tool new, run as the real program: the saver folder and settings file each command
// line makes, the media as the saver then reads them, and the command lines it refuses.
#include "tools/ToolTestSupport.h"

#include "platform/ProfileFile.h"
#include "settings/SaverSettings.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// One expected entry of the settings file; the test reads each key with the default "<missing>",
// so a value of "<missing>" means the key must be absent.
struct Value {
    const char* section;
    const char* key;
    const char* value;
};

// One command line (after "new OUT/Saver"; "%src" stands for the media folder) and what the
// settings file must hold then.
struct Row {
    // Label for SCOPED_TRACE, so a failure names the row it came from.
    const char* why;
    QStringList args;
    QList<Value> values;
    QStringList pictures; // the "Pictures" keys, in order ("%src" as above)
    QStringList music;
    QStringList copies; // files in the saver folder
};

// Builds a media folder under savers_ before each test. Pictures come in many formats, a text file
// is there that is not a picture, and two music files sit beside a text file that is not music.
class NewCommandTest : public ToolTest {
protected:
    // The Holiday folder gets one picture in each of seven formats plus notes.txt. The copy lists
    // in the rows below leave notes.txt out, so copying a folder must skip it.
    void SetUp() override {
        ToolTest::SetUp();
        TestApplication(); // the picture plugins
        Picture("a.jpg");
        Picture("x=y.jpg");
        Picture("other/A.JPG");
        Picture("Holiday/x.jpg");
        Picture("Holiday/y.gif");
        Picture("Holiday/z.png");
        Picture("Holiday/w.webp");
        Picture("Holiday/v.tif");
        Picture("Holiday/u.heic");
        Picture("Holiday/t.avif");
        // Tunes/notes.txt plays the same part among the music: it is absent from every expected
        // copy and from every "Music" key.
        WriteBytes(Src("Holiday/notes.txt"), "not a picture the saver takes from a folder\n");
        QDir().mkpath(Src("Tunes"));
        QFile::copy(TestDataDir() + "/tone-1s.mp3", Src("Tunes/one.mp3"));
        QFile::copy(TestDataDir() + "/tone-1s.ogg", Src("Tunes/two.ogg"));
        WriteBytes(Src("Tunes/notes.txt"), "not music\n");
    }

    // With no argument this is the media folder itself, with no trailing slash. That is exactly
    // the text "%src" is replaced with by WithSrc.
    QString Src(const QString& relative = {}) const {
        return savers_.filePath("media") + (relative.isEmpty() ? "" : "/" + relative);
    }
    // Paths of saver folders being made, all kept under "out" so they stay apart from the media.
    QString Out(const QString& relative) const { return savers_.filePath("out/" + relative); }
    // The parent folder is made first because QImage::save does not create folders.
    void Picture(const QString& relative) {
        QDir().mkpath(QFileInfo(Src(relative)).path());
        if (relative.endsWith(".gif")) { // Qt reads GIF but does not write it
            ASSERT_TRUE(QFile::copy(TestDataDir() + "/tiny.gif", Src(relative)));
            return;
        }
        // An 8 by 6 red image, small enough that every format writes it quickly.
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString ending = QFileInfo(relative).suffix();
        if (ending == "heic" || ending == "avif") { // made by libheif's and libavif's encoders
            QByteArray png;
            QBuffer buffer(&png);
            ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"));
            // The picture is first saved as PNG bytes in memory, then handed to PhotoEncoded with
            // the target ending, and the result is written as the file.
            WriteBytes(Src(relative), PhotoEncoded(png, "png", qPrintable(ending)));
            return;
        }
        // A null format lets Qt pick the format from the file ending; for an upper-case ".JPG" the
        // format is named outright.
        ASSERT_TRUE(image.save(Src(relative), relative.endsWith(".JPG") ? "JPG" : nullptr));
    }
    // Takes the list by value and replaces every "%src" in every entry. For example,
    // "%src/Holiday" becomes the media folder path followed by "/Holiday".
    QStringList WithSrc(QStringList list) const {
        for (QString& s : list) s.replace("%src", Src());
        return list;
    }
    // Runs "imagesaver-tool new" with an environment built from these three variables. HOME and
    // the data folder point into home_, and the xscreensaver configuration folder points to
    // ConfigDir(), so install steps land where the test reads them.
    TToolRun New(const QStringList& args) {
        QProcessEnvironment env;
        env.insert("HOME", home_.path());
        env.insert("XDG_DATA_HOME", home_.filePath(".local/share"));
        env.insert("IMAGESAVER_XSCREENSAVER_CONFIG_DIR", ConfigDir());
        return RunImagesaverTool("new", args, env);
    }
};

TEST_F(NewCommandTest, EachCommandLineWritesItsSettingsFile) {
    // Folder keys in "Pictures" end in a backslash and use backslashes between parts. A second
    // copy of one name gets " (2)", and a key holding '=' is written with "**" instead, while the
    // copy keeps the real name. With --refer, keys are the original absolute paths and nothing is
    // copied.
    const Row rows[] = {
        {"defaults: the folder's name, every key of the table",
         {},
         {{"Set", "ScrName", "Saver"},
          {"Set", "ImageInterval", "3"},
          {"Set", "EffectSpeed", "3"},
          {"Set", "RandomImage", "1"},
          {"Caption", "Position", "0"}},
         {},
         {},
         {}},
        {"copies, and options for keys",
         {"--name", "Beach", "--title", "Beach days", "--interval", "10", "--speed", "5",
          "--in-order", "--caption", "3", "--pictures", "%src/a.jpg", "--pictures", "%src/Holiday",
          "--music", "%src/Tunes"},
         {{"Set", "ScrName", "Beach days"},
          {"Set", "ImageInterval", "10"},
          {"Set", "EffectSpeed", "5"},
          {"Set", "RandomImage", "0"},
          {"Caption", "Position", "3"}},
         {"pictures\\a.jpg", "pictures\\Holiday\\"},
         {"music\\one.mp3", "music\\two.ogg"},
         {"pictures/a.jpg", "pictures/Holiday/x.jpg", "pictures/Holiday/y.gif",
          "pictures/Holiday/z.png", "pictures/Holiday/w.webp", "pictures/Holiday/v.tif",
          "pictures/Holiday/u.heic", "pictures/Holiday/t.avif",
          "music/one.mp3", "music/two.ogg"}},
        {"copies of one name, and a name with '='",
         {"--copy", "--pictures", "%src/a.jpg", "--pictures", "%src/other/A.JPG", "--pictures",
          "%src/x=y.jpg"},
         {},
         {"pictures\\a.jpg", "pictures\\A (2).JPG", "pictures\\x**y.jpg"},
         {},
         {"pictures/a.jpg", "pictures/A (2).JPG", "pictures/x=y.jpg"}},
        {"referred to where they are",
         {"--refer", "--random", "--pictures", "%src/a.jpg", "--pictures", "%src/Holiday",
          "--music", "%src/Tunes/two.ogg", "--effects", "1-57,118,-5"},
         {{"Set", "RandomImage", "1"},
          {"Transitions", "15", "0"},
          {"Transitions", "174", "0"},
          {"Transitions", "3", "<missing>"},
          {"Transitions", "354", "<missing>"}},
         {"%src/a.jpg", "%src/Holiday/"},
         {"%src/Tunes/two.ogg"},
         {}},
    };
    // Numbers each row's saver folder (out/1/Saver, out/2/Saver, ...) so rows never meet an
    // existing saver.
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const QString folder = Out(QString::number(++n) + "/Saver");
        const TToolRun run = New(QStringList{folder} + WithSrc(row.args));
        ASSERT_EQ(run.Status, 0) << qPrintable(run.Err);

        // Only the second row passes --name, and its value is "Beach". The settings file (ending
        // ".002") and the program then take that name; otherwise both take the folder's name
        // "Saver".
        const QString name = row.args.contains("--name") ? "Beach" : "Saver";
        const TProfileFile file(folder + "/" + name + ".002");
        for (const Value& v : row.values)
            EXPECT_EQ(file.ReadString(v.section, v.key, "<missing>"), v.value) << v.key;
        // Every key the settings table marks as written back, other than our own options, must be
        // present even when no option set it.
        for (const TSettingKey& key : SettingKeys())
            if (key.WrittenBack && !IsOwnOption(key)) {
                EXPECT_TRUE(file.ReadSection(key.Section).contains(key.Key)) << key.Key;
            }
        // Of our own options only the one a new saver changes: the formats of today's photos.
        EXPECT_EQ(file.ReadSection(kOwnSection), QStringList{"ExtraFormats"});
        EXPECT_EQ(file.ReadString(kOwnSection, "ExtraFormats", {}), "1");
        // Compared as lists, so the keys must also come in the order given on the command line.
        EXPECT_EQ(file.ReadSection("Pictures"), WithSrc(row.pictures));
        EXPECT_EQ(file.ReadSection("Music"), WithSrc(row.music));
        // Every key in both lists must hold "1". The loop variable is a QString copy made from
        // each string literal.
        for (const QString section : {"Pictures", "Music"})
            for (const QString& key : file.ReadSection(section))
                EXPECT_EQ(file.ReadString(section, key, {}), "1") << qPrintable(key);
        // A "Transitions" section is written only when --effects is given.
        if (!row.args.contains("--effects")) {
            EXPECT_FALSE(file.SectionExists("Transitions"));
        }

        // Only files under the pictures and music subfolders count, as paths relative to the saver
        // folder. Both sides are sorted because QDirIterator gives no set order.
        QStringList copies;
        for (const char* sub : {"pictures", "music"}) {
            QDirIterator it(folder + "/" + sub, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) copies << QDir(folder).relativeFilePath(it.next());
        }
        copies.sort();
        QStringList expected = row.copies;
        expected.sort();
        EXPECT_EQ(copies, expected);
        // The saver program in the folder must be executable, carry the settings file's name, and
        // be byte for byte the built imagesaver.
        EXPECT_TRUE(QFileInfo(folder + "/" + name).isExecutable());
        EXPECT_EQ(ReadBytes(folder + "/" + name), ReadBytes(BuildDir() + "/imagesaver"));
    }
}

// The saver reads back exactly the pictures and music given, in their order.
TEST_F(NewCommandTest, InspectListsThePicturesAndMusicGiven) {
    // The order inspect must report: the given order, with the Holiday folder's pictures standing
    // in its place between a.jpg and x=y.jpg.
    const QStringList expectedPictures{
        Src("a.jpg"),          Src("Holiday/x.jpg"), Src("Holiday/y.gif"), Src("Holiday/z.png"),
        Src("Holiday/w.webp"), Src("Holiday/v.tif"), Src("Holiday/u.heic"),
        Src("Holiday/t.avif"), Src("x=y.jpg")};
    const QStringList expectedMusic{Src("Tunes/one.mp3"), Src("Tunes/two.ogg")};
    // Copied and referred savers must list the same originals in the same order.
    for (const char* mode : {"--copy", "--refer"}) {
        SCOPED_TRACE(mode);
        // mid(2) drops the leading "--", giving out/copy/Show and out/refer/Show.
        const QString folder = Out(QString(mode).mid(2) + "/Show");
        const TToolRun made =
            New({folder, mode, "--pictures", Src("a.jpg"), "--pictures", Src("Holiday"),
                 "--pictures", Src("x=y.jpg"), "--music", Src("Tunes")});
        ASSERT_EQ(made.Status, 0) << qPrintable(made.Err);
        // From another working folder: relative entries count from the saver folder.
        const QString elsewhere = Out("elsewhere");
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        // Run with an empty environment from a working folder outside the saver. If relative copy
        // entries were resolved against the working folder, no file would match below.
        const TToolRun inspect =
            RunImagesaverTool("inspect", {folder + "/Show", "--json"}, {}, elsewhere);
        ASSERT_EQ(inspect.Status, 0) << qPrintable(inspect.Err);
        const QJsonObject o = QJsonDocument::fromJson(inspect.Out.toUtf8()).object();
        // Where each listed file is: a copy has the name and bytes of its original.
        const auto origins = [&](const char* list, const QStringList& originals) {
            QStringList found;
            for (const QJsonValue& v : o[list].toArray()) {
                const QString path = QDir(folder).absoluteFilePath(v.toString());
                for (const QString& original : originals)
                    if (QFileInfo(path).fileName() == QFileInfo(original).fileName() &&
                        ReadBytes(path) == ReadBytes(original))
                        found << original;
            }
            return found;
        };
        EXPECT_EQ(origins("PictureList", expectedPictures), expectedPictures)
            << qPrintable(inspect.Out);
        EXPECT_EQ(origins("MusicList", expectedMusic), expectedMusic) << qPrintable(inspect.Out);
        // DroppedEntries must be empty, meaning the saver discarded no entry while reading.
        EXPECT_EQ(o["DroppedEntries"].toArray().size(), 0) << qPrintable(inspect.Out);
        // With no --name or --title the title falls back to the folder name "Show".
        EXPECT_EQ(o["ScrName"].toString(), "Show");
    }
}

// A photo library kept by date is a folder of folders: with --subfolders the saver shows
// them all, folder by folder in name order, copied (the tree kept below the copy) or referred
// to where they are.
TEST_F(NewCommandTest, SubfoldersOptionTakesAFolderOfFolders) {
    // The library holds one picture of its own and pictures two and three levels down.
    Picture("Library/own.jpg");
    Picture("Library/2024/03/b.jpg");
    Picture("Library/2023/a.png");
    Picture("Library/2024/c.jpg");
    // Expected order: the folder's own pictures first, then each subfolder in name order, depth
    // first. So 2023 comes before 2024, and 2024/c.jpg comes before 2024/03/b.jpg.
    const QStringList expected{Src("Library/own.jpg"), Src("Library/2023/a.png"),
                               Src("Library/2024/c.jpg"), Src("Library/2024/03/b.jpg")};
    for (const char* mode : {"--copy", "--refer"}) {
        SCOPED_TRACE(mode);
        const QString folder = Out(QString(mode).mid(2) + "/Show");
        const TToolRun made = New({folder, mode, "--subfolders", "--pictures", Src("Library")});
        ASSERT_EQ(made.Status, 0) << qPrintable(made.Err);
        const TProfileFile file(folder + "/Show.002");
        // --subfolders is stored as our own option "Subfolders" with value "1".
        EXPECT_EQ(file.ReadString(kOwnSection, "Subfolders", {}), "1");
        const TToolRun inspect = RunImagesaverTool("inspect", {folder + "/Show", "--json"}, {});
        ASSERT_EQ(inspect.Status, 0) << qPrintable(inspect.Err);
        const QJsonObject o = QJsonDocument::fromJson(inspect.Out.toUtf8()).object();
        QStringList shown; // as paths below the library, the copy's or the original's
        for (const QJsonValue& v : o["PictureList"].toArray()) {
            const QString path = QDir(folder).absoluteFilePath(v.toString());
            // 8 is the length of "Library/". For ".../pictures/Library/2024/03/b.jpg" this leaves
            // "2024/03/b.jpg", which works for a copied tree and for an original path alike.
            const QString below = path.mid(path.indexOf("Library/") + 8);
            EXPECT_EQ(ReadBytes(path), ReadBytes(Src("Library/" + below))) << qPrintable(path);
            shown << Src("Library/" + below);
        }
        EXPECT_EQ(shown, expected) << qPrintable(inspect.Out);
    }
    // Without the option such a folder shows its own pictures only.
    const QString plain = Out("plain/Show");
    ASSERT_EQ(New({plain, "--pictures", Src("Library")}).Status, 0);
    EXPECT_EQ(TProfileFile(plain + "/Show.002").ReadString(kOwnSection, "Subfolders", "<none>"),
              "<none>");
    EXPECT_FALSE(QFileInfo::exists(plain + "/pictures/Library/2023"));
}

// The title is used as the label, and the '&' in it must appear escaped in the generated XML file.
// The program name becomes "imagesaver-" plus the folder name in lower case.
TEST_F(NewCommandTest, InstallListsTheNewSaverUnderItsTitle) {
    const QString folder = Out("Galaxy");
    const TToolRun run = New({folder, "--title", "Stars & Planets", "--install"});
    ASSERT_EQ(run.Status, 0) << qPrintable(run.Err);
    // Exactly one entry must appear after the run.
    EXPECT_EQ(ProgramsEntries(ReadSettings()),
              QStringList{Entry("Stars & Planets", "imagesaver-galaxy")});
    EXPECT_TRUE(ReadBytes(ConfigDir() + "/imagesaver-galaxy.xml")
                    .contains("_label=\"Stars &amp; Planets\""));
}

// Status 2 marks a wrong command line and status 1 a missing file or a bad name. The message only
// has to be contained in stderr, and no case may leave the saver folder behind.
TEST_F(NewCommandTest, WrongCommandLinesAndMissingFilesMakeNothing) {
    const QString folder = Out("Saver");
    struct Case {
        QStringList args;
        int status;
        const char* message;
    };
    // Options that conflict, repeat or lack a value are refused before any file is looked at. Only
    // the last three cases get as far as checking paths and names.
    const Case cases[] = {
        {{}, 2, "usage: imagesaver-tool new FOLDER"},
        {{folder, "--bogus"}, 2, "unknown, repeated or incomplete option --bogus"},
        {{folder, "other"}, 2, "one FOLDER only"},
        {{folder, "--interval"}, 2, "--interval needs a value"},
        {{folder, "--interval", "0"}, 2, "ImageInterval runs from 1 to 1000"},
        {{folder, "--speed", "6"}, 2, "EffectSpeed runs from 1 to 5"},
        {{folder, "--caption", "7"}, 2, "Position runs from 0 to 5"},
        {{folder, "--effects", "0-3"}, 2, "--effects: effects run from 1 to 127"},
        {{folder, "--effects", "121"}, 2, "cannot be switched on"},
        {{folder, "--copy", "--refer"}, 2, "--refer"},
        {{folder, "--random", "--in-order"}, 2, "another option for the same key"},
        {{folder, "--name", "A", "--name", "B"}, 2, "repeated"},
        {{folder, "--pictures", "%src/missing.jpg"}, 1, "no such file or folder: "},
        {{folder, "--music", "%src/gone"}, 1, "no such file or folder: "},
        {{folder, "--name", "a/b"}, 1, "not a plain file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.args.join(' ')));
        const TToolRun run = New(WithSrc(c.args));
        EXPECT_EQ(run.Status, c.status);
        EXPECT_TRUE(run.Err.contains(c.message)) << qPrintable(run.Err);
        EXPECT_FALSE(QFileInfo::exists(folder)) << "something was made";
    }
}

TEST_F(NewCommandTest, ExistingSaverIsNeverOverwritten) {
    const QString folder = Out("Saver");
    ASSERT_EQ(New({folder, "--interval", "7"}).Status, 0);
    const QByteArray before = ReadBytes(folder + "/Saver.002");
    const TToolRun again = New({folder, "--interval", "9"});
    EXPECT_EQ(again.Status, 1);
    EXPECT_TRUE(again.Err.contains("holds the saver Saver already")) << qPrintable(again.Err);
    EXPECT_EQ(ReadBytes(folder + "/Saver.002"), before);

    WriteBytes(Out("file"), "a file\n");
    const TToolRun onFile = New({Out("file")});
    EXPECT_EQ(onFile.Status, 1);
    EXPECT_TRUE(onFile.Err.contains("is a file, not a folder")) << qPrintable(onFile.Err);
}

// A referred path must stand in the settings file as it is; a copy takes a name that can.
TEST_F(NewCommandTest, PathsTheSettingsFileCannotHoldAreCopiedUnderSafeNames) {
    // A backslash is an ordinary file-name character here, but the settings file uses it between
    // path parts. A referred path holding one is refused, while a copy is renamed with '_' in its
    // place.
    Picture("back\\slash.jpg");
    const QString refer = Out("Refer");
    const TToolRun referred = New({refer, "--refer", "--pictures", Src("back\\slash.jpg")});
    EXPECT_EQ(referred.Status, 1);
    EXPECT_TRUE(referred.Err.contains("copy it into the saver")) << qPrintable(referred.Err);
    EXPECT_FALSE(QFileInfo::exists(refer));

    const QString copy = Out("Copy");
    ASSERT_EQ(New({copy, "--pictures", Src("back\\slash.jpg")}).Status, 0);
    EXPECT_EQ(TProfileFile(copy + "/Copy.002").ReadSection("Pictures"),
              QStringList{"pictures\\back_slash.jpg"});
    EXPECT_TRUE(QFileInfo::exists(copy + "/pictures/back_slash.jpg"));
}

// Pictures the saver would skip are named with the reason and left out; a saver that would
// show no picture at all is not made.
TEST_F(NewCommandTest, PicturesTheSaverWouldNotShowAreReported) {
    // OnlySubfolders has a picture only one level down, and Empty has nothing. png-named.jpg holds
    // PNG data under a jpg name, tune.mp3 is music offered as a picture, and Mixed holds one good
    // picture and a PNG renamed to ".gif".
    QDir().mkpath(Src("OnlySubfolders/inner"));
    Picture("OnlySubfolders/inner/deep.jpg");
    QDir().mkpath(Src("Empty"));
    Picture("png.png");
    ASSERT_TRUE(QFile::rename(Src("png.png"), Src("png-named.jpg")));
    QFile::copy(TestDataDir() + "/tone-1s.mp3", Src("tune.mp3"));
    Picture("Mixed/good.jpg");
    Picture("Mixed/bad.png");
    ASSERT_TRUE(QFile::rename(Src("Mixed/bad.png"), Src("Mixed/bad.gif")));
    struct Case {
        QStringList pictures; // under the media folder
        int status;
        QStringList said; // in what the run prints
        QStringList kept; // the "Pictures" keys of a saver made
    };
    // Entries starting with "--" are passed as options and the rest as --pictures paths under the
    // media folder. Every status 1 case must also say the saver would show nothing and leave no
    // folder. The last case shows that reported entries are dropped while the rest is kept.
    const Case cases[] = {
        {{"OnlySubfolders"}, 1, {"OnlySubfolders: it holds no picture", "subfolders"}, {}},
        {{"--subfolders", "OnlySubfolders"}, 0, {}, {"pictures\\OnlySubfolders\\"}},
        {{"Empty"}, 1, {"Empty: it holds no picture the saver shows"}, {}},
        {{"png-named.jpg"}, 1, {"png-named.jpg: it holds a png picture, not the jpg"}, {}},
        {{"tune.mp3"}, 1, {"tune.mp3: the saver shows no mp3 files"}, {}},
        {{"tune.mp3", "a.jpg", "Mixed"},
         0,
         {"tune.mp3: the saver shows no mp3 files", "bad.gif: it holds a png picture"},
         {"pictures\\a.jpg", "pictures\\Mixed\\"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.pictures.join(' ')));
        const QString folder = Out(QString::number(++n) + "/Saver");
        QStringList args{folder};
        for (const QString& p : c.pictures)
            args << (p.startsWith("--") ? QStringList{p} : QStringList{"--pictures", Src(p)});
        const TToolRun run = New(args);
        EXPECT_EQ(run.Status, c.status) << qPrintable(run.Err);
        for (const QString& said : c.said)
            EXPECT_TRUE((run.Out + run.Err).contains(said)) << qPrintable(run.Out + run.Err);
        if (c.status != 0) {
            EXPECT_TRUE(run.Err.contains("the saver would show nothing")) << qPrintable(run.Err);
            EXPECT_FALSE(QFileInfo::exists(folder)) << "a saver was made";
            continue;
        }
        EXPECT_EQ(TProfileFile(folder + "/Saver.002").ReadSection("Pictures"), c.kept);
        // The else branch serves only the --subfolders case, the one other run that succeeds.
        if (c.pictures.contains("Mixed")) {
            EXPECT_TRUE(QFileInfo::exists(folder + "/pictures/Mixed/good.jpg"));
            EXPECT_FALSE(QFileInfo::exists(folder + "/pictures/Mixed/bad.gif"));
        } else {
            EXPECT_TRUE(QFileInfo::exists(folder + "/pictures/OnlySubfolders/inner/deep.jpg"));
        }
    }
}

// A failed run leaves nothing it made, in a new folder or an existing one, and says why in
// the system's words.
TEST_F(NewCommandTest, FailedRunRemovesWhatItMadeAndSaysWhy) {
    // A large picture that cannot be written under a file size limit (the copy fails midway).
    QImage noise(400, 400, QImage::Format_RGB32);
    // ASSERT_GT below checks the BMP exceeds 256 KiB. A limit of 200 blocks is at most 200 × 1024
    // = 204800 bytes, so copying this file must fail partway.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb(x * 7 ^ y, y * 13, x ^ y * 3));
    ASSERT_TRUE(noise.save(Src("large.bmp")));
    ASSERT_GT(QFileInfo(Src("large.bmp")).size(), 256 * 1024);
    // The existing folder holds keep.txt, which must survive every failure. Out("file") is a plain
    // file for the "folder under a file" case.
    const QString existing = Out("Existing");
    ASSERT_TRUE(QDir().mkpath(existing));
    WriteBytes(Out("file"), "a file\n");
    WriteBytes(existing + "/keep.txt", "mine\n");
    struct Case {
        const char* why;
        QString folder;
        QStringList args;
        int fileSizeLimit; // ulimit -f blocks; 0 none
        const char* message;
    };
    // 300 characters is longer than the 255-byte file-name limit of common Linux file systems, so
    // the system refuses the name with ENAMETOOLONG.
    const QString tooLong(300, u'n');
    const Case cases[] = {
        {"name too long, new folder",
         Out("Fresh/Deep"),
         {"--name", tooLong},
         0,
         "File name too long"},
        {"name too long, existing folder", existing, {"--name", tooLong}, 0, "File name too long"},
        {"folder under a file", Out("file/Saver"), {}, 0, "could not make the folder "},
        {"full disk, new folder",
         Out("Full"),
         {"--pictures", Src("large.bmp")},
         200,
         "File too large"},
        {"full disk, existing folder",
         existing,
         {"--pictures", Src("large.bmp")},
         200,
         "File too large"},
        {"full disk at the settings file", Out("Tiny"), {}, 1, "File too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Taken before each run, so a case is compared only with what the folder held just before
        // it.
        const QStringList before =
            QDir(existing).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        TToolRun run;
        // This path runs through sh with the test process's own environment rather than the one
        // New builds.
        if (c.fileSizeLimit > 0) {
            // A file size limit stands for a full disk: writes past it fail with EFBIG.
            QProcess sh;
            QStringList args{"new", c.folder};
            args << c.args;
            const QString command =
                QString("trap '' XFSZ; ulimit -f %1; exec \"$0\" \"$@\"").arg(c.fileSizeLimit);
            sh.start("sh", QStringList{"-c", command, BuildDir() + "/imagesaver-tool"} + args);
            // Gives up after 60 seconds instead of hanging the test.
            ASSERT_TRUE(sh.waitForFinished(60000));
            run.Status = sh.exitCode();
            run.Out = QString::fromLocal8Bit(sh.readAllStandardOutput());
            run.Err = QString::fromLocal8Bit(sh.readAllStandardError());
        } else {
            run = New(QStringList{c.folder} + c.args);
        }
        // Every case fails with status 1 and the system's own error text. "Unknown error" would
        // mean the error number was lost before the message was formed.
        EXPECT_EQ(run.Status, 1);
        EXPECT_TRUE(run.Err.contains(c.message)) << qPrintable(run.Err);
        EXPECT_FALSE(run.Err.contains("Unknown error")) << qPrintable(run.Err);
        // An existing folder must list exactly what it held before. A folder the run had to make
        // must be gone.
        if (c.folder == existing)
            EXPECT_EQ(QDir(existing).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        else
            EXPECT_FALSE(QFileInfo::exists(c.folder)) << "something was left";
    }
    // For out/Fresh/Deep the tool made both levels, so the upper one must be removed too.
    EXPECT_FALSE(QFileInfo::exists(Out("Fresh")));
    EXPECT_EQ(ReadBytes(existing + "/keep.txt"), "mine\n");
}

// A link planted in an existing folder leads outside it: nothing is written through it.
TEST_F(NewCommandTest, NeverWritesThroughALinkItDidNotMake) {
    // folder/pictures is a symbolic link to a folder outside. The run must refuse it, write
    // nothing into outside, and leave the link as the folder's only entry. QDir::System makes
    // entryList show the link even if its target were gone.
    const QString outside = Out("outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString folder = Out("Planted");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(outside, folder + "/pictures"));
    const TToolRun run = New({folder, "--pictures", Src("a.jpg")});
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.contains("symbolic link")) << qPrintable(run.Err);
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"pictures"});
}

} // namespace
