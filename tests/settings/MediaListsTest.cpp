#include "settings/MediaLists.h"
#include "SettingsFixture.h"
#include "settings/SaverSettings.h"

#include <vector>

namespace {

class MediaListsTest : public SaverFolderTest {
protected:
    // The folder as a Windows-made settings file names it: '\' separators.
    QString Backslashed(const QString& relative) const {
        return QString(Folder() + relative).replace(u'/', u'\\');
    }
    void WriteSettingsFile(const QString& text) {
        WriteFile(QStringLiteral("Saver.002"), text.toUtf8());
    }
    QStringList Dropped() const {
        QStringList out;
        for (const TDroppedMediaEntry& d : DroppedMediaEntries)
            out << d.Section + u':' + d.Entry + u':' + d.Reason;
        return out;
    }
    // The jpg files of the folder in the file system's own order.
    QStringList Listed(const QString& relative, const QString& mask) const {
        QStringList names;
        ListFiles(Folder() + relative, mask, names, true);
        for (QString& n : names) n.prepend(Folder() + relative + u'/');
        return names;
    }
};

} // namespace

TEST_F(MediaListsTest, PictureFolderExpandsJpgGifBmpThenWithExtraFormatsPngWebpTiff) {
    for (const char* f : {"Pics/h.tiff", "Pics/g.tif", "Pics/f.WebP", "Pics/b.jpg", "Pics/a.JPG",
                          "Pics/c.gif", "Pics/d.bmp", "Pics/e.png", "Pics/i.jpeg", "Pics/j.txt"})
        WriteFile(QString::fromLatin1(f));
    MakeFolder(QStringLiteral("Pics/sub.jpg"));
    struct Case {
        const char* own; // the section of our own options
        std::vector<const char*> afterJpgs;
    };
    const Case cases[] = {
        {"", {"c.gif", "d.bmp"}}, // a saver without the option, as it always was
        {"[imagesaver]\r\nExtraFormats=0\r\n", {"c.gif", "d.bmp"}},
        {"[imagesaver]\r\nExtraFormats=1\r\n",
         {"c.gif", "d.bmp", "e.png", "f.WebP", "g.tif", "h.tiff"}},
    };
    for (const Case& c : cases) {
        WriteSettingsFile(QStringLiteral("[Pictures]\r\n%1\\=1\r\n%2")
                              .arg(Backslashed(QStringLiteral("Pics")), QLatin1String(c.own)));
        LoadSettings();
        const QStringList jpgs = Listed(QStringLiteral("Pics"), QStringLiteral("*.jpg"));
        ASSERT_EQ(jpgs.size(), 2) << "both letter cases, never the folder sub.jpg";
        QStringList others;
        for (const char* f : c.afterJpgs)
            others << Folder() + QStringLiteral("Pics/") + QLatin1String(f);
        EXPECT_EQ(Settings.PictureList, jpgs + others) << c.own;
    }
}

TEST_F(MediaListsTest, DuplicatesFromFoldersAreAddedOnce) {
    WriteFile(QStringLiteral("Pics/a.jpg"));
    WriteFile(QStringLiteral("Pics/b.gif"));
    const QString pics = Folder() + QStringLiteral("Pics/");
    WriteSettingsFile(QStringLiteral("[Pictures]\n%1=1\n%2=1\n%1a.jpg=1\n%3=1\n")
                          .arg(pics, Backslashed(QStringLiteral("Pics\\")), pics.toUpper()));
    LoadSettings();
    // The folder twice (once with '\'), then a file entry: that one comes again. The
    // upper-case folder names no folder here: appended as it stands.
    EXPECT_EQ(Settings.PictureList,
              QStringList({pics + QStringLiteral("a.jpg"), pics + QStringLiteral("b.gif"),
                           pics + QStringLiteral("a.jpg"), pics.toUpper()}));
}

TEST_F(MediaListsTest, EntriesAndWhyTheyAreDropped) {
    WriteFile(QStringLiteral("b.jpg"));
    WriteFile(QStringLiteral("x=y.jpg"));
    MakeFolder(QStringLiteral("Pics"));
    WriteRegistry(QStringLiteral("[Software\\Quenbry\\Saver]\n@=%1\n")
                      .arg(Dir.filePath(QStringLiteral("builder")))
                      .toUtf8());
    WriteFile(QStringLiteral("builder/sample/s.jpg"));
    WriteSettingsFile(QStringLiteral("[Pictures]\n"
                                     "D:\\old\\b.jpg=1\n"
                                     "D:\\old\\s.jpg=1\n"
                                     "x**y.jpg=1\n"
                                     "%1=1\n"
                                     "gone.jpg=1\n"
                                     "b.jpg=0\n"
                                     "./b.jpg=\n"
                                     "**=1\n"
                                     "C:\\b.jpg=maybe\n"
                                     "http://host/a\\b.jpg=1\n"
                                     "[Music]\n"
                                     "C:\\Music\\=1\n"
                                     "b.jpg\n")
                          .arg(Backslashed(QStringLiteral("Pics"))));
    LoadSettings();
    EXPECT_EQ(BuilderFolder, Dir.filePath(QStringLiteral("builder/")));
    const QString beside = Folder() + QStringLiteral("b.jpg");
    EXPECT_EQ(Settings.PictureList,
              QStringList({beside, BuilderFolder + QStringLiteral("sample/s.jpg"),
                           Folder() + QStringLiteral("x=y.jpg"), beside, beside,
                           QStringLiteral("http://host/a\\b.jpg")}))
        << "a value that is empty or not a number counts as true; addresses stay as written";
    EXPECT_EQ(Settings.MusicList, QStringList({QStringLiteral("C:/Music/"), beside}))
        << "music folders are not expanded";
    EXPECT_EQ(Dropped(),
              QStringList({QStringLiteral("Pictures:") + Backslashed(QStringLiteral("Pics")) +
                               QStringLiteral(":folder written without its final separator"),
                           QStringLiteral("Pictures:gone.jpg:not found"),
                           QStringLiteral("Pictures:b.jpg:value 0"),
                           QStringLiteral("Pictures:**:not found")}));
}

