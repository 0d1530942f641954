/*
 * Tests for picture loading and composition on the Orvelscreen component. The decoder tests pick
 * readers by file extension, with ExtraFormats widening the set. They check that broken, oversized
 * or blocking inputs leave the previous picture in place, and that stretching during decoding
 * matches stretching afterwards. The composition tests check fitting sizes, padding, random
 * placement, transparency flattening and caption placement. Most tests build a fresh component
 * with Component(w, h), load encoded bytes or a file, and inspect Picture().
 */
#include "platform/Random.h"
#include "support/TestSupport.h"
#include "transition/Orvelscreen.h"

#include "TransitionTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A picture with detail in every 8 x 8 block, so JPEG rows differ from their neighbours.
QImage NoisyPicture(int w, int h) {
    // The fixed seed 42 makes the noise the same on every run, so encoded sizes and decoded pixels
    // are repeatable. Red mixes an x gradient with noise in [0, 40), green is a y gradient, and
    // blue is pure noise.
    QImage image = MakeBitmap(w, h);
    QRandomGenerator random(42);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb((x * 3 + int(random.bounded(40))) & 0xFF, (y * 5) & 0xFF,
                          int(random.bounded(256)));
    }
    return image;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // ASSERT_TRUE in a void helper only returns from this helper on failure; the calling test goes
    // on and then fails at its own checks.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray ReadFixture(const char* name) {
    QFile file(TestDataDir() + "/" + name);
    // EXPECT rather than ASSERT, so a missing fixture is reported and an empty array is returned;
    // the cases using it then expect a load that cannot happen and fail visibly.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

TEST(PictureDecoderTest, DecodersByExtensionAndLetterCase) {
    QTemporaryDir dir;
    const QByteArray jpeg = Encode(SolidPicture(24, 16, qRgb(10, 200, 30)), "JPG");
    const QByteArray bmp = Encode(SolidPicture(12, 10, qRgb(1, 2, 3)), "BMP");
    const QByteArray png = Encode(SolidPicture(5, 5, 0), "PNG");
    struct Case {
        const char* name;
        QByteArray bytes;
        // An invalid (default) QSize marks a case that must not load.
        QSize size;         // invalid: the load fails and the picture stays
        bool extra = false; // loads only with ExtraFormats on; off, an unknown extension
    };
    // Upper case and mixed case extensions must load like lower case ones. ".jpe", no extension,
    // ".xcf" and ".wmf" must not load even with ExtraFormats on.
    const Case cases[] = {
        {"photo.jpg", jpeg, {24, 16}},
        {"photo.JPEG", jpeg, {24, 16}},
        {"Photo.Gif", ReadFixture("tiny.gif"), {16, 12}},
        {"pic.bmp", bmp, {12, 10}},
        {"pic.ico", ReadFixture("tiny.ico"), {16, 16}},
        {"photo.jpe", jpeg, {}},
        {"photo", jpeg, {}},
        {"photo.png", png, {5, 5}, true},
        {"photo.WebP", Encode(SolidPicture(6, 5, 0), "WEBP"), {6, 5}, true},
        {"photo.tif", Encode(SolidPicture(7, 5, 0), "TIFF"), {7, 5}, true},
        {"photo.TIFF", Encode(SolidPicture(8, 5, 0), "TIFF"), {8, 5}, true},
        {"photo.xcf", png, {}},
        {"drawing.wmf", jpeg, {}},
        {"jpeg-named.gif", jpeg, {}}, // the extension picks the reader, not the content
        {"missing.jpg", QByteArray(), {}},
    };
    const QImage sentinel = SolidPicture(3, 3, qRgb(7, 7, 7));
    for (const bool extraFormats : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << " ExtraFormats " << extraFormats);
            auto screen = Component(100, 100);
            // With composition off, Picture() is the decoded image at its own size rather than
            // laid out on the 100 x 100 control, so c.size can be compared directly.
            screen->ComposePicture = false;
            screen->ExtraFormats = extraFormats;
            // For example, "photo.png" loads only in the pass with extraFormats true, while
            // "photo.jpe" (invalid size) never loads.
            const bool loads = c.size.isValid() && (extraFormats || !c.extra);
            const auto expectLoaded = [&](const char* from) {
                if (loads)
                    EXPECT_EQ(screen->Picture().size(), c.size) << from;
                else
                    EXPECT_EQ(screen->Picture(), sentinel) << from;
            };
            const QString path = dir.filePath(c.name);
            // For "missing.jpg" nothing is written, so the file load meets an absent file. Files
            // from the first pass stay in the directory but are rewritten with the same bytes in
            // the second pass.
            if (!c.bytes.isEmpty()) WriteFile(path, c.bytes);
            // Setting the sentinel before each load lets a failed load be told apart from a
            // successful one: a failure must leave exactly this 3 x 3 picture.
            screen->SetPicture(sentinel);
            screen->LoadPictureFile(path);
            expectLoaded("from the file");
            screen->SetPicture(sentinel);
            // Each input goes through both the file path and the in-memory path. Both must agree
            // on which extensions load.
            screen->LoadPictureBytes(c.bytes, UpperExtension(path));
            expectLoaded("from memory");
        }
    }
}

