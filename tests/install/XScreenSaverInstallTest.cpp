// The XScreenSaver installer's rules that need no daemon: program names, descriptions and the
// programs list as it is read.
#include "install/XScreenSaverInstall.h"
#include "install/XScreenSaverPrograms.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

// Lets gtest print QString values in quotes in failure messages. It is declared outside the
// anonymous namespace, next to QString's own namespace, where gtest's lookup finds it.
void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Names are lower-cased and prefixed with "imagesaver-". Each run of other characters becomes one
// dash, and dashes at either end are dropped. Non-ASCII letters such as é stay. A name with
// nothing left ("&&&") falls back to "saver".
TEST(XScreenSaverInstall, ProgramNamesArePlainLowerCaseWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"Galaxy", "imagesaver-galaxy"},
        {"Show v1.2", "imagesaver-show-v1-2"},
        {"Tom & Jerry <1>", "imagesaver-tom-jerry-1"},
        {"--Holiday--", "imagesaver-holiday"},
        {"Café Nuit", "imagesaver-café-nuit"},
        {"&&&", "imagesaver-saver"},
    };
    for (const auto& [name, program] : cases)
        EXPECT_EQ(ProgramBaseName(QString::fromUtf8(name)), QString::fromUtf8(program)) << name;
}

// Lines are joined with single spaces and runs of blanks shrink to one. Blank lines before the
// text are skipped, and a line holding only whitespace counts as blank. CRLF ends lines too, and
// text that is empty or all blank gives an empty paragraph.
TEST(XScreenSaverInstall, FirstParagraphEndsAtTheFirstBlankLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"One line.", "One line."},
        {"First\r\nline\r\n\r\nSecond", "First line"},
        {"\n\n  Starts late\n\tand   goes on\n  \nthen more", "Starts late and goes on"},
        {"", ""},
        {" \n \n", ""},
    };
    for (const auto& [text, paragraph] : cases)
        EXPECT_EQ(FirstParagraph(QString::fromUtf8(text)), QString::fromUtf8(paragraph)) << text;
}

class ProgramNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // The canonical root has no symbolic link in its own path, so the paths built from it are
        // the resolved paths.
        const QString root = QDir(Dir.path()).canonicalPath();
        for (const char* folder : {"config", "links", "saver"}) QDir(root).mkpath(folder);
        Saver = SaverAt(root + QStringLiteral("/saver"), QStringLiteral("Demo"));
        Paths.ConfigDir = root + QStringLiteral("/config");
        Paths.LinkFolder = root + QStringLiteral("/links");
    }
    QString Choose(const QStringList& listed = {}) const {
        return ChooseProgramName(Saver, listed, Paths);
    }
    QString LinkPath(const QString& name) const { return Paths.LinkFolder + u'/' + name; }
    // The target need not exist, which lets a test leave a link that points nowhere. An ASSERT
    // failure returns from this helper only.
    void Link(const QString& name, const QString& target) {
        ASSERT_EQ(symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(LinkPath(name)).constData()),
                  0);
    }
    QTemporaryDir Dir;
    TSaverLocation Saver;
    TXScreenSaverPaths Paths;
};

TEST_F(ProgramNameTest, NameIsTheFirstThatNothingElseUses) {
    // With nothing in the way, the plain base name is chosen.
    EXPECT_EQ(Choose(), QStringLiteral("imagesaver-demo"));
    // Listed by another folder, in any letter case.
    EXPECT_EQ(Choose({QStringLiteral("/elsewhere/Imagesaver-Demo")}),
              QStringLiteral("imagesaver-demo-2"));
    // Another hack's description.
    WriteBytes(Paths.ConfigDir + QStringLiteral("/imagesaver-demo.xml"), "<screensaver/>\n");
    EXPECT_EQ(Choose(), QStringLiteral("imagesaver-demo-2"));
    // A description this installer wrote, for a program no longer listed, may be taken over.
    WriteBytes(Paths.ConfigDir + QStringLiteral("/imagesaver-demo.xml"),
               "<!-- written by imagesaver-tool install-xscreensaver -->\n");
    EXPECT_EQ(Choose(), QStringLiteral("imagesaver-demo"));
    // A file of the link folder, and a link to another saver's executable.
    WriteBytes(LinkPath(QStringLiteral("imagesaver-demo")), "mine");
    WriteBytes(Saver.Folder + QStringLiteral("/Other"), "another saver");
    Link(QStringLiteral("imagesaver-demo-2"), Saver.Folder + QStringLiteral("/Other"));
    // The description is by now this installer's own, so only the link folder blocks names: a
    // plain file takes "imagesaver-demo" and a link to another executable takes "-2", and the
    // suffix goes on to 3.
    EXPECT_EQ(Choose(), QStringLiteral("imagesaver-demo-3"));
}

