// The background picture loader: what it makes of good and bad files, and how requests are
// handed over between the GUI thread and its worker.
#include "show/PictureLoader.h"
#include "show/Descrambler.h"
#include "support/TestSupport.h"
#include "transition/TransitionTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Encodes a solid picture as a JPEG at quality 95 in memory; a failed save is only flagged, so the
// caller may get empty bytes.
QByteArray JpegBytes(int w, int h, QRgb colour) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(SolidPicture(w, h, colour).save(&buffer, "JPG", 95));
    return bytes;
}

// A JPEG whose frame header claims w x h: decoders read the size before any pixel.
QByteArray JpegClaiming(QByteArray bytes, int w, int h) {
    // The baseline frame marker is followed by a two-byte length, a one-byte precision, then
    // height and width as big-endian pairs, hence the offsets 5 to 8; for 60000 (0xEA60) the bytes
    // written are 0xEA and 0x60. The marker can't be at offset 0, where the start-of-image marker
    // sits.
    const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
    EXPECT_GT(sof, 0);
    bytes[sof + 5] = char(h >> 8);
    bytes[sof + 6] = char(h & 0xFF);
    bytes[sof + 7] = char(w >> 8);
    bytes[sof + 8] = char(w & 0xFF);
    return bytes;
}

// A snapshot with fitting on and a green background; with always false, a picture smaller than
// Client keeps its own size, as the 200 x 200 row shows.
TFitSnapshot Fit(int w, int h, bool always = true) {
    TFitSnapshot fit;
    fit.Client = QSize(w, h);
    fit.Color = 0x00FF00;
    fit.Fit = true;
    fit.FitAlways = always;
    return fit;
}

// Each test gets its own temporary folder, and SetUp stops the test if it could not be made.
class LoaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = Dir.filePath(name);
        WriteBytes(path, bytes);
        return path;
    }
    QApplication& App = TestApplication();
    QTemporaryDir Dir;
};

TEST_F(LoaderTest, FitsToTheSnapshotNotToAnyControl) {
    const QString path = Write("a.jpg", JpegBytes(80, 40, qRgb(200, 0, 0)));
    struct Row {
        TFitSnapshot fit;
        QSize expected;
    };
    // The 80 x 40 picture keeps its 2:1 shape and is limited by the tighter side. 40 x 40 halves
    // it to 40 x 20. 200 x 50 scales it by the height, 50 / 40, to 100 x 50. 10 x 100 gives 10 x
    // 5.
    const Row rows[] = {
        {Fit(40, 40), {40, 20}},
        {Fit(200, 50), {100, 50}},
        {Fit(200, 200, false), {80, 40}},
        {Fit(10, 100), {10, 5}},
    };
    for (const Row& row : rows) {
        // Each row is also read through s.jpg, written from the same file by DescrambleFile and
        // loaded with scrambled set, and it must give the same size.
        for (bool scrambled : {false, true}) {
            QString file = path;
            if (scrambled) {
                file = Dir.filePath("s.jpg");
                DescrambleFile(path, file);
            }
            const QImage picture = LoadFittedPicture(PictureRequest(file, scrambled, row.fit));
            EXPECT_EQ(picture.size(), row.expected) << row.fit.Client.width() << scrambled;
            EXPECT_EQ(picture.format(), QImage::Format_RGB32);
        }
    }
}

