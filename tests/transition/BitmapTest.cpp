/*
 * Fills a source picture whose pixels name their own coordinates, so each destination pixel tells
 * which source pixel StretchCopy put there. The tests cover a plain copy, scaling by pixel
 * centres, mirroring through a negative extent, and clipping or skipping rectangles that are empty
 * or off the picture.
 */
#include "transition/Bitmap.h"

#include <gtest/gtest.h>

namespace {
// A picture whose every pixel encodes its own coordinates: red = x, green = y.
QImage CoordinatePicture(int w, int h) {
    QImage image = MakeBitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x, y, 0));
    return image;
}
QPoint SourceOf(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return QPoint(qRed(p), qGreen(p));
}
} // namespace

TEST(StretchCopyTest, UnscaledCopyMovesEachPixel) {
    QImage src = CoordinatePicture(8, 6);
    QImage dst = MakeBitmap(8, 6);
    StretchCopy(dst, 2, 1, 4, 3, src, 0, 0, 4, 3);
    EXPECT_EQ(SourceOf(dst, 2, 1), QPoint(0, 0));
    EXPECT_EQ(SourceOf(dst, 5, 3), QPoint(3, 2));
    // The destination is x 2..5 and y 1..3, so (6, 1) lies just to its right and keeps the black
    // MakeBitmap started with.
    EXPECT_EQ(dst.pixel(6, 1), qRgb(0, 0, 0)) << "outside the destination nothing changes";
}

TEST(StretchCopyTest, ScalesByPixelCentres) {
    QImage src = CoordinatePicture(4, 4);
    QImage dst = MakeBitmap(8, 8);
    StretchCopy(dst, 0, 0, 8, 8, src, 0, 0, 4, 4); // doubles every pixel
    for (int x = 0; x < 8; ++x) EXPECT_EQ(SourceOf(dst, x, 0).x(), x / 2);
    QImage half = MakeBitmap(2, 2);
    // Destination pixel i has its centre at (i + 0.5) * 4 / 2 in the source, that is 1 or 3, so
    // pixel 1 takes source pixel 3.
    StretchCopy(half, 0, 0, 2, 2, src, 0, 0, 4, 4); // centres 1 and 3
    EXPECT_EQ(SourceOf(half, 1, 1), QPoint(3, 3));
}

TEST(StretchCopyTest, NegativeExtentMirrors) {
    QImage src = CoordinatePicture(4, 2);
    QImage dst = MakeBitmap(4, 2);
    // Starting at x 4 with width -4 covers columns 0..3, with destination x taking source column 3
    // - x.
    StretchCopy(dst, 4, 0, -4, 2, src, 0, 0, 4, 2); // destination covers x 0..3, flipped
    for (int x = 0; x < 4; ++x) EXPECT_EQ(SourceOf(dst, x, 1), QPoint(3 - x, 1));
}

TEST(StretchCopyTest, ClipsAndIgnoresEmptyRectangles) {
    QImage src = CoordinatePicture(4, 4);
    QImage dst = MakeBitmap(4, 4);
    const QImage before = dst;
    StretchCopy(dst, 0, 0, 0, 4, src, 0, 0, 4, 4);
    StretchCopy(dst, 0, 0, 4, 4, src, 0, 0, 4, 0);
    StretchCopy(dst, 10, 10, 4, 4, src, 0, 0, 4, 4);
    EXPECT_EQ(dst, before);
    // Moved by (-2, -2), source pixels 0..1 fall off the picture and source 2..3 land on 0..1.
    StretchCopy(dst, -2, -2, 4, 4, src, 0, 0, 4, 4); // only the lower-right quarter lands
    EXPECT_EQ(SourceOf(dst, 0, 0), QPoint(2, 2));
    EXPECT_EQ(SourceOf(dst, 1, 1), QPoint(3, 3));
    EXPECT_EQ(dst.pixel(2, 2), qRgb(0, 0, 0));
}
