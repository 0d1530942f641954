/*
 * Runs imagesaver-tool render as a separate process on pictures made in a temporary folder, then
 * checks its exit status and the frame it writes. SetUp writes a.png and b.png at 64×48 with tags
 * 1 and 2, and narrow.png at 30×48 with tag 3. Each test points --old, --new and --out at those
 * paths.
 */
#include "support/TestSupport.h"

#include "transition/TransitionTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every call here goes through this helper, so only the argument list changes; the exit status,
// stdout and stderr come back in one TToolRun.
TToolRun RunTool(const QStringList& args) {
    return RunImagesaverTool(QStringLiteral("render"), args);
}

class RenderToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(CoordinatePicture(64, 48, 1).save(dir.filePath("a.png")));
        ASSERT_TRUE(CoordinatePicture(64, 48, 2).save(dir.filePath("b.png")));
        ASSERT_TRUE(CoordinatePicture(30, 48, 3).save(dir.filePath("narrow.png")));
    }
    QString Path(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

TEST_F(RenderToolTest, WritesTheFrameAtTheGivenProgress) {
    struct Case {
        int effect, progress, tag; // the tag of the picture the frame shows
    };
    // Effect 200 at progress 50 must still show the old picture (tag 1). Effect 0 must show the
    // new one (tag 2), already at progress 0.
    const Case cases[] = {{200, 50, 1}, {0, 0, 2}, {0, 50, 2}};
    for (const Case& c : cases) {
        const TToolRun run = RunTool({"--old", Path("a.png"), "--new", Path("b.png"), "--effect",
                                     QString::number(c.effect), "--progress",
                                     QString::number(c.progress), "--out", Path("f.png")});
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
        const QImage frame = QImage(Path("f.png")).convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(frame, CoordinatePicture(64, 48, c.tag)) << "effect " << c.effect;
    }
}

TEST_F(RenderToolTest, RefusesPicturesOfDifferentSizesAndBadOptions) {
    TToolRun run = RunTool({"--old", Path("a.png"), "--new", Path("narrow.png"), "--effect", "3",
                           "--progress", "50", "--out", Path("f.png")});
    // Pictures of mismatched size exit with 1 and leave no frame file. A progress of 101 is out of
    // range and exits with 2. A missing input exits with 1.
    EXPECT_EQ(run.Status, 1);
    EXPECT_TRUE(run.Err.contains("differ in size")) << run.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("f.png")));

    run = RunTool({"--old", Path("a.png"), "--new", Path("b.png"), "--effect", "3", "--progress",
                   "101", "--out", Path("f.png")});
    EXPECT_EQ(run.Status, 2);
    run = RunTool({"--old", Path("missing.png"), "--new", Path("b.png"), "--effect", "3",
                   "--progress", "10", "--out", Path("f.png")});
    EXPECT_EQ(run.Status, 1);
}

} // namespace
