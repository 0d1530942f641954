/*
 * Runs the built imagesaver-tool render command as a child process on PNGs written into a fresh
 * temporary folder, then checks the frame it writes and its exit codes. Each test gets new
 * pictures from SetUp, and the fixture skips itself when the executable is missing from the build
 * folder.
 */
#include "support/TestSupport.h"

#include "TransitionTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    // Holds whatever the tool wrote to standard error, printed when an assertion fails.
    QString errors;
};

ToolRun RunTool(const QStringList& args) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY"); // the tool needs no display
    // The offscreen platform lets Qt's image classes work in the child process without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    process.setProcessEnvironment(env);
    process.start(BuildDir() + "/imagesaver-tool", QStringList{"render"} + args);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

class RenderToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QFileInfo::exists(BuildDir() + "/imagesaver-tool"))
            GTEST_SKIP() << "imagesaver-tool is not built";
        // The tags 1, 2 and 3 go in the blue channel, so the test can tell which input a frame
        // shows. The narrow picture is 30 wide against 64 to trigger the size check.
        ASSERT_TRUE(CoordinatePicture(64, 48, 1).save(dir.filePath("a.png")));
        ASSERT_TRUE(CoordinatePicture(64, 48, 2).save(dir.filePath("b.png")));
        ASSERT_TRUE(CoordinatePicture(30, 48, 3).save(dir.filePath("narrow.png")));
    }
    QString Path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// At progress 50, effect 200 must produce a frame equal to the old picture, a.png. Effect 0 must
// produce the new picture, b.png, at both 0 and 50. Each frame is converted to RGB32 before it is
// compared.
TEST_F(RenderToolTest, WritesTheFrameAtTheGivenProgress) {
    struct Case {
        int effect, progress, tag; // the tag of the picture the frame shows
    };
    const Case cases[] = {{200, 50, 1}, {0, 0, 2}, {0, 50, 2}};
    for (const Case& c : cases) {
        const ToolRun run = RunTool({"--old", Path("a.png"), "--new", Path("b.png"), "--effect",
                                     QString::number(c.effect), "--progress",
                                     QString::number(c.progress), "--out", Path("f.png")});
        ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
        const QImage frame = QImage(Path("f.png")).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(frame, CoordinatePicture(64, 48, c.tag)) << "effect " << c.effect;
    }
}

// Differing sizes and a missing input both exit with 1, and the size failure leaves no output file
// behind. A progress of 101 exits with 2.
TEST_F(RenderToolTest, RefusesPicturesOfDifferentSizesAndBadOptions) {
    ToolRun run = RunTool({"--old", Path("a.png"), "--new", Path("narrow.png"), "--effect", "3",
                           "--progress", "50", "--out", Path("f.png")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errors.contains("differ in size")) << run.errors.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("f.png")));

    run = RunTool({"--old", Path("a.png"), "--new", Path("b.png"), "--effect", "3", "--progress",
                   "101", "--out", Path("f.png")});
    EXPECT_EQ(run.exitCode, 2);
    run = RunTool({"--old", Path("missing.png"), "--new", Path("b.png"), "--effect", "3",
                   "--progress", "10", "--out", Path("f.png")});
    EXPECT_EQ(run.exitCode, 1);
}

} // namespace
