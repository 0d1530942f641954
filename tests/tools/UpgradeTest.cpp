// Savers and program upgrades: a saver made by the tool links to the program the tool came
// with, so a newer program put in its place (as a package upgrade does) reaches it at once; a
// portable saver holds a copy, which `imagesaver-tool update` brings up to date. Two builds of
// different versions stand for the old and the new package.
#include "tools/ToolTestSupport.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The program folder of an installation of the tool: the tool, the saver program and the MP3
// library side by side, as the build folder holds them.
class UpgradeTest : public ToolTest {
protected:
    void SetUp() override {
        ToolTest::SetUp();
        ASSERT_TRUE(programs_.isValid());
        for (const char* file : {"imagesaver-tool", "imagesaver", "libmpegdll.so"})
            ASSERT_TRUE(QFile::copy(BuildDir() + "/" + file, Installed(file))) << file;
        ASSERT_TRUE(QFile::copy(TestDataDir() + "/tiny.gif", savers_.filePath("tiny.gif")));
    }

    QString Installed(const QString& file) const { return programs_.filePath(file); }

    // Runs the installed tool.
    TToolRun Tool(const QStringList& args) const {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home_.path());
        tool.setProcessEnvironment(env);
        tool.start(Installed("imagesaver-tool"), args);
        TToolRun run;
        if (!tool.waitForFinished(60000)) return run;
        run.Out = QString::fromUtf8(tool.readAllStandardOutput());
        run.Err = QString::fromUtf8(tool.readAllStandardError());
        run.Status = tool.exitCode();
        return run;
    }

    // What `SAVER --version` prints, trimmed.
    static QString VersionOf(const QString& saver) {
        QProcess p;
        p.start(saver, {"--version"});
        if (!p.waitForFinished(20000)) return "(no answer)";
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // Puts the newer build where the installed program was: a new file renamed over the old
    // one, as dpkg does, so that hard links and open files keep the old one.
    void Upgrade() {
        const QString next = Installed("imagesaver.new");
        ASSERT_TRUE(QFile::copy(QStringLiteral(IMAGESAVER_NEXT_PROGRAM), next));
        ASSERT_EQ(std::rename(QFile::encodeName(next).constData(),
                              QFile::encodeName(Installed("imagesaver")).constData()),
                  0);
    }

    QString MakeSaver(const QString& name, const QStringList& options) {
        const QString folder = savers_.filePath(name);
        const TToolRun run =
            Tool(QStringList{"new", folder, "--pictures", savers_.filePath("tiny.gif")} + options);
        EXPECT_EQ(run.Status, 0) << qPrintable(run.Out + run.Err);
        return folder + "/" + name;
    }

    QTemporaryDir programs_;
};

const QString kOld = "imagesaver " IMAGESAVER_VERSION;
const QString kNew = "imagesaver " IMAGESAVER_NEXT_VERSION;

} // namespace

TEST_F(UpgradeTest, LinkedSaverFollowsTheUpgradeAndAPortableOneIsUpdated) {
    ASSERT_NE(kOld, kNew) << "the two builds must differ in version";
    const QString linked = MakeSaver("Linked", {});
    const QString portable = MakeSaver("Portable", {"--portable"});
    EXPECT_EQ(QFileInfo(linked).symLinkTarget(), Installed("imagesaver"));
    EXPECT_EQ(QFileInfo(QFileInfo(linked).path() + "/libmpegdll.so").symLinkTarget(),
              Installed("libmpegdll.so"));
    EXPECT_FALSE(QFileInfo(portable).isSymLink());
    EXPECT_FALSE(QFileInfo(QFileInfo(portable).path() + "/libmpegdll.so").isSymLink());
    EXPECT_EQ(VersionOf(linked), kOld);
    EXPECT_EQ(VersionOf(portable), kOld);

    Upgrade();
    EXPECT_EQ(VersionOf(Installed("imagesaver")), kNew);
    EXPECT_EQ(VersionOf(linked), kNew) << "a linked saver runs the installed program";
    EXPECT_EQ(VersionOf(portable), kOld) << "a portable saver keeps its own copy";

    const QString folders[] = {QFileInfo(linked).path(), QFileInfo(portable).path()};
    const TToolRun update = Tool({"update", folders[0], folders[1]});
    EXPECT_EQ(update.Status, 0) << qPrintable(update.Out + update.Err);
    EXPECT_EQ(VersionOf(portable), kNew);
    EXPECT_EQ(ReadBytes(portable), ReadBytes(Installed("imagesaver")));
    EXPECT_FALSE(QFileInfo(portable).isSymLink()) << "still portable";
    EXPECT_TRUE(QFileInfo(portable).isExecutable());
    EXPECT_TRUE(QFileInfo(linked).isSymLink()) << "a linked saver is left as it is";
    EXPECT_TRUE(update.Out.contains("updated " + portable)) << qPrintable(update.Out);

    // Nothing more to do the second time.
    const TToolRun again = Tool({"update", folders[1]});
    EXPECT_EQ(again.Status, 0) << qPrintable(again.Err);
    EXPECT_FALSE(again.Out.contains("updated")) << qPrintable(again.Out);
}

TEST_F(UpgradeTest, UpdateOfWhatIsNoSaverFolderFails) {
    const TToolRun none = Tool({"update", savers_.filePath("no such folder")});
    EXPECT_EQ(none.Status, 1);
    const TToolRun usage = Tool({"update"});
    EXPECT_EQ(usage.Status, 2);
}