TEST(PictureDecoderTest, JpegRowsAreOpaqueRgb32) {
    // Quality 100 keeps the JPEG error small, so the ±3 tolerance on each channel below is enough
    // for a solid colour.
    const QImage image =
        DecodeBytes(Encode(SolidPicture(16, 8, qRgb(200, 100, 50)), "JPG", 100), ".jpg");
    ASSERT_EQ(image.format(), QImage::Format_RGB32);
    const QRgb p = image.pixel(5, 5);
    // Reads the raw scan line as well as pixel(), so the stored alpha byte itself must be 255 in
    // RGB32 rows.
    EXPECT_EQ(qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(5))[5]), 255);
    EXPECT_NEAR(qRed(p), 200, 3);
    EXPECT_NEAR(qGreen(p), 100, 3);
    EXPECT_NEAR(qBlue(p), 50, 3);
}

TEST(PictureDecoderTest, BrokenFilesKeepThePicture) {
    const QByteArray jpeg = Encode(NoisyPicture(64, 48), "JPG");
    const QByteArray gif = ReadFixture("tiny.gif");
    const QByteArray bmp = Encode(NoisyPicture(64, 48), "BMP");
    QByteArray corruptJpeg = jpeg;
    // Every seventh byte from offset 200 is overwritten with 0xFF, past the headers. The last two
    // bytes are kept, so the end-of-image marker survives and only the scan data is damaged.
    for (qsizetype i = 200; i < corruptJpeg.size() - 2; i += 7) corruptJpeg[i] = char(0xFF);
    QByteArray hugeJpeg = jpeg; // the frame header says 65000 x 65000
    // In a baseline JPEG frame header, the 0xFFC0 marker is followed by a two-byte length and a
    // one-byte precision. Bytes sof + 5 to sof + 8 are then the big-endian height and width.
    const qsizetype sof = hugeJpeg.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    hugeJpeg[sof + 5] = char(0xFD);
    hugeJpeg[sof + 6] = char(0xE8);
    hugeJpeg[sof + 7] = char(0xFD);
    hugeJpeg[sof + 8] = char(0xE8);
    QByteArray hugeBmp = bmp; // the info header says 30000 x 30000
    const int side = 30000;
    // Offsets 18 and 22 are the width and height fields of the BMP info header, which starts after
    // the 14-byte file header and its own four-byte size field.
    std::memcpy(hugeBmp.data() + 18, &side, 4);
    std::memcpy(hugeBmp.data() + 22, &side, 4);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"corrupt.jpg", QByteArray("\xFF\xD8\xFF\xE0garbage that is no JPEG at all", 34)},
        {"corrupt-scan.jpg", corruptJpeg},
        {"truncated.jpg", jpeg.left(jpeg.size() * 6 / 10)},
        {"header-only.jpg", jpeg.left(300)},
        // Cut at half, then closed with an end-of-image marker: the scan ends early.
        {"cut-and-closed.jpg", jpeg.left(jpeg.size() / 2) + QByteArray("\xFF\xD9", 2)},
        {"huge.jpg", hugeJpeg},
        {"corrupt.gif", QByteArray("GIF89a\x10\x00\x0c\x00 junk", 16)},
        {"truncated.gif", gif.left(20)},
        {"corrupt.bmp", QByteArray("BM not a bitmap")},
        {"truncated.bmp", bmp.left(40)},
        {"huge.bmp", hugeBmp},
        {"empty.jpg", QByteArray()},
    };
    QTemporaryDir dir;
    const QImage sentinel = SolidPicture(3, 3, qRgb(7, 7, 7));
    // Each case uses a fresh component, so one failed load cannot affect the next.
    for (const Case& c : cases) {
        auto screen = Component(100, 100);
        screen->SetPicture(sentinel);
        const QString path = dir.filePath(c.name);
        WriteFile(path, c.bytes);
        screen->LoadPictureFile(path);
        EXPECT_EQ(screen->Picture(), sentinel) << c.name;
        screen->LoadPictureBytes(c.bytes, UpperExtension(c.name));
        EXPECT_EQ(screen->Picture(), sentinel) << c.name << " from memory";
    }
}

