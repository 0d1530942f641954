// The picture decoders as the show meets them through LoadPictureFile: JPEGs turned upright by
// their EXIF orientation, the formats of Qt's readers (PNG, WebP, TIFF), HEIC and AVIF.
#include "support/PeakMemory.h"
#include "support/TestSupport.h"
#include "transition/Orvelscreen.h"

#include "TransitionTestSupport.h"

#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>
#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <libexif/exif-data.h>

namespace {

// --- Pictures with known corners -------------------------------------------------------------

enum TCorner { TL, TR, BL, BR };
using TCorners = std::array<TCorner, 4>; // what lies at the top-left, top-right, bottom-left
                                         // and bottom-right corner
const QRgb kQuadrantColours[4] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                  qRgb(255, 255, 255)};

// Each quadrant in the colour of the corner it holds.
QImage QuadrantPicture(int w, int h) {
    QImage image = MakeBitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, kQuadrantColours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)]);
    return image;
}

TCorner NearestQuadrant(QRgb p) {
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < 4; ++i) {
        const QRgb c = kQuadrantColours[i];
        const int d = std::abs(qRed(p) - qRed(c)) + std::abs(qGreen(p) - qGreen(c)) +
                      std::abs(qBlue(p) - qBlue(c));
        if (d < bestDistance) best = i, bestDistance = d;
    }
    return TCorner(best);
}

// The quadrants found in the picture's corners (one pixel in, away from JPEG edge effects).
TCorners CornersOf(const QImage& image) {
    const int r = image.width() - 2, b = image.height() - 2;
    return {NearestQuadrant(image.pixel(1, 1)), NearestQuadrant(image.pixel(r, 1)),
            NearestQuadrant(image.pixel(1, b)), NearestQuadrant(image.pixel(r, b))};
}

// --- EXIF ------------------------------------------------------------------------------------

// An EXIF block ("Exif\0\0" and its TIFF structure) with one orientation tag, made by libexif.
QByteArray ExifBlock(int orientation, ExifByteOrder order) {
    ExifData* exif = exif_data_new();
    exif_data_set_byte_order(exif, order);
    ExifEntry* entry = exif_entry_new();
    exif_content_add_entry(exif->ifd[EXIF_IFD_0], entry);
    exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
    exif_set_short(entry->data, order, ExifShort(orientation));
    exif_entry_unref(entry);
    unsigned char* data = nullptr;
    unsigned int size = 0;
    exif_data_save_data(exif, &data, &size);
    QByteArray block(reinterpret_cast<const char*>(data), qsizetype(size));
    std::free(data);
    exif_data_unref(exif);
    return block;
}