// Every file the GUI thread's load would leave alone gives a null picture here.
TEST_F(LoaderTest, BadFilesGiveNoPicture) {
    const QByteArray good = JpegBytes(64, 48, qRgb(0, 0, 255));
    QByteArray plain = good;
    ScrambleBytes(plain); // read as scrambled, it turns back into this
    QFile sparse(Dir.filePath("huge.jpg"));
    // The empty file is grown to one byte past PictureMemoryBudget without any picture data, so
    // only its size can make it fail.
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly) && sparse.resize(PictureMemoryBudget + 1));
    sparse.close();
    struct Row {
        const char* name;
        QString file;
        bool scrambled;
    };
    // The 60000 x 60000 file is only a few kilobytes, and its claimed size alone must exceed the
    // budget. The .xyz row holds good JPEG bytes, so its file name is what leaves it without a
    // decoder.
    const Row rows[] = {
        {"missing", Dir.filePath("gone.jpg"), false},
        {"truncated", Write("cut.jpg", good.left(good.size() / 2)), false},
        {"pixels over the budget", Write("wide.jpg", JpegClaiming(good, 60000, 60000)), false},
        {"file over the budget", sparse.fileName(), false},
        {"no decoder", Write("a.xyz", good), false},
        {"scrambled: a plain picture", Write("plain.jpg", good), true},
        {"scrambled: truncated", Write("scut.jpg", plain.left(plain.size() / 2)), true},
        {"scrambled: missing", Dir.filePath("gone2.jpg"), true},
        {"scrambled: file over the budget", sparse.fileName(), true},
    };
    // The good bytes do load, so each null below comes from that row's fault and not from the
    // setup.
    ASSERT_FALSE(
        LoadFittedPicture(PictureRequest(Write("ok.jpg", good), false, Fit(32, 24))).isNull());
    for (const Row& row : rows) {
        const QImage picture =
            LoadFittedPicture(PictureRequest(row.file, row.scrambled, Fit(32, 24)));
        EXPECT_TRUE(picture.isNull()) << row.name;
        // Through the worker the same: a finished request with a null picture.
        TPictureLoader loader;
        const TPictureRequest request = PictureRequest(row.file, row.scrambled, Fit(32, 24));
        loader.Start(request);
        const std::optional<QImage> taken = loader.Take(request);
        ASSERT_TRUE(taken.has_value()) << row.name;
        EXPECT_TRUE(taken->isNull()) << row.name;
    }
}

TEST_F(LoaderTest, AResultIsHandedOverOnceAndOnlyForItsRequest) {
    const QString a = Write("a.jpg", JpegBytes(20, 20, qRgb(255, 0, 0)));
    const QString b = Write("b.jpg", JpegBytes(20, 20, qRgb(0, 0, 255)));
    int ready = 0;
    // ready counts OnReady calls, which ServeUntil later lets run by serving this thread's events.
    TPictureLoader loader([&] { ++ready; });
    const TPictureRequest ra = PictureRequest(a, false, Fit(10, 10));
    EXPECT_FALSE(loader.Take(ra).has_value()) << "nothing asked for yet";
    loader.Start(ra);
    // Both the fit size and the file take part in what makes a request, so neither of these takes
    // ra's result.
    EXPECT_FALSE(loader.Take(PictureRequest(a, false, Fit(12, 10))).has_value())
        << "another size is another request";
    EXPECT_FALSE(loader.Take(PictureRequest(b, false, Fit(10, 10))).has_value());
    const std::optional<QImage> first = loader.Take(ra);
    ASSERT_TRUE(first && !first->isNull());
    EXPECT_EQ(first->size(), QSize(10, 10));
    EXPECT_GT(qRed(first->pixel(5, 5)), 200);
    EXPECT_FALSE(loader.Take(ra).has_value()) << "taken already";
    EXPECT_FALSE(loader.Busy(ra));
    EXPECT_TRUE(ServeUntil([&] { return ready == 1; })) << "OnReady on this thread";

    // A newer request replaces the result of the older one.
    const TPictureRequest rb = PictureRequest(b, false, Fit(10, 10));
    // ra is started again and then replaced by rb, so only rb's result can be taken.
    loader.Start(ra);
    loader.Start(rb);
    const std::optional<QImage> second = loader.Take(rb);
    ASSERT_TRUE(second && !second->isNull());
    EXPECT_GT(qBlue(second->pixel(5, 5)), 200);
    EXPECT_FALSE(loader.Take(ra).has_value());
}

// A file replaced after it was asked for is another request: its old picture is not used.
TEST_F(LoaderTest, AReplacedFileIsAnotherRequest) {
    const QString path = Write("a.jpg", JpegBytes(20, 20, qRgb(255, 0, 0)));
    const TPictureRequest before = PictureRequest(path, false, Fit(10, 10));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // The file's time is moved back a minute from the Modified the first request recorded. A
    // request made after that differs from the old one, while two requests made now are equal.
    ASSERT_TRUE(file.setFileTime(before.Modified.addSecs(-60), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_NE(PictureRequest(path, false, Fit(10, 10)), before);
    EXPECT_EQ(PictureRequest(path, false, Fit(10, 10)), PictureRequest(path, false, Fit(10, 10)));
}

} // namespace