// A FIFO put where a picture was (between the check that it is a file and the open) is no
// picture: no reader waits for a writer that never comes.
TEST(PictureDecoderTest, NoReaderWaitsForAFifo) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("next.jpg");
    // Creation must succeed, or the readers would open an ordinary missing file instead of a FIFO.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    TDecodeOptions extra;
    extra.ExtraFormats = true;
    TFitSnapshot fit;
    fit.Client = QSize(64, 48);
    fit.Compose = fit.Fit = true;
    struct Reader {
        const char* name;
        std::function<bool()> read; // true when it came back with a picture
    };
    const Reader readers[] = {
        {"DecodePictureFile", [&] { return !DecodePictureFile(fifo).isNull(); }},
        {"DecodePictureFile as PNG",
         [&] {
             const QString png = dir.filePath("next.png");
             // A link named .png reaches the same FIFO through the extra-format reader, enabled by
             // the options passed on the next line.
             QFile::link(fifo, png);
             return !DecodePictureFile(png, extra).isNull();
         }},
        {"DecodeFittedFile", [&] { return !DecodeFittedFile(fifo, fit).isNull(); }},
    };
    for (const Reader& reader : readers) {
        // Each read runs on its own thread, so a reader blocked on opening the FIFO does not block
        // the test thread.
        std::future<bool> work = std::async(std::launch::async, reader.read);
        // get() is reached only after the helper's check on the future and the FIFO passes. Every
        // reader must then have come back without a picture.
        ASSERT_TRUE(EndsWithoutFifoWriter(work, fifo)) << reader.name;
        EXPECT_FALSE(work.get()) << reader.name;
    }
}

TEST(PictureDecoderTest, StretchWhileDecodingGivesTheSamePixels) {
    const QByteArray jpeg = Encode(NoisyPicture(600, 400), "JPG", 90);
    const QImage full = DecodeBytes(jpeg, ".JPG");
    ASSERT_EQ(full.size(), QSize(600, 400));
    for (const QSize target : {QSize(213, 142), QSize(1000, 667), QSize(599, 1), QSize(1, 400)}) {
        TDecodeOptions options;
        // The callback is given the picture's natural size and returns the size the decoder should
        // produce. Targets cover shrinking, enlarging, and one-pixel-wide or one-pixel-high
        // results.
        options.StretchTo = [&](QSize size) {
            EXPECT_EQ(size, QSize(600, 400));
            return target;
        };
        const QImage fused = DecodeBytes(jpeg, ".jpg", options);
        QImage expected = MakeBitmap(target.width(), target.height());
        // The expected result is the full decode stretched in a second step. Decoding straight to
        // the target must match it pixel for pixel.
        StretchCopy(expected, 0, 0, target.width(), target.height(), full, 0, 0, 600, 400);
        EXPECT_EQ(fused, expected) << target.width() << "x" << target.height();
    }
}

struct FitCase {
    QSize picture;
    bool fitAlways;
    QSize expected;
    // Defaults to 1024 x 768 unless a case names a smaller control.
    QSize control{1024, 768};
};