// The JPEG with an APP1 segment holding `block` right after its start-of-image marker, where
// cameras put it.
QByteArray WithApp1(const QByteArray& jpeg, const QByteArray& block) {
    const int length = int(block.size()) + 2;
    const QByteArray segment =
        QByteArrayLiteral("\xFF\xE1") + char(length >> 8) + char(length & 0xFF) + block;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray OrientedJpeg(const QImage& stored, int orientation,
                        ExifByteOrder order = EXIF_BYTE_ORDER_INTEL) {
    return WithApp1(Encode(stored, "JPG", 100), ExifBlock(orientation, order));
}

// A component that reads the formats beyond JPEG, GIF, BMP and icons as well.
std::unique_ptr<TOrvelscreen> PhotoComponent(int w, int h) {
    auto screen = Component(w, h);
    screen->ExtraFormats = true;
    return screen;
}

// Loads the bytes from a file of that name, as the show does.
QImage Loaded(TOrvelscreen& screen, const QByteArray& bytes, const QString& name) {
    QTemporaryDir dir;
    WriteBytes(dir.filePath(name), bytes);
    screen.LoadPictureFile(dir.filePath(name));
    return screen.Picture();
}

struct OrientationCase {
    int value;
    TCorners corners; // which stored corner is seen at each corner
};
// What the EXIF orientations mean, each written out from the tag's definition ("row 0 is the
// visual top/bottom/left/right side, column 0 the visual left/right/top/bottom side").
const OrientationCase kOrientations[] = {
    {1, {TL, TR, BL, BR}}, {2, {TR, TL, BR, BL}}, // mirrored left to right
    {3, {BR, BL, TR, TL}},                        // turned by 180 degrees
    {4, {BL, BR, TL, TR}},                        // mirrored top to bottom
    {5, {TL, BL, TR, BR}},                        // row 0 is the left side, column 0 the top
    {6, {BL, TL, BR, TR}},                        // row 0 is the right side, column 0 the top
    {7, {BR, TR, BL, TL}},                        // row 0 is the right side, column 0 the bottom
    {8, {TR, BR, TL, BL}},                        // row 0 is the left side, column 0 the bottom
    {0, {TL, TR, BL, BR}},                        // outside 1..8: as stored
    {9, {TL, TR, BL, BR}},
};
const TCorners kAsStored = {TL, TR, BL, BR};

bool Transposed(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

TEST(PictureOrientationTest, CornersLandWhereTheOrientationSays) {
    const QImage stored = QuadrantPicture(48, 32);
    for (const OrientationCase& c : kOrientations) {
        for (const ExifByteOrder order : {EXIF_BYTE_ORDER_INTEL, EXIF_BYTE_ORDER_MOTOROLA}) {
            SCOPED_TRACE(testing::Message() << "orientation " << c.value << " order " << order);
            const QByteArray jpeg = OrientedJpeg(stored, c.value, order);
            auto screen = Component(200, 200);
            const QImage upright = Loaded(*screen, jpeg, "photo.jpg");
            EXPECT_EQ(upright.size(), Transposed(c.value) ? QSize(32, 48) : QSize(48, 32));
            EXPECT_EQ(CornersOf(upright), c.corners);

            auto asStored = Component(200, 200);
            asStored->ExifOrientation = false;
            const QImage picture = Loaded(*asStored, jpeg, "photo.JPEG");
            EXPECT_EQ(picture.size(), QSize(48, 32)) << "switched off";
            EXPECT_EQ(CornersOf(picture), kAsStored) << "switched off";
        }
    }
}

TEST(PictureOrientationTest, BrokenExifBlocksLeaveThePictureAsStored) {
    const QImage stored = QuadrantPicture(48, 32);
    const QByteArray jpeg = Encode(stored, "JPG", 100);
    QByteArray cutShort = ExifBlock(6, EXIF_BYTE_ORDER_INTEL);
    cutShort.chop(cutShort.size() / 3);
    const QByteArray blocks[] = {
        QByteArrayLiteral("Exif\0\0"), QByteArrayLiteral("Exif\0\0II*\0\xFF\xFF\xFF\x7F garbage"),
        cutShort, QByteArrayLiteral("http://ns.adobe.com/xap/1.0/\0<x:xmpmeta/>"), // XMP, not EXIF
    };
    for (const QByteArray& block : blocks) {
        auto screen = Component(200, 200);
        const QImage picture = Loaded(*screen, WithApp1(jpeg, block), "photo.jpg");
        EXPECT_EQ(picture.size(), QSize(48, 32)) << block.toHex().constData();
        EXPECT_EQ(CornersOf(picture), kAsStored) << block.toHex().constData();
    }
}

// Fitting sees the upright size, also when the decoder stretches while it decodes.
TEST(PictureOrientationTest, FittingUsesTheUprightSize) {
    const QImage stored = QuadrantPicture(400, 200);
    for (const OrientationCase& c : kOrientations) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(testing::Message() << "orientation " << c.value << " on " << on);
            auto screen = Component(100, 100);
            screen->FitPicture = true;
            screen->ExifOrientation = on;
            const QImage picture = Loaded(*screen, OrientedJpeg(stored, c.value), "photo.jpg");
            const bool turned = on && Transposed(c.value);
            EXPECT_EQ(picture.size(), turned ? QSize(50, 100) : QSize(100, 50));
            EXPECT_EQ(CornersOf(picture), on ? c.corners : kAsStored);
        }
    }
}

