/*
 * Runs the tool's gallery command into a temporary folder and checks its output: one PNG strip per
 * effect, 1 to 127, each of six frames with a caption row above, plus an index.html with a heading
 * and image per effect. A second test checks that bad arguments give exit status 2 with a message
 * and write no index.
 */
#include "support/TestSupport.h"

#include "transition/EffectTable.h"
#include "transition/EffectWords.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TToolRun RunGallery(const QStringList& args) {
    return RunImagesaverTool(QStringLiteral("gallery"), args);
}

class GalleryToolTest : public ::testing::Test {
protected:
    void SetUp() override {
    }
    QTemporaryDir dir;
};

// Frame i (P = 20·i) of a strip of w x h frames, 6 pixels apart below an 18-pixel caption row.
QImage FrameOf(const QImage& strip, int i, int w, int h) {
    // Frames sit 70 pixels apart for w = 64 (64 plus the 6-pixel gap) below the 18-pixel caption
    // row, so frame 5 starts at x = 350.
    return strip.copy(i * (w + 6), 18, w, h);
}

TEST_F(GalleryToolTest, WritesAStripPerEffectAndAnIndex) {
    const QString out = dir.filePath("gallery");
    const TToolRun run = RunGallery({"--out", out, "--size", "64x40"});
    ASSERT_EQ(run.Status, 0) << run.Err.toStdString();

    QFile index(out + "/index.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(index.readAll());
    // Effect 5's strip gives the reference pictures: frame 0 is the old picture and frame 5 the
    // new one.
    const QImage firstOfWipe(out + "/effect-005.png");
    ASSERT_FALSE(firstOfWipe.isNull());
    const QImage oldPicture = FrameOf(firstOfWipe, 0, 64, 40);
    const QImage newPicture = FrameOf(firstOfWipe, 5, 64, 40);
    EXPECT_NE(oldPicture, newPicture) << "two clearly different pictures";

    for (int style = 1; style <= 127; ++style) {
        const QString name = QStringLiteral("effect-%1.png").arg(style, 3, 10, QLatin1Char('0'));
        const QImage strip(out + "/" + name);
        ASSERT_FALSE(strip.isNull()) << name.toStdString();
        // Six frames and five gaps: 6·64 + 5·6 = 414 wide, 18 + 40 = 58 high.
        ASSERT_EQ(strip.size(), QSize(6 * 64 + 5 * 6, 18 + 40)) << name.toStdString();
        // Every effect must end on exactly the same new picture, and frame 2 must still differ
        // from it.
        EXPECT_EQ(FrameOf(strip, 5, 64, 40), newPicture) << "P = 100 of effect " << style;
        EXPECT_NE(FrameOf(strip, 2, 64, 40), FrameOf(strip, 5, 64, 40))
            << "P = 40 of effect " << style << " is still on its way";
        const QString entry = QStringLiteral("<h2>%1 &mdash; %2</h2><img src=\"%3\"")
                                  .arg(style)
                                  .arg(EffectName(style), name);
        EXPECT_TRUE(html.contains(entry)) << entry.toStdString();
    }
}

TEST_F(GalleryToolTest, RefusesBadArguments) {
    struct Case {
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {{"--size", "64x40"}, "--out DIR is required"},
        {{"--out", dir.path(), "--size", "10x10"}, "between 16x16 and 2048x2048"},
        {{"--out", dir.path(), "--size", "wide"}, "--size must be WxH"},
        {{"--out"}, "--out needs a value"},
        {{"--out", dir.path(), "--colour"}, "unknown argument '--colour'"},
    };
    for (const Case& c : cases) {
        const TToolRun run = RunGallery(c.args);
        EXPECT_EQ(run.Status, 2) << c.message;
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.message))) << run.Err.toStdString();
    }
    // Each failing case that names an output folder names dir itself, so no index.html there shows
    // that no run wrote one.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("index.html")));
}

} // namespace
