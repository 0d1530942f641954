// Pictures that carry a colour profile are shown in sRGB, as the profile says their values
// mean; a profile that cannot be read is ignored. The profiles come from colord-data.
#include "support/TestSupport.h"
#include "transition/Orvelscreen.h"

#include "TransitionTestSupport.h"

#include <QColorSpace>
#include <QFile>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

QByteArray ProfileBytes(const char* name) {
    QFile file(QStringLiteral("/usr/share/color/icc/colord/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Stripes of a few colours, each 8 x 8 pixels (one JPEG block) so that a JPEG keeps them.
const QRgb kStripes[] = {qRgb(220, 40, 30), qRgb(40, 200, 60), qRgb(30, 60, 210),
                         qRgb(200, 180, 40), qRgb(128, 128, 128)};

QImage StripePicture() {
    QImage image = MakeBitmap(8 * int(std::size(kStripes)), 8);
    for (int i = 0; i < int(std::size(kStripes)); ++i)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) image.setPixel(8 * i + x, y, kStripes[i]);
    return image;
}

// The picture's file in `format`, its pixels' meaning given by `profile` (written into the
// file by Qt's writer: PNG iCCP, JPEG APP2, WebP ICCP, TIFF's profile tag).
QByteArray WithProfile(const QImage& picture, const QByteArray& profile, const char* format) {
    QImage tagged = picture;
    tagged.setColorSpace(QColorSpace::fromIccProfile(profile));
    return Encode(tagged, format, 100);
}

int Distance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

TEST(ColourProfileTest, PicturesAreShownInSrgb) {
    struct Case {
        const char* profile;
        const char* format;
        const char* ext;
    };
    const Case cases[] = {
        {"SwappedRedAndGreen.icc", "PNG", ".png"}, {"SwappedRedAndGreen.icc", "JPG", ".jpg"},
        {"SwappedRedAndGreen.icc", "WEBP", ".webp"}, {"SwappedRedAndGreen.icc", "TIFF", ".tif"},
        {"ProPhotoRGB.icc", "PNG", ".png"},          {"ProPhotoRGB.icc", "JPG", ".jpg"},
        {"AdobeRGB1998.icc", "WEBP", ".webp"},       {"AdobeRGB1998.icc", "TIFF", ".tif"},
    };
    const QImage stored = StripePicture();
    TDecodeOptions options;
    options.ExtraFormats = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.profile << " in " << c.format);
        const QByteArray profile = ProfileBytes(c.profile);
        ASSERT_FALSE(profile.isEmpty()) << "colord-data is not installed";
        const QColorSpace space = QColorSpace::fromIccProfile(profile);
        ASSERT_TRUE(space.isValid());
        const QImage shown = DecodeBytes(WithProfile(stored, profile, c.format), c.ext, options);
        ASSERT_EQ(shown.size(), stored.size());
        for (int i = 0; i < int(std::size(kStripes)); ++i) {
            SCOPED_TRACE(i);
            // What the profile says the stored value is, in sRGB.
            QImage one = SolidPicture(1, 1, kStripes[i]);
            one.setColorSpace(space);
            one.convertToColorSpace(QColorSpace::SRgb);
            const QRgb expected = one.pixel(0, 0);
            const QRgb got = shown.pixel(8 * i + 4, 4);
            EXPECT_LE(Distance(got, expected), 4)
                << std::hex << got << " expected " << expected;
            if (qGray(kStripes[i]) != qRed(kStripes[i])) { // a colour, not a grey
                EXPECT_GE(Distance(kStripes[i], expected), 15) << "the fixture changes nothing";
            }
        }
    }
}