// A TIFF recording Qt's transformation `t` (0..7: mirror 1, flip 2, turn by 90 degrees 4).
QByteArray TransformedTiff(const QImage& stored, int t) {
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(QImageIOHandler::Transformations(t));
    EXPECT_TRUE(writer.write(stored));
    return tiff;
}

// The JPEG decoder stretches while it decodes, Qt's readers before turning the picture: both
// give the very pixels of turning the full picture upright and stretching that.
TEST(PictureOrientationTest, StretchWhileDecodingGivesTheSamePixelsAsTurningFirst) {
    const QImage stored = CoordinatePicture(600, 400, 77);
    const QSize targets[] = {QSize(213, 319), QSize(1000, 667), QSize(399, 1), QSize(1, 400),
                             QSize(7, 3)};
    struct Case {
        QByteArray bytes;
        const char* ext;
        bool transposed;
    };
    std::vector<Case> cases;
    for (int orientation = 1; orientation <= 8; ++orientation)
        cases.push_back({OrientedJpeg(stored, orientation), ".jpg", Transposed(orientation)});
    for (int t = 0; t < 8; ++t) cases.push_back({TransformedTiff(stored, t), ".tif", (t & 4) != 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ext << " case " << (&c - cases.data()));
        TDecodeOptions whole;
        whole.ExtraFormats = true;
        const QImage full = DecodeBytes(c.bytes, c.ext, whole);
        const QSize upright = c.transposed ? QSize(400, 600) : QSize(600, 400);
        ASSERT_EQ(full.size(), upright);
        if (QByteArray(c.ext) == ".tif") { // turned as Qt's reader turns it when asked
            QBuffer buffer(const_cast<QByteArray*>(&c.bytes));
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, "tiff");
            reader.setAutoTransform(true);
            EXPECT_EQ(full, reader.read().convertToFormat(QImage::Format_RGB32));
        }
        for (const QSize target : targets) {
            TDecodeOptions options = whole;
            options.StretchTo = [&](QSize size) {
                EXPECT_EQ(size, upright);
                return target;
            };
            const QImage fused = DecodeBytes(c.bytes, c.ext, options);
            QImage expected = MakeBitmap(target.width(), target.height());
            StretchCopy(expected, 0, 0, target.width(), target.height(), full, 0, 0,
                        upright.width(), upright.height());
            EXPECT_EQ(fused, expected) << "into " << target.width() << "x" << target.height();
        }
    }
}

// A TIFF records its orientation in a tag of its own; Qt's reader applies it when asked.
TEST(PictureOrientationTest, TiffOrientationIsAppliedToo) {
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(QImageIOHandler::TransformationRotate90); // EXIF orientation 6
    ASSERT_TRUE(writer.write(QuadrantPicture(48, 32)));
    for (const bool on : {true, false}) {
        auto screen = PhotoComponent(200, 200);
        screen->ExifOrientation = on;
        const QImage picture = Loaded(*screen, tiff, "photo.tif");
        EXPECT_EQ(picture.size(), on ? QSize(32, 48) : QSize(48, 32)) << on;
        EXPECT_EQ(CornersOf(picture), on ? kOrientations[5].corners : kAsStored) << on;
    }
}

// --- HEIC and AVIF ---------------------------------------------------------------------------

// The photos of one stored picture that the encoders make from a JPEG with an EXIF orientation.
// heif-enc (libheif 1.15) copies the EXIF block and writes no irot or imir: the orientation is
// only in the EXIF block. avifenc (libavif 0.11) writes irot and imir from it and keeps the
// EXIF block as it was: the orientation is recorded twice and must be applied once. The same
// AVIF named .heif is read by libheif (a HEIF file with AV1 inside): libheif turns it by irot
// and imir, and its EXIF block must not turn it again.
struct OrientedPhotos {
    QByteArray heic, avif;
};
OrientedPhotos PhotosOf(const QImage& stored, int orientation) {
    const QByteArray jpeg = OrientedJpeg(stored, orientation);
    return {PhotoEncoded(jpeg, "jpg", "heic"), PhotoEncoded(jpeg, "jpg", "avif")};
}

