/*
 * Tests how loading settings turns [Pictures], [Music] and [Web] entries into the lists in
 * Settings. Each entry is resolved from the saver folder, then by its bare name beside the saver,
 * then in the builder's sample folder. Picture folders are expanded by kind and by name order,
 * optionally into subfolders. Entries that cannot be used go into DroppedMediaEntries with a
 * reason. The fixture writes Saver.002 and media files into a temporary folder, then calls
 * LoadSettings or ResolveMediaEntry. The file also covers NameWithoutExt, MaskMatches, ListFiles,
 * and the key-name block that cuts long keys short.
 */
#include "settings/MediaLists.h"
#include "SettingsFixture.h"
#include "settings/SaverSettings.h"

#include <dirent.h>
#include <sys/stat.h>
#include <ostream>
#include <vector>

// Failure messages show paths as text.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The working folder of whoever starts the saver, for the life of the object.
class TWorkingFolder {
public:
    // Saves the current folder before switching to the new one, so the destructor can restore it
    // even after a failed expectation.
    explicit TWorkingFolder(const QString& path) : FOld(QDir::currentPath()) {
        EXPECT_TRUE(QDir::setCurrent(path)) << path.toStdString();
    }
    ~TWorkingFolder() { QDir::setCurrent(FOld); }

private:
    QString FOld;
};

class MediaListsTest : public SaverFolderTest {
protected:
    // The folder as a Windows-made settings file names it: '\' separators.
    QString Backslashed(const QString& relative) const {
        // Folder() ends with '/', so "Pics" yields the absolute path of Pics with each '/' turned
        // into '\'.
        return QString(Folder() + relative).replace(u'/', u'\\');
    }
    void WriteSettingsFile(const QString& text) {
        // The settings file the loader reads from the saver folder, written as UTF-8.
        WriteFile(QStringLiteral("Saver.002"), text.toUtf8());
    }
    QStringList Dropped() const {
        // Flattens each dropped entry to "Section:Entry:Reason" so a whole list can be compared at
        // once and printed on failure.
        QStringList out;
        for (const TDroppedMediaEntry& d : DroppedMediaEntries)
            out << d.Section + u':' + d.Entry + u':' + d.Reason;
        return out;
    }
    void MakeLink(const QString& target, const QString& relative) {
        // A relative target is resolved from the link's own folder, so ".." placed at
        // Loop/sub/back leads to Loop.
        ASSERT_TRUE(QFile::link(target, Dir.filePath(relative))) << relative.toStdString();
    }
};

} // namespace