TEST(PictureCompositionTest, ScaleToFitSizes) {
    // Worked numbers: 1600 x 900 is width-limited, giving 900 * 1024 / 1600 = 576. 1025 x 768
    // gives 768 * 1024 / 1025 = 767.25, kept as 767. With fitAlways, 500 x 300 grows to 300 * 1024
    // / 500 = 614.4, giving 614. For {2000, 3} in 10 x 10, 3 * 10 / 2000 rounds down to 0 and is
    // raised to 1.
    const FitCase cases[] = {
        {{2000, 1800}, false, {853, 768}}, // height-limited: 2000/1024 < 1800/768
        {{1600, 900}, false, {1024, 576}},
        {{1024, 768}, false, {1024, 768}}, // exactly the control: left as it is
        {{1025, 768}, false, {1024, 767}}, // one pixel wider: scaled to width 1024
        {{500, 300}, false, {500, 300}},
        {{500, 300}, true, {1024, 614}},
        // A fitted side is at least one pixel, however extreme the proportions.
        {{3000, 2}, false, {1024, 1}},
        {{2, 3000}, false, {1, 768}},
        {{800, 600}, false, {1, 1}, {1, 1}},
        {{600, 800}, true, {1, 1}, {1, 1}},
        {{1, 1}, true, {3, 3}, {3, 3}},
        {{2000, 3}, false, {10, 1}, {10, 10}},
    };
    // Each case runs through both the JPEG and BMP decoders, so fitting gives the same sizes
    // whichever reader produced the picture.
    for (const bool jpeg : {false, true}) {
        for (const FitCase& c : cases) {
            auto screen = Component(c.control.width(), c.control.height());
            screen->FitPicture = true;
            screen->FitAlways = c.fitAlways;
            const QImage picture = CoordinatePicture(c.picture.width(), c.picture.height());
            screen->LoadPictureBytes(Encode(picture, jpeg ? "JPG" : "BMP"), jpeg ? ".jpg" : ".bmp");
            EXPECT_EQ(screen->Picture().size(), c.expected)
                << c.picture.width() << "x" << c.picture.height() << " jpeg " << jpeg;
        }
    }
}

// An auto-sized control takes the decoded picture's size first, so fitting then finds the
// picture fitting already: a JPEG must not be stretched to the control's earlier size.
TEST(PictureCompositionTest, AutoSizedControlFitsToThePictureItTakesOn) {
    for (const char* format : {"JPG", "BMP"}) {
        TOrvelscreen screen; // AutoSize on, not aligned, 100 x 100
        screen.FitPicture = true;
        // The format string serves as the extension here, with no leading dot.
        screen.LoadPictureBytes(Encode(CoordinatePicture(300, 200), format), format);
        EXPECT_EQ(screen.Picture().size(), QSize(300, 200)) << format;
        // The control itself must have grown to the picture, and the picture must stay 300 x 200
        // rather than be fitted to the earlier 100 x 100.
        EXPECT_EQ(screen.size(), QSize(300, 200)) << format;
    }
}

TEST(PictureCompositionTest, IconIsFlattenedOntoColourAtItsOwnSize) {
    auto screen = Component(200, 200);
    screen->LoadPictureBytes(ReadFixture("tiny.ico"), ".ICO");
    const QImage& picture = screen->Picture();
    ASSERT_EQ(picture.size(), QSize(16, 16));
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    // The corner is expected to be transparent in the fixture, so after flattening it shows the
    // background colour. The icon stays 16 x 16 rather than being scaled to the 200 x 200 control.
    EXPECT_EQ(picture.pixel(0, 0), kBackground);
    EXPECT_EQ(picture.pixel(8, 8), qRgb(0, 255, 0));
}

TEST(PictureCompositionTest, GifTransparencyTakesTheColour) {
    auto screen = Component(200, 200);
    screen->LoadPictureBytes(ReadFixture("tiny.gif"), ".gif");
    const QImage& picture = screen->Picture();
    ASSERT_EQ(picture.size(), QSize(16, 12));
    EXPECT_EQ(picture.pixel(0, 0), kBackground);
    EXPECT_EQ(picture.pixel(5, 5), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(12, 5), qRgb(0, 0, 255));
}

TEST(PictureCompositionTest, PaddingCoversThePreviousPicture) {
    auto screen = Component(1024, 768);
    const QByteArray first = Encode(CoordinatePicture(1024, 768, 1), "BMP");
    const QByteArray second = Encode(CoordinatePicture(800, 600, 2), "BMP");
    screen->LoadPictureBytes(first, ".bmp");
    // A picture the size of the control gets no padding, and it becomes the reference for the next
    // load.
    EXPECT_EQ(screen->Picture().size(), QSize(1024, 768)) << "the first picture is not padded";
    ASSERT_NE(screen->ReferencePicture(), nullptr);
    screen->LoadPictureBytes(second, ".bmp");
    const QImage& padded = screen->Picture();
    // The 800 x 600 picture is padded to 3 pixels beyond the control in each direction. The
    // expected colours show each coordinate picture holding its x and y low bytes in red and green
    // and its tag in blue. So its top-left pixel sits at (114, 86) and its bottom-right at (114 +
    // 799, 86 + 599), with background just outside.
    ASSERT_EQ(padded.size(), QSize(1027, 771));
    EXPECT_EQ(padded.pixel(114, 86), qRgb(0, 0, 2));
    EXPECT_EQ(padded.pixel(913, 685), qRgb(799 & 0xFF, 599 & 0xFF, 2));
    EXPECT_EQ(padded.pixel(113, 86), kBackground);
    EXPECT_EQ(padded.pixel(914, 685), kBackground);
    // The reference keeps the picture before padding, so only Picture() carries the 1027 x 771
    // canvas.
    EXPECT_EQ(screen->ReferencePicture()->size(), QSize(800, 600)) << "the unpadded picture";
}