TEST(PhotoFormatTest, HeicAndAvifAreTurnedUprightOnce) {
    const QImage stored = QuadrantPicture(48, 32);
    for (const OrientationCase& c : kOrientations) {
        if (c.value < 1 || c.value > 8) continue; // the encoders refuse to carry other values
        const OrientedPhotos photos = PhotosOf(stored, c.value);
        const std::pair<const char*, QByteArray> files[] = {
            {"photo.heic", photos.heic}, {"photo.avif", photos.avif}, {"av1.heif", photos.avif}};
        for (const auto& [name, bytes] : files) {
            for (const bool on : {true, false}) {
                SCOPED_TRACE(testing::Message() << name << " orientation " << c.value
                                                << (on ? " applied" : " not applied"));
                auto screen = PhotoComponent(200, 200);
                screen->ExifOrientation = on;
                const QImage picture = Loaded(*screen, bytes, QString::fromLatin1(name));
                const bool turned = on && Transposed(c.value);
                EXPECT_EQ(picture.size(), turned ? QSize(32, 48) : QSize(48, 32));
                EXPECT_EQ(CornersOf(picture), on ? c.corners : kAsStored);
            }
        }
    }
}

// HEIC and AVIF need ExtraFormats like the other added kinds, and are fitted while decoded,
// upright, by the plain stretch and by the filter.
TEST(PhotoFormatTest, HeicAndAvifAreFittedAndNeedExtraFormats) {
    const OrientedPhotos photos = PhotosOf(QuadrantPicture(400, 200), 6);
    for (const auto& [name, bytes] :
         {std::pair{"photo.heic", photos.heic}, {"photo.HEIF", photos.heic},
          {"photo.avif", photos.avif}, {"Photo.AVIF", photos.avif}}) {
        for (const bool smooth : {false, true}) {
            SCOPED_TRACE(testing::Message() << name << (smooth ? " filtered" : " stretched"));
            auto screen = PhotoComponent(100, 100);
            screen->FitPicture = true;
            screen->SmoothScaling = smooth;
            const QImage fitted = Loaded(*screen, bytes, QString::fromLatin1(name));
            EXPECT_EQ(fitted.size(), QSize(50, 100));
            EXPECT_EQ(fitted.format(), QImage::Format_RGB32);
            EXPECT_EQ(CornersOf(fitted), kOrientations[5].corners);
            auto plain = Component(100, 100);
            const QImage sentinel = SolidPicture(3, 3, qRgb(7, 7, 7));
            plain->SetPicture(sentinel);
            EXPECT_EQ(Loaded(*plain, bytes, QString::fromLatin1(name)), sentinel);
        }
    }
}

// --- PNG, WebP, TIFF -------------------------------------------------------------------------

struct FormatCase {
    const char* writer; // Qt's writer
    const char* name;   // the file's name: its extension picks the reader
};
const FormatCase kFormats[] = {
    {"PNG", "picture.png"},  {"PNG", "Picture.PNG"},   {"WEBP", "picture.webp"},
    {"TIFF", "picture.tif"}, {"TIFF", "picture.TIFF"},
};

// The left half transparent, the right half opaque blue.
QImage HalfTransparentPicture(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, x < w / 2 ? qRgba(0, 255, 0, 0) : qRgba(0, 0, 255, 255));
    return image;
}

void ExpectNear(QRgb actual, QRgb expected, int tolerance, const char* what) {
    EXPECT_NEAR(qRed(actual), qRed(expected), tolerance) << what;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), tolerance) << what;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), tolerance) << what;
}