TEST_F(ProgramNameTest, TheSaversOwnLinkKeepsItsName) {
    Link(QStringLiteral("imagesaver-demo-2"), Saver.Executable);
    const QStringList listed{LinkPath(QStringLiteral("imagesaver-demo-2"))};
    // A link to the saver's own executable keeps its name "-2", although "imagesaver-demo" is
    // free.
    EXPECT_EQ(Choose(listed), QStringLiteral("imagesaver-demo-2"));
    // Listed under its name in the link folder although the link is gone.
    QFile::remove(LinkPath(QStringLiteral("imagesaver-demo-2")));
    WriteBytes(Paths.ConfigDir + QStringLiteral("/imagesaver-demo.xml"), "<screensaver/>\n");
    EXPECT_EQ(Choose(listed), QStringLiteral("imagesaver-demo-2"));
}

// A saver folder that moved leaves its link behind, pointing nowhere: the saver installed from
// its new place takes it over, entry and all.
TEST_F(ProgramNameTest, ALinkLeftBehindIsTakenOver) {
    WriteBytes(Saver.Folder + QStringLiteral("/Other"), "another saver");
    Link(QStringLiteral("imagesaver-demo"), Saver.Folder + QStringLiteral("/Other"));
    Link(QStringLiteral("imagesaver-demo-2"), QStringLiteral("/gone/Demo"));
    // The link to another saver still blocks "imagesaver-demo", while the link whose target is
    // gone gives up "-2".
    EXPECT_EQ(Choose(), QStringLiteral("imagesaver-demo-2"));
}

TEST(XScreenSaverPrograms, LabelledEntriesNameTheSaverAndRunTheProgram) {
    // The label is quoted and followed by two spaces; double quotes become single quotes, a
    // backslash becomes a slash, and a line break becomes a space. An empty label leaves just the
    // path and "-root".
    const std::pair<const char*, const char*> cases[] = {
        {"My Garden", "\"My Garden\"  /l/imagesaver-garden -root"},
        {"Say \"hi\" \\ bye", "\"Say 'hi' / bye\"  /l/imagesaver-garden -root"},
        {"Two\nlines", "\"Two lines\"  /l/imagesaver-garden -root"},
        {"", "/l/imagesaver-garden -root"},
    };
    for (const auto& [label, command] : cases) {
        const QByteArray made =
            ProgramCommand(QStringLiteral("/l/imagesaver-garden"), QString::fromUtf8(label));
        EXPECT_EQ(made, QByteArray(command)) << label;
        // Added to an empty file, each command must read back as its path alone, so no label can
        // spoil the parsing.
        EXPECT_EQ(ListedPrograms(AddProgram({}, made, QStringLiteral("/l/imagesaver-garden"))),
                  QStringList{QStringLiteral("/l/imagesaver-garden")})
            << label;
    }
}

TEST(XScreenSaverPrograms, ReplacedEntryKeepsItsPlaceDashAndVisual) {
    const QByteArray file = "programs:\t\\\n"
                            "\t\tmaze -root\t\\n\\\n"
                            "-  GL:\t\"Old\"  /l/imagesaver-a -root\t\\n\\\n"
                            "\t\tqix -root\t\\n\\\n"
                            "\t/l/imagesaver-b -root\n"
                            "mode: one\n";
    // The replaced entry keeps its line, its leading dash and its "GL:" visual. The whitespace
    // before its "\n" is laid out anew, as the expected text shows.
    const QByteArray a = ReplaceProgram(file, "/l/imagesaver-a", "\"New\"  /l/imagesaver-a -root");
    EXPECT_EQ(a, QByteArray(file).replace("-  GL:\t\"Old\"  /l/imagesaver-a -root\t\\n\\\n",
                                          "-  GL:\t\"New\"  /l/imagesaver-a -root\t\t\t    "
                                          "\\n\\\n"));
    const QByteArray b = ReplaceProgram(file, "/l/imagesaver-b", "\"B\"  /l/imagesaver-b -root");
    EXPECT_EQ(b, QByteArray(file).replace("\t/l/imagesaver-b -root\n",
                                          "\t\"B\"  /l/imagesaver-b -root\n"));
    // An absent program leaves the file unchanged, and replacing an entry with the command it
    // already holds changes nothing.
    EXPECT_EQ(ReplaceProgram(file, "/l/imagesaver-c", "x -root"), file);
    EXPECT_EQ(ReplaceProgram(a, "/l/imagesaver-a", "\"New\"  /l/imagesaver-a -root"), a);
}