// HEIC and AVIF carry an ICC profile (taken over by the encoders from the PNG's) or nclx
// values: here Display P3's primaries with sRGB's curve, given to avifenc (heif-enc 1.15
// writes no nclx box); libheif reads them from the same file named .heif.
TEST(ColourProfileTest, HeicAndAvifAreShownInSrgb) {
    const QByteArray swapped = ProfileBytes("SwappedRedAndGreen.icc");
    const QByteArray proPhoto = ProfileBytes("ProPhotoRGB.icc");
    ASSERT_FALSE(swapped.isEmpty() || proPhoto.isEmpty()) << "colord-data is not installed";
    const QStringList p3 = {"--cicp", "12/13/6"};
    struct Case {
        const char* what;
        QByteArray profile; // written into the PNG the encoder reads; empty: none
        const char* ending; // made by heif-enc (heic) or avifenc (avif)
        const char* readAs;
        QStringList options;
        QColorSpace space; // what the stored values mean
    };
    const Case cases[] = {
        {"ICC, red and green swapped", swapped, "heic", ".heic", {},
         QColorSpace::fromIccProfile(swapped)},
        {"ICC, red and green swapped", swapped, "avif", ".avif", {},
         QColorSpace::fromIccProfile(swapped)},
        {"ICC, ProPhoto", proPhoto, "heic", ".heic", {}, QColorSpace::fromIccProfile(proPhoto)},
        {"ICC, ProPhoto", proPhoto, "avif", ".avif", {}, QColorSpace::fromIccProfile(proPhoto)},
        {"nclx, Display P3", {}, "avif", ".avif", p3, QColorSpace(QColorSpace::DisplayP3)},
        {"nclx, Display P3", {}, "avif", ".heif", p3, QColorSpace(QColorSpace::DisplayP3)},
    };
    const QImage stored = StripePicture();
    TDecodeOptions options;
    options.ExtraFormats = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " in " << c.ending << " read as " << c.readAs);
        ASSERT_TRUE(c.space.isValid());
        const QByteArray png =
            c.profile.isEmpty() ? Encode(stored, "PNG") : WithProfile(stored, c.profile, "PNG");
        const QImage shown =
            DecodeBytes(PhotoEncoded(png, "png", c.ending, c.options), c.readAs, options);
        ASSERT_EQ(shown.size(), stored.size());
        for (int i = 0; i < int(std::size(kStripes)); ++i) {
            SCOPED_TRACE(i);
            QImage one = SolidPicture(1, 1, kStripes[i]);
            one.setColorSpace(c.space);
            one.convertToColorSpace(QColorSpace::SRgb);
            const QRgb expected = one.pixel(0, 0);
            const QRgb got = shown.pixel(8 * i + 4, 4);
            // The encoders' YCbCr leaves a few steps of their own.
            EXPECT_LE(Distance(got, expected), 8) << std::hex << got << " expected " << expected;
            if (qGray(kStripes[i]) != qRed(kStripes[i])) { // a colour, not a grey
                EXPECT_GE(Distance(kStripes[i], expected), 12) << "the fixture changes nothing";
            }
        }
    }
}

TEST(ColourProfileTest, SwappedRedAndGreenIsApplied) {
    TDecodeOptions options;
    options.ExtraFormats = true;
    const QByteArray png = WithProfile(SolidPicture(8, 8, qRgb(230, 10, 10)),
                                       ProfileBytes("SwappedRedAndGreen.icc"), "PNG");
    const QRgb shown = DecodeBytes(png, ".png", options).pixel(4, 4);
    EXPECT_LT(qRed(shown), 80) << std::hex << shown;
    EXPECT_GT(qGreen(shown), 150) << std::hex << shown;
}

// A profile whose bytes are no profile is ignored: the values are shown as they are stored.
TEST(ColourProfileTest, AnUnreadableProfileIsIgnored) {
    const QImage stored = StripePicture();
    QByteArray jpeg = Encode(stored, "JPG", 100);
    // An APP2 segment named as an ICC profile (chunk 1 of 1) holding garbage, after SOI.
    const QByteArray garbage(200, '\x5A');
    const QByteArray body = QByteArray("ICC_PROFILE", 12) + char(1) + char(1) + garbage;
    const int length = int(body.size()) + 2;
    jpeg.insert(2, QByteArray("\xFF\xE2", 2) + char(length >> 8) + char(length & 0xFF) + body);
    const QImage shown = DecodeBytes(jpeg, ".jpg");
    ASSERT_EQ(shown.size(), stored.size());
    for (int i = 0; i < int(std::size(kStripes)); ++i)
        EXPECT_LE(Distance(shown.pixel(8 * i + 4, 4), kStripes[i]), 4) << i;
}

QStringList gMessages;

// A picture without a profile is taken as sRGB without a word: the show never logs.
TEST(ColourProfileTest, APictureWithoutAProfileSaysNothing) {
    gMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { gMessages << text; });
    TDecodeOptions options;
    options.ExtraFormats = true;
    for (const char* format : {"JPG", "PNG", "WEBP", "TIFF"})
        EXPECT_FALSE(DecodeBytes(Encode(StripePicture(), format), QString(".") + format, options)
                         .isNull())
            << format;
    qInstallMessageHandler(previous);
    EXPECT_TRUE(gMessages.isEmpty()) << gMessages.join('\n').toStdString();
}

} // namespace