TEST(PictureFormatTest, TransparencyTakesTheColour) {
    const QImage picture = HalfTransparentPicture(32, 16);
    for (const FormatCase& c : kFormats) {
        const QByteArray bytes = Encode(picture, c.writer, 100);
        ASSERT_TRUE(QImage::fromData(bytes, c.writer).hasAlphaChannel()) << c.name;
        auto screen = PhotoComponent(200, 200);
        const QImage loaded = Loaded(*screen, bytes, QString::fromLatin1(c.name));
        ASSERT_EQ(loaded.size(), QSize(32, 16)) << c.name;
        EXPECT_EQ(loaded.format(), QImage::Format_RGB32) << c.name;
        ExpectNear(loaded.pixel(3, 8), kBackground, 2, c.name);
        ExpectNear(loaded.pixel(28, 8), qRgb(0, 0, 255), 2, c.name);
    }
}

TEST(PictureFormatTest, ScaledToFitLikeJpeg) {
    for (const FormatCase& c : kFormats) {
        auto screen = PhotoComponent(100, 100);
        screen->FitPicture = true;
        const QImage loaded = Loaded(*screen, Encode(QuadrantPicture(400, 200), c.writer, 100),
                                     QString::fromLatin1(c.name));
        EXPECT_EQ(loaded.size(), QSize(100, 50)) << c.name;
        EXPECT_EQ(CornersOf(loaded), kAsStored) << c.name;
    }
}

// An animation of two frames made by ImageMagick: a red one (or, noisy, a plasma cloud that
// compresses badly) and a green one, 16 x 12 pixels (noisy: 64 x 48).
QByteArray Animation(const QString& path, bool noisy = false) {
    QProcess convert;
    convert.start(QStringLiteral("convert"),
                  {QStringLiteral("-size"),
                   noisy ? QStringLiteral("64x48") : QStringLiteral("16x12"),
                   QStringLiteral("-delay"), QStringLiteral("50"),
                   noisy ? QStringLiteral("plasma:fractal") : QStringLiteral("xc:red"),
                   QStringLiteral("xc:lime"), QStringLiteral("-loop"), QStringLiteral("0"),
                   QStringLiteral("-define"), QStringLiteral("webp:lossless=true"), path});
    EXPECT_TRUE(convert.waitForFinished(60000)) << "ImageMagick's convert";
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().constData();
    return ReadBytes(path);
}

TEST(PictureFormatTest, AnimationsShowTheirFirstFrame) {
    QTemporaryDir dir;
    for (const char* name : {"anim.gif", "anim.webp"}) {
        const QByteArray bytes = Animation(dir.filePath(QString::fromLatin1(name)));
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        ASSERT_GE(reader.imageCount(), 2) << name << ": the fixture is an animation";
        auto screen = PhotoComponent(200, 200);
        const QImage loaded = Loaded(*screen, bytes, QString::fromLatin1(name));
        ASSERT_EQ(loaded.size(), QSize(16, 12)) << name;
        ExpectNear(loaded.pixel(8, 6), qRgb(255, 0, 0), 2, name);
    }
}

// --- Bad files -------------------------------------------------------------------------------