// Removing takes away the lines that hold the saver's entry alone and nothing else: a line it
// shares with another hack (the "programs:" line too) stays as it is.
TEST(XScreenSaverPrograms, RemovedEntryTakesOnlyItsOwnLine) {
    struct Case {
        const char* name;
        QByteArray before;
        QByteArray after; // empty: unchanged
    };
    const Case cases[] = {
        {"its own line between two hacks",
         "programs:\t\\\n\tmaze -root \\n\\\n\t/l/imagesaver-a -root \\n\\\n\tqix -root "
         "\\n\\\n\n",
         "programs:\t\\\n\tmaze -root \\n\\\n\tqix -root \\n\\\n\n"},
        {"disabled and labelled on its own line",
         "programs:\t\\\n-  GL: \"A\" /l/imagesaver-a -root \\n\\\n\tmaze -root \\n\\\n\n",
         "programs:\t\\\n\tmaze -root \\n\\\n\n"},
        {"the value's last line",
         "programs:\t\\\n\tmaze -root \\n\\\n\t/l/imagesaver-a -root\nmode: one\n",
         "programs:\t\\\n\tmaze -root \\n\nmode: one\n"},
        {"a line shared with a hack after it",
         "programs:\t\\\n\t/l/imagesaver-a -root \\n maze -root \\n\\\n\tqix -root \\n\\\n\n",
         {}},
        {"a line shared with a hack before it",
         "programs:\t\\\n\tmaze -root \\n /l/imagesaver-a -root \\n\\\n\n", {}},
        {"the programs line, shared with a hack",
         "programs: /l/imagesaver-a -root \\n maze -root\nmode: one\n", {}},
        {"alone on the programs line, hacks on the lines after it",
         "programs: /l/imagesaver-a -root \\n\\\n\tmaze -root \\n\\\n\n", {}},
        {"another program whose path starts alike",
         "programs:\t\\\n\t/l/imagesaver-ab -root \\n\\\n\n", {}},
    };
    for (const Case& c : cases) {
        // An empty "after" stands for an unchanged file.
        const QByteArray expected = c.after.isEmpty() ? c.before : c.after;
        EXPECT_EQ(RemoveProgram(c.before, QStringLiteral("/l/imagesaver-a")).toStdString(),
                  expected.toStdString())
            << c.name;
    }
}

TEST(XScreenSaverPrograms, ListedProgramsAreTheCommandsFirstWords) {
    const QByteArray file = "mode: one\n"
                            "programs:\t\\\n"
                            "\t\tmaze -root\t\\n\\\n"
                            "-  GL:\t\tsuperquadrics -root\t\\n\\\n"
                            "  \"My Label\"\t/opt/hacks/thing --speed 3\t\\n\\\n"
                            "\t'/home/a b/it'\"'\"'s' -root \\n\\\n"
                            "\n"
                            "textProgram: fortune\n";
    // Only the programs value is read: its dash, visual and quoted label are skipped, and shell
    // quoting of the path is undone, so '/home/a b/it'"'"'s' reads as /home/a b/it's. A file with
    // no programs key gives an empty list.
    EXPECT_EQ(ListedPrograms(file),
              (QStringList{"maze", "superquadrics", "/opt/hacks/thing", "/home/a b/it's"}));
    EXPECT_EQ(ListedPrograms("timeout: 0:10:00\n"), QStringList());
    // A path holding a space and an apostrophe reads back unchanged after ProgramCommand and
    // AddProgram.
    EXPECT_EQ(ListedPrograms(AddProgram({}, ProgramCommand("/home/a b/it's"), "/home/a b/it's")),
              QStringList{"/home/a b/it's"});
}

} // namespace
