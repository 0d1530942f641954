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

void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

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
        QDir(Dir.path()).mkpath(QStringLiteral("config"));
        Saver = SaverAt(QDir(Dir.path()).canonicalPath(), QStringLiteral("Demo"));
    }
    QString Config() const { return Dir.filePath(QStringLiteral("config")); }
    QString Choose(const QStringList& listed = {}) const {
        return ChooseProgramName(Saver, listed, Config());
    }
    void Link(const QString& name, const QString& target) {
        ASSERT_EQ(symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(Saver.Folder + u'/' + name).constData()),
                  0);
    }
    QTemporaryDir Dir;
    TSaverLocation Saver;
};

TEST_F(ProgramNameTest, NameIsTheFirstThatNothingElseUses) {
    EXPECT_EQ(Choose(), QStringLiteral("imagesaver-demo"));
    // Listed by another folder, in any letter case.
    EXPECT_EQ(Choose({QStringLiteral("/elsewhere/Imagesaver-Demo")}),
              QStringLiteral("imagesaver-demo-2"));
    // Another hack's description.
    WriteBytes(Config() + QStringLiteral("/imagesaver-demo.xml"), "<screensaver/>\n");
    EXPECT_EQ(Choose(), QStringLiteral("imagesaver-demo-2"));
    // A description this installer wrote, for a program no longer listed, may be taken over.
    WriteBytes(Config() + QStringLiteral("/imagesaver-demo.xml"),
               "<!-- written by imagesaver-tool install-xscreensaver -->\n");
    EXPECT_EQ(Choose(), QStringLiteral("imagesaver-demo"));
    // A file of the folder, and a link to another saver's executable.
    WriteBytes(Saver.Folder + QStringLiteral("/imagesaver-demo"), "mine");
    Link(QStringLiteral("imagesaver-demo-2"), QStringLiteral("Other"));
    EXPECT_EQ(Choose(), QStringLiteral("imagesaver-demo-3"));
}

TEST_F(ProgramNameTest, TheSaversOwnLinkKeepsItsName) {
    Link(QStringLiteral("imagesaver-demo-2"), QStringLiteral("Demo"));
    const QStringList listed{Saver.Folder + QStringLiteral("/imagesaver-demo-2")};
    EXPECT_EQ(Choose(listed), QStringLiteral("imagesaver-demo-2"));
    // Listed under its name in this folder although the link is gone.
    QFile::remove(Saver.Folder + QStringLiteral("/imagesaver-demo-2"));
    WriteBytes(Config() + QStringLiteral("/imagesaver-demo.xml"), "<screensaver/>\n");
    EXPECT_EQ(Choose(listed), QStringLiteral("imagesaver-demo-2"));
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
    EXPECT_EQ(ListedPrograms(file),
              (QStringList{"maze", "superquadrics", "/opt/hacks/thing", "/home/a b/it's"}));
    EXPECT_EQ(ListedPrograms("timeout: 0:10:00\n"), QStringList());
    EXPECT_EQ(ListedPrograms(AddProgram({}, ProgramCommand("/home/a b/it's"), "/home/a b/it's")),
              QStringList{"/home/a b/it's"});
}

} // namespace