// The PNG CRC of a chunk's type and data.
quint32 PngCrc(const char* data, qsizetype size) {
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The PNG with its header chunk saying w x h (its checksum made to match).
QByteArray PngSaying(QByteArray png, quint32 w, quint32 h) {
    // Signature (8), IHDR length (4), "IHDR" (4), width (4), height (4), 5 more, CRC (4).
    qToBigEndian(w, png.data() + 16);
    qToBigEndian(h, png.data() + 20);
    qToBigEndian(PngCrc(png.constData() + 12, 17), png.data() + 29);
    return png;
}

// The lossless WebP with its header saying 16384 x 16384, the most it can say.
QByteArray WebpAtMost(QByteArray webp) {
    const qsizetype vp8l = webp.indexOf("VP8L");
    EXPECT_GT(vp8l, 0) << "a lossless WebP";
    // Chunk header (8), signature byte 0x2F, then width - 1 and height - 1 in 14 bits each.
    char* bits = webp.data() + vp8l + 9;
    const quint32 header = qFromLittleEndian<quint32>(bits);
    qToLittleEndian((header & 0xF0000000u) | 0x0FFFFFFFu, bits);
    return webp;
}

// The little-endian TIFF with its width and height tags saying w x h.
QByteArray TiffSaying(QByteArray tiff, quint32 w, quint32 h) {
    EXPECT_TRUE(tiff.startsWith("II")) << "a little-endian TIFF";
    const quint32 ifd = qFromLittleEndian<quint32>(tiff.constData() + 4);
    const int count = qFromLittleEndian<quint16>(tiff.constData() + ifd);
    for (int i = 0; i < count; ++i) {
        char* entry = tiff.data() + ifd + 2 + 12 * i;
        const quint16 tag = qFromLittleEndian<quint16>(entry);
        const quint16 type = qFromLittleEndian<quint16>(entry + 2);
        if (tag != 256 && tag != 257) continue;
        const quint32 value = tag == 256 ? w : h;
        if (type == 3) // SHORT
            qToLittleEndian(quint16(std::min<quint32>(value, 0xFFFF)), entry + 8);
        else
            qToLittleEndian(value, entry + 8);
    }
    return tiff;
}

TEST(PictureFormatTest, BrokenFilesKeepThePicture) {
    const QImage noisy = CoordinatePicture(256, 160, 9);
    const QByteArray png = Encode(noisy, "PNG"), webp = Encode(noisy, "WEBP", 100),
                     lossy = Encode(noisy, "WEBP", 80), tiff = Encode(noisy, "TIFF");
    QTemporaryDir dir;
    const QByteArray gif = Animation(dir.filePath(QStringLiteral("a.gif")), true),
                     animated = Animation(dir.filePath(QStringLiteral("a.webp")), true);
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated.png", png.left(png.size() * 6 / 10)},
        {"header-only.png", png.left(40)},
        {"huge.png", PngSaying(png, 30000, 30000)},
        {"taller-than-its-data.png", PngSaying(png, 256, 1600)},
        {"not-a.png", QByteArrayLiteral("\x89PNG\r\n\x1A\n but nothing else")},
        {"truncated.webp", webp.left(webp.size() * 6 / 10)},
        {"truncated-lossy.webp", lossy.left(lossy.size() * 6 / 10)},
        {"header-only.webp", webp.left(30)},
        {"huge.webp", WebpAtMost(webp)},
        {"not-a.webp", QByteArrayLiteral("RIFF\x10\0\0\0WEBPVP8 junk")},
        {"truncated.tif", tiff.left(tiff.size() * 6 / 10)},
        {"header-only.tiff", tiff.left(8)},
        {"huge.tif", TiffSaying(tiff, 30000, 30000)},
        {"taller-than-its-data.tif", TiffSaying(tiff, 256, 1600)},
        {"truncated-first-frame.gif", gif.left(gif.size() * 3 / 10)},
        {"truncated-animation.webp", animated.left(animated.size() * 3 / 10)},
        {"png-named.webp", png},
        {"empty.png", QByteArray()},
    };
    const QImage sentinel = SolidPicture(3, 3, qRgb(7, 7, 7));
    for (const Case& c : cases) {
        auto screen = PhotoComponent(100, 100);
        screen->SetPicture(sentinel);
        EXPECT_EQ(Loaded(*screen, c.bytes, QString::fromLatin1(c.name)), sentinel) << c.name;
        screen->LoadPictureBytes(c.bytes, UpperExtension(QString::fromLatin1(c.name)));
        EXPECT_EQ(screen->Picture(), sentinel) << c.name << " from memory";
    }
}

// The ISO-BMFF file with every 'ispe' box (the image's size in the file's header) saying w x h.
QByteArray IspeSaying(QByteArray file, quint32 w, quint32 h) {
    qsizetype at = file.indexOf("ispe");
    EXPECT_GT(at, 0) << "an ispe box";
    for (; at > 0; at = file.indexOf("ispe", at + 4)) {
        // Type (4), version and flags (4), width (4), height (4).
        qToBigEndian(w, file.data() + at + 8);
        qToBigEndian(h, file.data() + at + 12);
    }
    return file;
}