TEST(PictureCompositionTest, PreviewPadsEveryPictureToTheClient) {
    auto screen = Component(320, 240);
    screen->PadToClient = true;
    for (const QSize size : {QSize(100, 50), QSize(320, 240), QSize(400, 10)}) {
        screen->LoadPictureBytes(Encode(SolidPicture(size.width(), size.height(), 0), "BMP"),
                                 ".bmp");
        // For example, 400 x 10 gives 403 x 243: each side is the larger of picture and client,
        // plus 3.
        EXPECT_EQ(screen->Picture().size(),
                  QSize(std::max(320, size.width()) + 3, std::max(240, size.height()) + 3));
    }
}

TEST(PictureCompositionTest, RandomPlacement) {
    struct Case {
        QSize picture;
        bool xMayMove, yMayMove;
    };
    const Case cases[] = {
        {{100, 80}, true, true}, {{99, 80}, true, false}, {{100, 79}, false, true}};
    for (const Case& c : cases) {
        // Nineteen seeds give different random offsets. Every one must keep the picture inside the
        // control.
        for (uint32_t seed = 1; seed < 20; ++seed) {
            SetRandSeed(seed);
            auto screen = Component(100, 80);
            screen->RandomPosition = true;
            screen->LoadPictureBytes(
                Encode(SolidPicture(c.picture.width(), c.picture.height(), qRgb(0, 0, 255)), "BMP"),
                ".bmp");
            const QImage& picture = screen->Picture();
            ASSERT_EQ(picture.size(), QSize(100, 80));
            // A full-size picture covers every pixel, so there is no edge to search for.
            if (c.picture == QSize(100, 80)) continue;
            // Where the picture starts: never beyond the last fitting offset.
            int left = 0, top = 0;
            while (picture.pixel(left, 40) != qRgb(0, 0, 255)) ++left;
            while (picture.pixel(50, top) != qRgb(0, 0, 255)) ++top;
            if (!c.yMayMove) {
                EXPECT_EQ(top, 0);
            }
            if (!c.xMayMove) {
                EXPECT_EQ(left, 0);
            }
            EXPECT_LE(left, 100 - c.picture.width());
            EXPECT_LE(top, 80 - c.picture.height());
        }
    }
}

TEST(PictureCompositionTest, CaptionOrigins) {
    struct Case {
        int position, x, y; // CaptionPosition, CaptionX, CaptionY
        int pictureHeight, tw, th;
        QPoint expected;
    };
    // Worked numbers for a 1024 x 768 control: a 600-high picture is centred at top 84, so below
    // it is 84 + 600 + 10 = 694 and above it is 84 - 10 - 20 = 54. X is (1024 - 200) / 2 = 412.
    // Position 3 gives 768 - 20 - 10 = 738. Position 5 clamps 2000 to 1024 - 200 = 824 and 900 to
    // 768 - 20 = 748.
    const Case cases[] = {
        {1, 0, 0, 600, 200, 20, {412, 694}},       // 10 below the centred picture
        {2, 0, 0, 600, 200, 20, {412, 54}},        // 10 above it
        {3, 0, 0, 600, 200, 20, {412, 738}},       // bottom of the control
        {4, 0, 0, 600, 200, 20, {412, 10}},        // top of the control
        {1, 0, 0, 768, 200, 20, {412, 738}},       // picture fills the control: over its foot
        {1, 0, 0, 740, 200, 20, {412, 738}},       // no room for the margin below it either
        {1, 0, 0, 688, 200, 20, {412, 738}},       // just room: 40 + 688 + 10, then 20 + 10
        {2, 0, 0, 768, 200, 20, {412, 10}},        // raised to the top margin
        {3, 0, 0, 768, 2000, 20, {0, 738}},        // wider than the control: X = 0
        {5, -5, 30, 600, 200, 20, {0, 30}},        // negative becomes 0
        {5, 2000, 900, 600, 200, 20, {824, 748}},  // beyond the control: flush with its edge
        {5, 1000, 760, 600, 200, 20, {1000, 760}}, // inside: may run past the edge
    };
    // One component serves every case, because CaptionOrigin is given all its sizes and only the
    // three caption fields change between cases.
    TOrvelscreen screen;
    for (const Case& c : cases) {
        screen.CaptionPosition = uint8_t(c.position);
        screen.CaptionX = c.x;
        screen.CaptionY = c.y;
        EXPECT_EQ(screen.CaptionOrigin(1024, 768, c.pictureHeight, c.tw, c.th), c.expected)
            << "position " << c.position;
    }
}