TEST_F(MediaListsTest, PictureFolderExpandsJpgGifBmpThenWithExtraFormatsPngWebpTiffHeicAvif) {
    for (const char* f : {"Pics/h.tiff", "Pics/g.tif", "Pics/f.WebP", "Pics/b.jpg", "Pics/a.JPG",
                          "Pics/c.gif", "Pics/d.bmp", "Pics/e.png", "Pics/i.jpeg", "Pics/j.txt",
                          "Pics/0.avif", "Pics/k.HEIF", "Pics/l.heic"})
        WriteFile(QString::fromLatin1(f));
    // A folder whose name ends in .jpg must not be taken as a picture.
    MakeFolder(QStringLiteral("Pics/sub.jpg"));
    const QString pics = Folder() + QStringLiteral("Pics/");
    struct Case {
        const char* own; // the section of our own options
        std::vector<const char*> afterJpgs;
    };
    // Without the option, or with 0, only jpg, gif and bmp are taken. With 1, the extra kinds
    // follow in a fixed kind order: png, webp, tif, tiff, heic, heif, avif. That is why l.heic
    // comes before k.HEIF and 0.avif comes last, although name order would say otherwise.
    const Case cases[] = {
        {"", {"c.gif", "d.bmp"}}, // a saver without the option, as it always was
        {"[imagesaver]\r\nExtraFormats=0\r\n", {"c.gif", "d.bmp"}},
        {"[imagesaver]\r\nExtraFormats=1\r\n",
         {"c.gif", "d.bmp", "e.png", "f.WebP", "g.tif", "h.tiff", "l.heic", "k.HEIF", "0.avif"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        // "%1\=1" writes the folder as a key ending in '\', which marks the entry as a folder to
        // expand.
        WriteSettingsFile(QStringLiteral("[Pictures]\r\n%1\\=1\r\n%2")
                              .arg(Backslashed(QStringLiteral("Pics")), QLatin1String(c.own)));
        LoadSettings();
        // Two jpg files plus the row's other kinds. Jpg and jpeg are not the same kind here, since
        // i.jpeg never appears.
        ASSERT_EQ(Settings.PictureList.size(), qsizetype(2 + c.afterJpgs.size()))
            << Settings.PictureList.join(u' ').toStdString();
        // Both letter cases of the extension, never the folder sub.jpg; by name.
        EXPECT_EQ(Settings.PictureList.mid(0, 2),
                  QStringList({pics + QStringLiteral("a.JPG"), pics + QStringLiteral("b.jpg")}));
        QStringList others;
        for (const char* f : c.afterJpgs) others << pics + QLatin1String(f);
        EXPECT_EQ(Settings.PictureList.mid(2), others);
    }
}

// A folder's pictures come in name order, letter case ignored, as a Windows file system lists
// them (names compared by their upper-case characters: digits and blanks before letters, '_'
// after them), whatever order the file system here keeps.
TEST_F(MediaListsTest, PictureFolderComesInNameOrderLetterCaseIgnored) {
    // Compared by upper-case characters, "HARBOUR B" precedes "HARBOUR.J" because a blank sorts
    // before '.'. Also, '_' sorts after 'Z', so "_x.jpg" comes after every letter.
    const char* byName[] = {"2024-07-02 harbour b.jpg",
                            "2024-07-02 Harbour.JPG",
                            "2024-07-10 beach.jpg",
                            "a.jpg",
                            "B.jpg",
                            "img_0009.jpg",
                            "IMG_0010.jpg",
                            "_x.jpg"};
    // Made in another order: a file system that lists by creation would not pass by chance.
    for (const int i : {6, 2, 7, 0, 4, 1, 5, 3}) WriteFile(QStringLiteral("Pics/") + byName[i]);
    // The gif sorts before every jpg by name, but it comes last because all jpgs are listed before
    // any gif.
    WriteFile(QStringLiteral("Pics/0.gif"));
    WriteSettingsFile(
        QStringLiteral("[Pictures]\r\n%1\\=1\r\n").arg(Backslashed(QStringLiteral("Pics"))));
    LoadSettings();
    const QString pics = Folder() + QStringLiteral("Pics/");
    QStringList expected;
    for (const char* name : byName) expected << pics + QLatin1String(name);
    expected << pics + QStringLiteral("0.gif"); // the kinds keep their order
    EXPECT_EQ(Settings.PictureList, expected);
}

// A photo library kept as a folder of folders (by date, by event): with Subfolders each
// folder's own pictures come first, then each subfolder's, in name order, depth first.
// Hidden folders (thumbnail caches) are not looked into.
TEST_F(MediaListsTest, SubfoldersComeFolderByFolderInNameOrder) {
    // .thumbnails is hidden and must not be entered, and notes.txt is not a picture kind.
    for (const char* f : {"Trip/z.jpg", "Trip/a.gif", "Trip/2024-07-10/b.jpg",
                          "Trip/2024-07-02/Evening/d.jpg", "Trip/2024-07-02/e.bmp",
                          "Trip/2024-07-02/c.jpg", "Trip/.thumbnails/t.jpg", "Trip/notes.txt"})
        WriteFile(QString::fromLatin1(f));
    MakeFolder(QStringLiteral("Trip/Empty"));
    const QString trip = Folder() + QStringLiteral("Trip/");
    struct Case {
        const char* own; // the section of our own options
        std::vector<const char*> expected;
    };
    // With Subfolders on, the folder's own files come first (z.jpg, a.gif), then each subfolder in
    // name order, depth first. Within 2024-07-02, c.jpg comes before e.bmp by kind, and both come
    // before Evening. The separate 2024-07-10 entry then adds nothing new.
    const Case cases[] = {
        // A saver without the option, as it always was: the subfolder only by its own entry.
        {"", {"z.jpg", "a.gif", "2024-07-10/b.jpg"}},
        {"[imagesaver]\r\nSubfolders=0\r\n", {"z.jpg", "a.gif", "2024-07-10/b.jpg"}},
        {"[imagesaver]\r\nSubfolders=1\r\n",
         {"z.jpg", "a.gif", "2024-07-02/c.jpg", "2024-07-02/e.bmp", "2024-07-02/Evening/d.jpg",
          "2024-07-10/b.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.own);
        // The subfolder listed again after its folder adds nothing new with Subfolders on.
        WriteSettingsFile(QStringLiteral("[Pictures]\r\n%1\\=1\r\n%1\\2024-07-10\\=1\r\n%2")
                              .arg(Backslashed(QStringLiteral("Trip")), QLatin1String(c.own)));
        LoadSettings();
        QStringList expected;
        for (const char* f : c.expected) expected << trip + QLatin1String(f);
        EXPECT_EQ(Settings.PictureList, expected);
        // The repeated subfolder entry is skipped quietly rather than reported.
        EXPECT_TRUE(DroppedMediaEntries.isEmpty()) << Dropped().join(u'\n').toStdString();
    }
}

// A mistaken "/" or a link back up the tree must not scan without end: folders deeper than
// kSubfolderDepth levels below the entry are left out, a folder reached again (a link back,
// a bind mount) is taken once, and each cut is reported.
TEST_F(MediaListsTest, SubfoldersStopAtTheDepthLimitAndAtLinksBack) {
    QString level = QStringLiteral("Deep");
    QStringList expected;
    // Builds Deep, Deep/1, Deep/1/2 and so on, one level past kSubfolderDepth, with depth 0 being
    // the entry itself. Each level holds p.jpg, and only levels up to the limit are expected in
    // the list.
    for (int depth = 0; depth <= kSubfolderDepth + 1; ++depth) {
        if (depth > 0) level += QStringLiteral("/%1").arg(depth);
        WriteFile(level + QStringLiteral("/p.jpg"));
        if (depth <= kSubfolderDepth) expected << Folder() + level + QStringLiteral("/p.jpg");
    }
    WriteFile(QStringLiteral("Loop/a.jpg"));
    WriteFile(QStringLiteral("Loop/sub/b.jpg"));
    // back points at Loop itself, which would make a cycle without the check for folders already
    // taken.
    MakeLink(QStringLiteral(".."), QStringLiteral("Loop/sub/back"));
    WriteFile(QStringLiteral("Elsewhere/c.jpg"));
    // An absolute link to a folder reached no other way is followed once. Its files keep the path
    // through the link's name, Loop/other, not the target's path.
    MakeLink(Folder() + QStringLiteral("Elsewhere"), QStringLiteral("Loop/other"));
    // Loop's own a.jpg comes first, then its subfolders by name: "other" before "sub". Inside sub,
    // the link back is cut.
    expected << Folder() + QStringLiteral("Loop/a.jpg")
             << Folder() + QStringLiteral("Loop/other/c.jpg")
             << Folder() + QStringLiteral("Loop/sub/b.jpg");
    WriteSettingsFile(QStringLiteral("[Pictures]\r\nDeep\\=1\r\nLoop\\=1\r\n"
                                     "[imagesaver]\r\nSubfolders=1\r\n"));
    LoadSettings();
    EXPECT_EQ(Settings.PictureList, expected);
    // After the loop, level names the one folder past the limit, and the depth report names that
    // folder. The cycle report names the link's own path with a final '/'.
    EXPECT_EQ(Dropped(),
              QStringList({QStringLiteral("Pictures:Deep\\:more than %1 levels below the folder, "
                                          "left out: %2/")
                               .arg(kSubfolderDepth)
                               .arg(Folder() + level),
                           QStringLiteral("Pictures:Loop\\:a folder taken already (a link back), "
                                          "left out: ") +
                               Folder() + QStringLiteral("Loop/sub/back/")}));
}

TEST_F(MediaListsTest, SubfoldersStopAtTheFolderCountLimit) {
    // Folders f00001 .. one past the limit, each empty but the last two.
    const auto name = [](int n) { return QStringLiteral("Many/f%1").arg(n, 5, 10, QChar(u'0')); };
    // Folder names are padded to five digits, so name order equals number order and the folder
    // past the limit is also the last one by name.
    MakeFolder(QStringLiteral("Many"));
    for (int n = 1; n <= kSubfolderCount + 1; ++n)
        ASSERT_EQ(::mkdir(QFile::encodeName(Dir.filePath(name(n))).constData(), 0755), 0);
    WriteFile(name(kSubfolderCount) + QStringLiteral("/last.jpg"));
    WriteFile(name(kSubfolderCount + 1) + QStringLiteral("/past.jpg"));
    WriteFile(QStringLiteral("Many/own.jpg"));
    WriteSettingsFile(QStringLiteral("[Pictures]\r\nMany\\=1\r\n"
                                     "[imagesaver]\r\nSubfolders=1\r\n"));
    LoadSettings();
    // Folders up to and including number kSubfolderCount are read, so last.jpg is taken. The next
    // folder is not, so past.jpg is missing. The folder's own picture still comes first.
    EXPECT_EQ(Settings.PictureList,
              QStringList({Folder() + QStringLiteral("Many/own.jpg"),
                           Folder() + name(kSubfolderCount) + QStringLiteral("/last.jpg")}));
    // The report names the first subfolder left out.
    EXPECT_EQ(Dropped(), QStringList(QStringLiteral("Pictures:Many\\:more than %1 subfolders, "
                                                    "left out from: %2/")
                                         .arg(kSubfolderCount)
                                         .arg(Folder() + name(kSubfolderCount + 1))));
}

TEST_F(MediaListsTest, FolderExpansionTakesWhatExistsAsFilesAndReportsUnreadableNames) {
    for (const char* f : {"Pics/a.jpg", "Pics/A.JPG", "outside.gif", "Pics/b.bmp"})
        WriteFile(QString::fromLatin1(f));
    // A dangling link, a link to a file outside the folder, and a link to a folder whose name ends
    // in .bmp.
    MakeLink(QStringLiteral("nowhere.jpg"), QStringLiteral("Pics/gone.jpg"));
    MakeLink(Folder() + QStringLiteral("outside.gif"), QStringLiteral("Pics/link.gif"));
    MakeLink(QStringLiteral("sub"), QStringLiteral("Pics/sub.bmp"));
    MakeFolder(QStringLiteral("Pics/sub"));
    // A name that is not valid UTF-8 cannot become a QString path, so it is reported rather than
    // taken. The .txt one is skipped without a word because it would not be taken anyway.
    WriteRawNamedFile(QStringLiteral("Pics"), "caf\xE9.bmp");  // Latin-1, not UTF-8
    WriteRawNamedFile(QStringLiteral("Pics"), "note\xE9.txt"); // not a picture: no word
    WriteSettingsFile(QStringLiteral("[Pictures]\nPics\\=1\nPics\\gone.jpg=1\n"));
    LoadSettings();
    const QString pics = Folder() + QStringLiteral("Pics/");
    ASSERT_EQ(Settings.PictureList.size(), 4) << Settings.PictureList.join(u' ').toStdString();
    // a.jpg and A.JPG tie when case is ignored, so their relative order is not fixed and they are
    // sorted before comparing.
    QStringList jpgs = Settings.PictureList.mid(0, 2);
    jpgs.sort();
    EXPECT_EQ(jpgs, QStringList({pics + QStringLiteral("A.JPG"), pics + QStringLiteral("a.jpg")}))
        << "names that differ in letter case only are two files";
    // link.gif comes before b.bmp because gifs precede bmps.
    EXPECT_EQ(Settings.PictureList.mid(2),
              QStringList({pics + QStringLiteral("link.gif"), pics + QStringLiteral("b.bmp")}))
        << "a link to a file is a file; a dangling link and a link to a folder are not";
    // The failed byte is shown as \xE9. For the relative entry Pics\gone.jpg, the three places
    // tried are listed in order: its own place, its bare name beside the saver, and the sample
    // folder.
    EXPECT_EQ(
        Dropped(),
        QStringList({QStringLiteral("Pictures:Pics\\:name not valid UTF-8, left out: ") + pics +
                         QStringLiteral("caf\\xE9.bmp"),
                     QStringLiteral("Pictures:Pics\\gone.jpg:not found: ") + pics +
                         QStringLiteral("gone.jpg, ") + Folder() + QStringLiteral("gone.jpg, ") +
                         BuilderFolder + QStringLiteral("sample/gone.jpg")}));
}

TEST_F(MediaListsTest, RelativeEntriesCountFromTheSaverFolder) {
    WriteFile(QStringLiteral("Pics/a.jpg"));
    WriteFile(QStringLiteral("Pics/b.gif"));
    WriteFile(QStringLiteral("Tunes/song.mp3"));
    // A working folder with folders of the same names: the saver must not look there.
    WriteFile(QStringLiteral("cwd/Pics/decoy.jpg"));
    WriteFile(QStringLiteral("cwd/Tunes/decoy.mp3"));
    WriteSettingsFile(QStringLiteral("[Pictures]\n"
                                     "Pics\\=1\n"
                                     "Pics\\b.gif=1\n"
                                     ".\\Tunes\\..\\Pics\\a.jpg=1\n"
                                     "Missing\\=1\n"
                                     "[Music]\n"
                                     "Tunes\\song.mp3=1\n"
                                     "Tunes\\=1\n"));
    const QString s = Folder();
    // The folder entry yields a.jpg and b.gif, then the two file entries repeat them. File entries
    // are added even when a folder already supplied the same file.
    const QStringList pictures = {s + QStringLiteral("Pics/a.jpg"),
                                  s + QStringLiteral("Pics/b.gif"),
                                  s + QStringLiteral("Pics/b.gif"),
                                  s + QStringLiteral("Pics/a.jpg"), s + QStringLiteral("Missing/")};
    const QStringList music = {s + QStringLiteral("Tunes/song.mp3"), s + QStringLiteral("Tunes/")};
    // The saver folder, a folder holding decoys, and the root. The lists must be the same in each.
    for (const QString& working :
         {Folder(), Dir.filePath(QStringLiteral("cwd")), QDir::rootPath()}) {
        const TWorkingFolder in(working);
        LoadSettings();
        EXPECT_EQ(Settings.PictureList, pictures) << "started in " << working.toStdString();
        EXPECT_EQ(Settings.MusicList, music) << "started in " << working.toStdString();
        EXPECT_TRUE(DroppedMediaEntries.isEmpty()) << "started in " << working.toStdString();
    }
}

TEST_F(MediaListsTest, ResolveMediaEntryRows) {
    struct Row {
        const char* name;
        // A "link>target" item makes a link named by the part before '>' pointing to the part
        // after it. Each row gets its own folder, so rows never see each other's files.
        std::vector<const char*> files; // in the row's saver folder; "link>target" makes a link
        const char* entry;              // "%1" stands for the row's saver folder
        const char* expected;           // the same; nullptr: turned down
    };
    // The rules these rows pin down: a place whose case matches exactly is preferred over another
    // case in the same place. A case-insensitive match counts only when it is unique, and two
    // candidates turn the entry down. A folder that does not exist stays as written with '/'
    // separators. A folder named without its separator is not a file.
    const Row rows[] = {
        {"beside the saver before the sample folder",
         {"b.jpg", "builder/sample/b.jpg"},
         "D:\\old\\b.jpg",
         "%1b.jpg"},
        {"sample folder", {"builder/sample/s.jpg"}, "D:\\old\\s.jpg", "%1builder/sample/s.jpg"},
        {"relative: its own place first",
         {"Pics/b.jpg", "b.jpg", "builder/sample/b.jpg"},
         "Pics\\b.jpg",
         "%1Pics/b.jpg"},
        {"relative: then its name beside the saver",
         {"b.jpg", "builder/sample/b.jpg"},
         "Pics\\b.jpg",
         "%1b.jpg"},
        {"relative: then the sample folder", {"builder/sample/b.jpg"}, "Pics\\b.jpg",
         "%1builder/sample/b.jpg"},
        {"relative: its own place in another case before the exact name beside the saver",
         {"pics/b.jpg", "b.jpg"},
         "Pics\\b.jpg",
         "%1pics/b.jpg"},
        {"beside the saver in another case before the exact name in the sample folder",
         {"B.JPG", "builder/sample/b.jpg"},
         "Pics\\b.jpg",
         "%1B.JPG"},
        {"case-distinct files: the exact name", {"a.jpg", "A.JPG"}, "A.JPG", "%1A.JPG"},
        {"case-distinct files: another case matches both", {"a.jpg", "A.JPG"}, "a.Jpg", nullptr},
        {"written in another case",
         {"pictures/beach.jpg"},
         "Pictures\\Beach.JPG",
         "%1pictures/beach.jpg"},
        {"only one case variant holds the file",
         {"pictures/beach.jpg", "PICTURES/other.jpg"},
         "Pictures\\Beach.JPG",
         "%1pictures/beach.jpg"},
        {"two case variants hold it",
         {"pictures/beach.jpg", "PICTURES/beach.jpg"},
         "Pictures\\Beach.JPG",
         nullptr},
        {"absolute, written in another case",
         {"pictures/beach.jpg"},
         "%1PICTURES/BEACH.JPG",
         "%1pictures/beach.jpg"},
        {"beside the saver in another case", {"beach.jpg"}, "D:\\old\\BEACH.JPG", "%1beach.jpg"},
        {"sample folder in another case",
         {"builder/sample/s.jpg"},
         "S.JPG",
         "%1builder/sample/s.jpg"},
        {"a folder in another case", {"pictures/beach.jpg"}, "PICTURES\\", "%1pictures/"},
        {"a folder that two case variants match",
         {"pictures/a.jpg", "Pictures/b.jpg"},
         "PICTURES\\",
         nullptr},
        {"a folder that is not there", {}, "Gone\\", "%1Gone/"},
        {"a Windows drive folder", {}, "C:\\Music\\", "C:/Music/"},
        {"dangling link", {"gone.jpg>nowhere.jpg"}, "gone.jpg", nullptr},
        {"link to a file", {"b.jpg", "l.jpg>b.jpg"}, "l.jpg", "%1l.jpg"},
        {"a folder is not a file", {"Pics/a.jpg"}, "pics", nullptr},
    };
    int n = 0;
    for (const Row& row : rows) {
        const QString folder = QStringLiteral("row%1/").arg(n++);
        MakeFolder(folder);
        for (const char* f : row.files) {
            const QStringList parts = QString::fromUtf8(f).split(u'>');
            if (parts.size() == 2)
                MakeLink(parts[1], folder + parts[0]);
            else
                WriteFile(folder + parts[0]);
        }
        // The registry's default value for the key names the row's own builder folder, so the
        // sample folder is builder/sample inside the row.
        WriteRegistry(QStringLiteral("[Software\\Quenbry\\Saver]\n@=%1\n")
                          .arg(Dir.filePath(folder + QStringLiteral("builder")))
                          .toUtf8());
        // The saver folder is taken from the executable's location, here the row's folder.
        UseExecutable(folder + QStringLiteral("Saver"));
        // Picks up the new registry contents, so BuilderFolder follows this row.
        LocateSettingsFile();
        const QString saver = Dir.filePath(folder);
        QString entry = QString::fromUtf8(row.entry).replace(QStringLiteral("%1"), saver);
        // ResolveMediaEntry rewrites entry in place and returns false when it turns the entry
        // down. In that case the rewritten text is not checked.
        const bool usable = ResolveMediaEntry(entry);
        EXPECT_EQ(usable, row.expected != nullptr) << row.name << ": " << entry.toStdString();
        if (row.expected && usable) {
            EXPECT_EQ(entry, QString::fromUtf8(row.expected).replace(QStringLiteral("%1"), saver))
                << row.name;
        }
    }
}

TEST_F(MediaListsTest, DuplicatesFromFoldersAreAddedOnce) {
    WriteFile(QStringLiteral("Pics/a.jpg"));
    WriteFile(QStringLiteral("Pics/b.gif"));
    WriteFile(QStringLiteral("pics/a.jpg")); // another folder whose name differs in case only
    MakeLink(QStringLiteral("Pics"), QStringLiteral("PICS"));
    const QString pics = Folder() + QStringLiteral("Pics/");
    const QString lower = Folder() + QStringLiteral("pics/");
    const QString nowhere = Folder() + QStringLiteral("Nowhere/");
    // The arguments are: the folder with '/', the same folder written with '\', a file inside it,
    // the PICS link, the lower-case folder, and a folder that does not exist.
    WriteSettingsFile(QStringLiteral("[Pictures]\n%1=1\n%2=1\n%1a.jpg=1\n%3=1\n%4=1\n%5=1\n")
                          .arg(pics, Backslashed(QStringLiteral("Pics\\")),
                               Folder() + QStringLiteral("PICS/"), lower, nowhere));
    LoadSettings();
    // The folder twice (once with '\'), then a file entry: that one comes again. PICS leads to
    // the same files in another letter case: nothing new. pics holds other files whose paths
    // differ in case only: they are added. A folder that is not there is appended as it stands.
    EXPECT_EQ(
        Settings.PictureList,
        QStringList({pics + QStringLiteral("a.jpg"), pics + QStringLiteral("b.gif"),
                     pics + QStringLiteral("a.jpg"), lower + QStringLiteral("a.jpg"), nowhere}));
}

TEST_F(MediaListsTest, EntriesAndWhyTheyAreDropped) {
    WriteFile(QStringLiteral("b.jpg"));
    WriteFile(QStringLiteral("x=y.jpg"));
    MakeFolder(QStringLiteral("Pics"));
    // The registry names the builder folder, so the sample folder is builder/sample.
    WriteRegistry(QStringLiteral("[Software\\Quenbry\\Saver]\n@=%1\n")
                      .arg(Dir.filePath(QStringLiteral("builder")))
                      .toUtf8());
    WriteFile(QStringLiteral("builder/sample/s.jpg"));
    // Entries in order: an absolute path that is not there, so its bare name is found beside the
    // saver; one found only in the sample folder; "**" read as '=' in a key name; a folder without
    // its separator; a missing name; a 0 value; an empty value; a bare "**"; a value that is not a
    // number; and a web address. In [Music], a key with no '=' at all is still taken.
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
    // The registry value gets a final '/'.
    EXPECT_EQ(BuilderFolder, Dir.filePath(QStringLiteral("builder/")));
    const QString beside = Folder() + QStringLiteral("b.jpg");
    EXPECT_EQ(Settings.PictureList,
              QStringList({beside, BuilderFolder + QStringLiteral("sample/s.jpg"),
                           Folder() + QStringLiteral("x=y.jpg"), beside, beside,
                           QStringLiteral("http://host/a\\b.jpg")}))
        << "a value that is empty or not a number counts as true; addresses stay as written";
    EXPECT_EQ(Settings.MusicList, QStringList({QStringLiteral("C:/Music/"), beside}))
        << "music folders are not expanded";
    // Each reason names the paths as they were looked at, relative names counted from the
    // saver folder.
    const QString sample = BuilderFolder + QStringLiteral("sample/");
    // The "**" entry is read as the name "=", which is looked for beside the saver and then in the
    // sample folder.
    EXPECT_EQ(Dropped(),
              QStringList({QStringLiteral("Pictures:") + Backslashed(QStringLiteral("Pics")) +
                               QStringLiteral(":folder written without its final separator: ") +
                               Folder() + QStringLiteral("Pics/"),
                           QStringLiteral("Pictures:gone.jpg:not found: ") + Folder() +
                               QStringLiteral("gone.jpg, ") + sample + QStringLiteral("gone.jpg"),
                           QStringLiteral("Pictures:b.jpg:value 0: ") + beside,
                           QStringLiteral("Pictures:**:not found: ") + Folder() +
                               QStringLiteral("=, ") + sample + u'='}));
}

TEST_F(MediaListsTest, FolderWithoutSeparatorFoundAsAFileBesideTheSaver) {
    MakeFolder(QStringLiteral("Pics"));
    MakeFolder(QStringLiteral("elsewhere"));
    WriteFile(QStringLiteral("elsewhere/Pics"));
    // The saver runs from elsewhere/, so "beside the saver" means that folder, while Pics exists
    // as a folder in the test folder.
    UseExecutable(QStringLiteral("elsewhere/Saver"));
    // Pics is written as an absolute path without its separator. It is therefore looked for as a
    // file: first at its own place, where only a folder exists, then as the name Pics beside the
    // saver, where a file exists.
    WriteFile(QStringLiteral("elsewhere/Saver.002"),
              QStringLiteral("[Pictures]\n%1=1\n[Web]\n%2\\=1\n")
                  .arg(Backslashed(QStringLiteral("Pics")), Backslashed(QStringLiteral("urls")))
                  .toUtf8());
    WriteFile(QStringLiteral("urls/a.url"), "[InternetShortcut]\r\nURL=http://a.example/\r\n");
    // A shortcut with an empty URL, and one whose URL lies outside [InternetShortcut], both add
    // nothing and are not reported. Only the name that is not valid UTF-8 is reported.
    WriteFile(QStringLiteral("urls/b.URL"), "[InternetShortcut]\r\nURL=\r\n");
    WriteFile(QStringLiteral("urls/c.url"), "[Other]\r\nURL=http://c.example/\r\n");
    WriteRawNamedFile(QStringLiteral("urls"), "\xFC"
                                              "ber.url");
    LoadSettings();
    EXPECT_EQ(Settings.PictureList, QStringList(Folder() + QStringLiteral("elsewhere/Pics")));
    EXPECT_EQ(Settings.WebList, QStringList(QStringLiteral("http://a.example/")));
    EXPECT_EQ(Dropped(), QStringList(QStringLiteral("Web:") + Backslashed(QStringLiteral("urls")) +
                                     QStringLiteral("\\:name not valid UTF-8, left out: ") +
                                     Folder() + QStringLiteral("urls/\\xFCber.url")));
}

TEST_F(MediaListsTest, BuilderFolderSearch) {
    // The fallback depends on which of two install folders exists on this machine, so the expected
    // value is worked out the same way.
    const QString fallback = FolderExists(QStringLiteral("/opt/Pellax/Screensaver Pro"))
                                 ? QStringLiteral("/opt/Pellax/Screensaver Pro/")
                                 : QStringLiteral("/opt/Pellax/Screensaver/");
    struct Case {
        const char* registry;
        QString expected;
    };
    // The first key's default value wins over the second key's. The second key alone is used with
    // '\' turned into '/'. An empty value in the first key leads to the fallback rather than to
    // the second key. A value other than the default one is ignored, and key names match in any
    // letter case.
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
    // Only the last path part counts, with either separator, and everything from its first dot is
    // cut: "My.scr.scr" gives "My", a dotted folder name is ignored, and ".hidden" gives an empty
    // name.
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
    // Matching ignores letter case, including Ä against ä. '*' may match nothing, '?' matches
    // exactly one character, and '[' is an ordinary character. The last row sets many stars
    // against a long name that fails only at its final character.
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

TEST_F(MediaListsTest, ListFilesTakesHiddenFilesAndNoFolders) {
    for (const char* f : {"d/a.txt", "d/.hidden.TXT", "d/noext", "d/b.tar.txt"})
        WriteFile(QString::fromLatin1(f));
    MakeFolder(QStringLiteral("d/folder.txt"));
    QStringList names;
    // The mask ignores case, so .hidden.TXT is taken. Hidden files are listed, and the folder
    // folder.txt is not. With true, names keep their extension.
    ListFiles(Folder() + QStringLiteral("d"), QStringLiteral("*.txt"), names, true);
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral(".hidden.TXT"), QStringLiteral("a.txt"),
                                  QStringLiteral("b.tar.txt")}));
    // A folder written with a trailing '\' is accepted. With false, only the last extension is
    // cut, so b.tar.txt gives b.tar, unlike NameWithoutExt. The list holds four names, not seven,
    // so each call replaces what names held.
    ListFiles(Folder() + QStringLiteral("d\\"), QStringLiteral("*"), names, false);
    names.sort();
    EXPECT_EQ(names, QStringList({QStringLiteral(".hidden"), QStringLiteral("a"),
                                  QStringLiteral("b.tar"), QStringLiteral("noext")}));
    // A missing folder leaves the list empty rather than keeping the earlier names.
    ListFiles(Folder() + QStringLiteral("missing"), QStringLiteral("*"), names, true);
    EXPECT_TRUE(names.isEmpty());
}

TEST_F(MediaListsTest, KeysTheKeyNameBlockCannotHoldAreReported) {
    // Addresses need no files. The block holds 16,383 bytes of names and their zero bytes.
    const auto address = [](char tag, int bytes) {
        return QStringLiteral("http://") + QString(bytes - 7, QChar::fromLatin1(tag));
    };
    struct Row {
        const char* name;
        QStringList keys;
        QStringList expectedList;
        QStringList expectedCutOff;
        QStringList expectedDropped;
    };
    const QString a = address('a', 8191), b = address('b', 8191), c = address('c', 16382);
    const QString cutB = b.left(8190); // 8,192 bytes used, 8,191 left: 8,190 and a zero byte
    // For "all fit", 8191+1 plus 8190+1 makes 16,383 bytes, which fits. For the fourth row, the
    // cut leaves "missing" plus 8,183 x's, which is 8,190 bytes plus the zero byte, and that
    // shorter name is then not found.
    const Row rows[] = {
        {"all fit", {a, address('d', 8190)}, {a, address('d', 8190)}, {}, {}},
        {"the last is cut short",
         {a, b, QStringLiteral("http://e")},
         {a, cutB},
         {b, QStringLiteral("http://e")},
         {}},
        {"nothing is left for the second", {c, a}, {c}, {a}, {}},
        {"a cut-short name that is dropped",
         {a, QStringLiteral("missing") + QString(8190, u'x')},
         {a},
         {QStringLiteral("missing") + QString(8190, u'x')},
         {QStringLiteral("Pictures:missing") + QString(8190, u'x') +
          QStringLiteral(":read cut short as \"missing") + QString(8183, u'x') +
          QStringLiteral("\" by the 16384-byte key-name block; as that: not found: ") + Folder() +
          QStringLiteral("missing") + QString(8183, u'x') + QStringLiteral(", ") +
          QStringLiteral("%1sample/missing") + QString(8183, u'x')}},
    };
    for (const Row& row : rows) {
        QString text = QStringLiteral("[Pictures]\n");
        for (const QString& key : row.keys) text += key + QStringLiteral("=1\n");
        WriteSettingsFile(text);
        LoadSettings();
        EXPECT_EQ(Settings.PictureList, row.expectedList) << row.name;
        // The sample folder is only known after LoadSettings, so "%1" is replaced here.
        QStringList dropped = row.expectedDropped;
        for (QString& d : dropped) d.replace(QStringLiteral("%1"), BuilderFolder);
        EXPECT_EQ(Dropped(), dropped) << row.name;
        if (row.expectedCutOff.isEmpty()) {
            EXPECT_TRUE(CutOffMediaEntries.isEmpty()) << row.name;
        } else {
            // All cut keys of a section are reported together in one record, each under its full,
            // uncut name, including keys that got no room at all.
            ASSERT_EQ(CutOffMediaEntries.size(), 1) << row.name;
            EXPECT_EQ(CutOffMediaEntries[0].Section, QStringLiteral("Pictures"));
            EXPECT_EQ(CutOffMediaEntries[0].Entries, row.expectedCutOff) << row.name;
        }
    }
}