TEST(PhotoFormatTest, BrokenHeicAndAvifKeepThePicture) {
    const QByteArray png = Encode(CoordinatePicture(256, 160, 9), "PNG");
    const QByteArray heic = PhotoEncoded(png, "png", "heic");
    const QByteArray avif = PhotoEncoded(png, "png", "avif");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"truncated.heic", heic.left(heic.size() * 6 / 10)},
        {"header-only.heic", heic.left(heic.indexOf("mdat"))},
        {"huge.heic", IspeSaying(heic, 60000, 60000)},
        {"over-the-budget.heic", IspeSaying(heic, 16000, 16000)},
        // More coded pixels than the header claims (and than were counted in the budget).
        {"smaller-than-its-data.heic", IspeSaying(heic, 16, 10)},
        {"truncated.avif", avif.left(avif.size() * 6 / 10)},
        {"header-only.avif", avif.left(avif.indexOf("mdat"))},
        {"huge.avif", IspeSaying(avif, 60000, 60000)},
        {"over-the-budget.avif", IspeSaying(avif, 16000, 16000)},
        {"png-named.heic", png},
        {"heic-named.avif", heic},
        {"not-a.heif", QByteArrayLiteral("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic junk")},
        {"empty.avif", QByteArray()},
    };
    const QImage sentinel = SolidPicture(3, 3, qRgb(7, 7, 7));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = PhotoComponent(100, 100);
        screen->SetPicture(sentinel);
        QImage picture;
        const qint64 peak =
            PeakAdded([&] { picture = Loaded(*screen, c.bytes, QString::fromLatin1(c.name)); });
        EXPECT_EQ(picture, sentinel);
        // A header that claims more pixels than the budget is refused before they are
        // allocated (what the resident set shows; AddressSanitizer's says nothing).
        if (kResidentSetMeasurable) {
            EXPECT_LT(peak, qint64(64) << 20);
        }
        screen->LoadPictureBytes(c.bytes, UpperExtension(QString::fromLatin1(c.name)));
        EXPECT_EQ(screen->Picture(), sentinel) << "from memory";
    }
}