// How many pixels of an image have exactly one colour, and the first and last row holding one
// (top > bottom when none does).
struct TColourRows {
    int count = 0, top = 0, bottom = -1;
};
TColourRows RowsOf(const QImage& image, QRgb colour) {
    // top starts at the image height and bottom at -1, so an image without the colour returns top
    // > bottom and count 0.
    TColourRows rows{0, image.height(), -1};
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour) {
                ++rows.count;
                rows.top = std::min(rows.top, y);
                rows.bottom = std::max(rows.bottom, y);
            }
    return rows;
}

TEST(PictureCompositionTest, CaptionIsDrawnInItsFontAndColourOnly) {
    auto screen = Component(300, 200);
    screen->CaptionText = "Caption";
    screen->CaptionPosition = 3;
    screen->CaptionFont.Font.setPixelSize(20);
    screen->CaptionFont.Font.setBold(true);
    // The component value 0x00FFFF is expected to show as qRgb(255, 255, 0). This means red is
    // held in its low byte and blue in its high byte.
    screen->CaptionFont.Color = 0x00FFFF; // yellow
    screen->LoadPictureBytes(Encode(SolidPicture(100, 50, qRgb(0, 0, 255)), "BMP"), ".bmp");
    const QImage& picture = screen->Picture();
    ASSERT_EQ(picture.size(), QSize(300, 200));
    const int th = QFontMetrics(screen->CaptionFont.Font, &picture).height();
    const TColourRows yellow = RowsOf(picture, qRgb(255, 255, 0));
    EXPECT_GT(yellow.count, 20);
    // Position 3 puts the caption at the control's foot: its text rows must lie between th + 10
    // and 10 pixels above the bottom edge.
    EXPECT_GE(yellow.top, 200 - (th + 10));
    EXPECT_LT(yellow.bottom, 200 - 10);
    // The caption must not cover the centred picture or the background corner, so only the
    // caption's own colour changes.
    EXPECT_EQ(picture.pixel(150, 100), qRgb(0, 0, 255)) << "the picture, centred";
    EXPECT_EQ(picture.pixel(0, 0), kBackground);
}

// A picture as tall as the window (a 4:3 photo on a 16:9 screen) leaves no room above or below
// it: captions placed there are drawn over the picture's edge instead of outside the window.
TEST(PictureCompositionTest, CaptionBesideAFullHeightPictureStaysInside) {
    for (const uint8_t position : {1, 2}) {
        // A 240 x 180 picture in a 320 x 180 control fills the full height, leaving no room above
        // or below it.
        auto screen = Component(320, 180);
        screen->CaptionText = "Caption";
        screen->CaptionPosition = position;
        screen->CaptionFont.Font.setPixelSize(20);
        screen->CaptionFont.Color = 0x00FFFF; // yellow
        screen->LoadPictureBytes(Encode(SolidPicture(240, 180, qRgb(0, 0, 255)), "BMP"), ".bmp");
        const QImage& picture = screen->Picture();
        ASSERT_EQ(picture.size(), QSize(320, 180));
        const TColourRows yellow = RowsOf(picture, qRgb(255, 255, 0));
        EXPECT_GT(yellow.count, 20) << "position " << int(position);
        if (position == 1) {
            // Position 1 moves the caption over the picture's foot, so all of it lies below the
            // middle row 90. Position 2 keeps it above that row.
            EXPECT_GT(yellow.top, 90) << "at the foot";
        } else {
            EXPECT_LT(yellow.bottom, 90) << "at the head";
        }
    }
}

} // namespace