TEST_F(MediaListsTest, FolderWithoutSeparatorFoundAsAFileBesideTheSaver) {
    MakeFolder(QStringLiteral("Pics"));
    MakeFolder(QStringLiteral("elsewhere"));
    WriteFile(QStringLiteral("elsewhere/Pics"));
    UseExecutable(QStringLiteral("elsewhere/Saver"));
    WriteFile(QStringLiteral("elsewhere/Saver.002"),
              QStringLiteral("[Pictures]\n%1=1\n[Web]\n%2\\=1\n")
                  .arg(Backslashed(QStringLiteral("Pics")), Backslashed(QStringLiteral("urls")))
                  .toUtf8());
    WriteFile(QStringLiteral("urls/a.url"), "[InternetShortcut]\r\nURL=http://a.example/\r\n");
    WriteFile(QStringLiteral("urls/b.URL"), "[InternetShortcut]\r\nURL=\r\n");
    WriteFile(QStringLiteral("urls/c.url"), "[Other]\r\nURL=http://c.example/\r\n");
    LoadSettings();
    EXPECT_EQ(Settings.PictureList, QStringList(Folder() + QStringLiteral("elsewhere/Pics")));
    EXPECT_EQ(Settings.WebList, QStringList(QStringLiteral("http://a.example/")));
}

TEST_F(MediaListsTest, BuilderFolderSearch) {
    const QString fallback = FolderExists(QStringLiteral("/opt/Pellax/Screensaver Pro"))
                                 ? QStringLiteral("/opt/Pellax/Screensaver Pro/")
                                 : QStringLiteral("/opt/Pellax/Screensaver/");
    struct Case {
        const char* registry;
        QString expected;
    };
    const Case cases[] = {
        {"", fallback},
        {"[Software\\Quenbry\\Saver]\n@=/srv/mine\n[Software\\Quenbry\\OrvelPro]\n@=/srv/orvel\n",
         QStringLiteral("/srv/mine/")},
        {"[Software\\Quenbry\\OrvelPro]\n@=\\srv\\orvel\\\n", QStringLiteral("/srv/orvel/")},
        {"[Software\\Quenbry\\Saver]\n@=\n[Software\\Quenbry\\OrvelPro]\n@=/srv/orvel\n", fallback},
        {"[Software\\Quenbry\\Saver]\nOther=/x\n", fallback},
        {"[software\\quenbry\\SAVER]\n@=/srv/case\n", QStringLiteral("/srv/case/")},
    };
    for (const Case& c : cases) {
        WriteRegistry(c.registry);
        LocateSettingsFile();
        EXPECT_EQ(BuilderFolder, c.expected) << c.registry;
    }
}

TEST(FileUtilitiesTest, NameWithoutExt) {
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\a\\My.scr.scr", "My"},
        {"C:\\a\\readme", "readme"},
        {"/x/Demo", "Demo"},
        {"/x.d/Demo", "Demo"},
        {"a.b/c.txt", "c"},
        {"/x/.hidden", ""},
        {"/x/a.", "a"},
        {"", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(NameWithoutExt(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
}

TEST(FileUtilitiesTest, MaskMatches) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    };
    const Case cases[] = {
        {"a.JPG", "*.jpg", true},
        {"a.jpg.bak", "*.jpg", false},
        {"Show Time.002", "Show*.002", true},
        {"show.002", "Show*.002", true},
        {"Sho.002", "Show*.002", false},
        {"a.b", "?.?", true},
        {"ab.b", "?.?", false},
        {"x", "*", true},
        {"", "*", true},
        {"[1].jpg", "[1]*", true},
        {"ÄBC.jpg", "äbc.*", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskMatches(QString::fromUtf8(c.name), QString::fromUtf8(c.mask)), c.match)
            << c.name << " ~ " << c.mask;
}

TEST(FileUtilitiesTest, RectExtents) {
    EXPECT_EQ(RectWidth(Rect(10, 20, 110, 70)), 100);
    EXPECT_EQ(RectHeight(Rect(10, 20, 110, 70)), 50);
    EXPECT_EQ(RectWidth(Rect(10, 0, 4, 0)), -6);
}

TEST_F(MediaListsTest, ListFilesTakesHiddenFilesAndNoFolders) {
    for (const char* f : {"d/a.txt", "d/.hidden.TXT", "d/noext", "d/b.tar.txt"})
        WriteFile(QString::fromLatin1(f));
    MakeFolder(QStringLiteral("d/folder.txt"));
    QStringList names;
    ListFiles(Folder() + QStringLiteral("d"), QStringLiteral("*.txt"), names, true);
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral(".hidden.TXT"), QStringLiteral("a.txt"),
                                  QStringLiteral("b.tar.txt")}));
    ListFiles(Folder() + QStringLiteral("d\\"), QStringLiteral("*"), names, false);
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral(".hidden"), QStringLiteral("a"),
                                  QStringLiteral("b.tar"), QStringLiteral("noext")}));
    ListFiles(Folder() + QStringLiteral("missing"), QStringLiteral("*"), names, true);
    EXPECT_TRUE(names.isEmpty());
}