// A picture decoded and fitted away from the component, from its snapshot, ends as the same
// picture as one the component loads itself, for each option that changes the decoding.
TEST(PictureFormatTest, DecodedFromTheSnapshotAsTheComponentLoads) {
    const QImage stored = QuadrantPicture(400, 200);
    QTemporaryDir dir;
    WriteBytes(dir.filePath("photo.jpg"), OrientedJpeg(stored, 6));
    WriteBytes(dir.filePath("photo.png"), Encode(stored, "PNG"));
    const OrientedPhotos photos = PhotosOf(stored, 6);
    WriteBytes(dir.filePath("photo.heic"), photos.heic);
    WriteBytes(dir.filePath("photo.avif"), photos.avif);
    struct Row {
        const char* file;
        bool orientation, extra, fit;
        QSize expected; // 0 x 0: nothing loads
    };
    const Row rows[] = {
        {"photo.jpg", true, false, false, QSize(200, 400)},
        {"photo.jpg", false, false, false, QSize(400, 200)},
        {"photo.jpg", true, false, true, QSize(50, 100)},
        {"photo.jpg", false, false, true, QSize(100, 50)},
        {"photo.png", false, true, true, QSize(100, 50)},
        {"photo.png", true, false, true, QSize(0, 0)},
        {"photo.heic", true, true, true, QSize(50, 100)},
        {"photo.heic", false, true, false, QSize(400, 200)},
        {"photo.avif", true, true, false, QSize(200, 400)},
        {"photo.avif", true, false, true, QSize(0, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.file << " orientation " << row.orientation
                                        << " extra " << row.extra << " fit " << row.fit);
        std::unique_ptr<TOrvelscreen> screens[2] = {Component(100, 100), Component(100, 100)};
        for (auto& screen : screens) {
            screen->ExifOrientation = row.orientation;
            screen->ExtraFormats = row.extra;
            screen->FitPicture = row.fit;
        }
        const QString file = dir.filePath(row.file);
        const QImage ahead = DecodeFittedFile(file, screens[0]->FitSnapshot());
        EXPECT_EQ(ahead.size(), row.expected);
        screens[0]->LoadDecodedPicture(ahead, UpperExtension(file));
        screens[1]->LoadPictureFile(file);
        EXPECT_EQ(screens[0]->Picture(), screens[1]->Picture());
    }
}

// --- Memory ----------------------------------------------------------------------------------

QByteArray TiffTurned(const QImage& stored) {
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setCompression(1); // LZW: the file's bytes stay small beside the pixels
    writer.setTransformation(QImageIOHandler::TransformationRotate90); // orientation 6
    EXPECT_TRUE(writer.write(stored));
    return tiff;
}

// A decode holds its picture's pixels once: no second full-size copy for a format conversion,
// transparency or turning the picture upright, fitted or not.
TEST(PictureMemoryTest, ADecodePeaksWithinAQuarterAboveItsPixels) {
    if (!kResidentSetMeasurable) {
        GTEST_SKIP() << "AddressSanitizer's shadow memory and quarantine make the resident set "
                        "no measure of a decode's allocations";
    }
    constexpr int kSide = 2048;
    constexpr qint64 kPixelBytes = qint64(kSide) * kSide * 4;
    QImage translucent(kSide, kSide, QImage::Format_ARGB32);
    for (int y = 0; y < kSide; ++y) {
        auto* row = reinterpret_cast<QRgb*>(translucent.scanLine(y));
        for (int x = 0; x < kSide; ++x) row[x] = qRgba(x & 255, y & 255, 0, (x + y) & 255);
    }
    const QImage quadrants = QuadrantPicture(kSide, kSide);
    QTemporaryDir dir;
    WriteBytes(dir.filePath("translucent.png"), Encode(translucent, "PNG"));
    WriteBytes(dir.filePath("turned.tif"), TiffTurned(quadrants));
    WriteBytes(dir.filePath("turned.jpg"), OrientedJpeg(quadrants, 6));
    translucent = QImage();
    struct Row {
        const char* file;
        bool fit;
        bool smooth = false; // fitted with the resampling filter
    };
    const Row rows[] = {{"translucent.png", false},       {"translucent.png", true},
                        {"translucent.png", true, true},  {"turned.tif", false},
                        {"turned.tif", true},             {"turned.tif", true, true},
                        {"turned.jpg", false},            {"turned.jpg", true, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.file << " fit " << row.fit << " smooth "
                                        << row.smooth);
        TFitSnapshot fit{.Client = QSize(640, 480),
                         .Fit = row.fit,
                         .ExtraFormats = true,
                         .Smooth = row.smooth};
        QImage picture;
        const qint64 peak =
            PeakAdded([&] { picture = DecodeFittedFile(dir.filePath(row.file), fit); });
        ASSERT_GE(peak, 0) << "/proc/self/clear_refs";
        EXPECT_EQ(picture.size(), row.fit ? QSize(480, 480) : QSize(kSide, kSide));
        if (QByteArray(row.file).startsWith("turned")) { // a square turned across its diagonal
            EXPECT_EQ(CornersOf(picture), kOrientations[5].corners);
        }
        // Qt's TIFF reader holds a quarter of the pixels more on its own while it reads: what
        // the decode adds to the reader's own peak is what stays small then.
        const qint64 reader = PeakAdded([&] {
            QImageReader alone(dir.filePath(row.file));
            alone.setAutoTransform(false);
            alone.read();
        });
        EXPECT_LE(double(peak) / double(kPixelBytes),
                  std::max(1.25, double(reader) / double(kPixelBytes) + 1.0 / 16));
    }
}

} // namespace
