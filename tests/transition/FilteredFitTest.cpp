// Pictures fitted to the control with the resampling filter (SmoothScaling): what the plain
// pixel stretch turns into stripes and moire comes out as a photo viewer shows it, every format
// alike (a JPEG's coarse step is libjpeg's own scaling), on the decoding thread and on the GUI
// thread.
#include "support/TestSupport.h"
#include "transition/Orvelscreen.h"

#include "TransitionTestSupport.h"

#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Black and white lines one pixel wide: rows (horizontal lines) or columns.
QImage LinePicture(int w, int h, bool rows) {
    QImage image = MakeBitmap(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = ((rows ? y : x) & 1) ? qRgb(255, 255, 255) : 0;
    }
    return image;
}

// A zone plate: grey 128 + 127 cos(pi r^2 / side) around the centre, whose rings get finer
// outwards; at radius r the local frequency is r / side cycles per pixel (the finest a
// picture can hold, 1/2, at r = side / 2).
QImage ZonePlate(int side) {
    QImage image = MakeBitmap(side, side);
    const double c = side / 2.0;
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x) {
            const double dx = x + 0.5 - c, dy = y + 0.5 - c;
            const int v = int(std::lround(128 + 127 * std::cos(M_PI * (dx * dx + dy * dy) / side)));
            row[x] = qRgb(v, v, v);
        }
    }
    return image;
}

struct TGreyStats {
    double Mean = 0, Deviation = 0;
    int Lowest = 255, Highest = 0;
};

// The green channel's statistics over the pixels `take` selects (x, y of the picture).
TGreyStats GreyStats(const QImage& image, const std::function<bool(int, int)>& take) {
    double sum = 0, squares = 0;
    qint64 n = 0;
    TGreyStats s;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!take(x, y)) continue;
            const int v = qGreen(image.pixel(x, y));
            sum += v;
            squares += double(v) * v;
            s.Lowest = std::min(s.Lowest, v);
            s.Highest = std::max(s.Highest, v);
            ++n;
        }
    if (n == 0) return s;
    s.Mean = sum / double(n);
    s.Deviation = std::sqrt(std::max(0.0, squares / double(n) - s.Mean * s.Mean));
    return s;
}

TFitSnapshot FitInto(QSize client, bool smooth) {
    return {.Client = client, .Fit = true, .FitAlways = true, .ExtraFormats = true,
            .Smooth = smooth};
}

// The picture as the decoding thread fits it and as the component on the GUI thread does.
std::vector<QImage> FittedBothWays(const QString& file, QSize client, bool smooth) {
    std::vector<QImage> fitted{DecodeFittedFile(file, FitInto(client, smooth))};
    auto screen = Component(client.width(), client.height());
    screen->FitPicture = screen->FitAlways = screen->ExtraFormats = true;
    screen->SmoothScaling = smooth;
    screen->LoadPictureFile(file);
    fitted.push_back(screen->Picture());
    return fitted;
}

// Lines one pixel wide, fitted by a factor that is no whole number, become the grey they
// average to; the plain stretch keeps whole lines of one or the other (stripes).
TEST(FilteredFitTest, OnePixelLinesBecomeAnEvenGrey) {
    struct Case {
        const char* file;
        const char* format;
        bool rows;
        QSize picture, client, fitted;
    };
    const Case cases[] = {
        {"rows.png", "PNG", true, {1000, 750}, {640, 480}, {640, 480}},
        {"columns.png", "PNG", false, {1000, 750}, {640, 480}, {640, 480}},
        {"columns.webp", "WEBP", false, {900, 900}, {500, 400}, {400, 400}},
        {"rows.tif", "TIFF", true, {700, 1000}, {300, 300}, {210, 300}},
        {"rows.bmp", "BMP", true, {333, 333}, {200, 200}, {200, 200}},
        // libjpeg's scaling to 1/2 first, and none.
        {"rows.jpg", "JPG", true, {1600, 1200}, {640, 480}, {640, 480}},
        {"columns.jpg", "JPG", false, {1200, 900}, {500, 375}, {500, 375}},
        {"columns.jpg", "JPG", false, {1000, 750}, {700, 525}, {700, 525}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = dir.filePath(c.file);
        WriteBytes(file, Encode(LinePicture(c.picture.width(), c.picture.height(), c.rows),
                                c.format, 100));
        // Inside a border as wide as the filter reaches, where no lines are missing.
        const auto inner = [&](int x, int y) {
            return x >= 4 && y >= 4 && x < c.fitted.width() - 4 && y < c.fitted.height() - 4;
        };
        for (const QImage& plain : FittedBothWays(file, c.client, false)) {
            ASSERT_EQ(plain.size(), c.fitted);
            EXPECT_GT(GreyStats(plain, inner).Deviation, 90) << "the fixture shows no stripes";
        }
        for (const QImage& smooth : FittedBothWays(file, c.client, true)) {
            ASSERT_EQ(smooth.size(), c.fitted);
            const TGreyStats s = GreyStats(smooth, inner);
            EXPECT_NEAR(s.Mean, 127.5, 6);
            EXPECT_LT(s.Deviation, 4);
            EXPECT_GE(s.Lowest, 108);
            EXPECT_LE(s.Highest, 148);
        }
    }
}

// A zone plate fitted to a quarter of its side keeps the rings the smaller picture can hold
// and shows the finer ones as an even grey, where the plain stretch makes new rings of full
// contrast (moire).
TEST(FilteredFitTest, AZonePlateDoesNotAlias) {
    constexpr int kSide = 1024, kFitted = 256;
    constexpr double kScale = double(kSide) / kFitted;
    QTemporaryDir dir;
    const QString file = dir.filePath("zone.webp");
    WriteBytes(file, Encode(ZonePlate(kSide), "WEBP", 100));
    // The source radius under a fitted pixel's centre.
    const auto radius = [&](int x, int y) {
        const double dx = (x + 0.5) * kScale - kSide / 2.0, dy = (y + 0.5) * kScale - kSide / 2.0;
        return std::sqrt(dx * dx + dy * dy);
    };
    // The fitted picture holds up to 1/2 cycle per pixel: kSide / (2 kScale) = 128 source
    // pixels from the centre. Well below it the rings stay, well above they must not come back.
    const auto coarse = [&](int x, int y) { return radius(x, y) < 64; };
    const auto fine = [&](int x, int y) {
        const double r = radius(x, y);
        return r > 200 && r < 480;
    };
    for (const QImage& plain : FittedBothWays(file, QSize(kFitted, kFitted), false))
        EXPECT_GT(GreyStats(plain, fine).Deviation, 40) << "the fixture shows no moire";
    for (const QImage& smooth : FittedBothWays(file, QSize(kFitted, kFitted), true)) {
        ASSERT_EQ(smooth.size(), QSize(kFitted, kFitted));
        EXPECT_GT(GreyStats(smooth, coarse).Deviation, 60) << "the coarse rings are kept";
        const TGreyStats s = GreyStats(smooth, fine);
        EXPECT_NEAR(s.Mean, 128, 4);
        EXPECT_LT(s.Deviation, 5) << "rings that are not in the picture";
    }
}

// A small picture enlarged is interpolated: a ramp grows by even steps, not by repeated
// pixels and jumps.
TEST(FilteredFitTest, EnlargingInterpolates) {
    constexpr int kStep = 8; // grey levels between neighbouring source pixels
    QImage ramp = MakeBitmap(32, 24);
    for (int y = 0; y < ramp.height(); ++y)
        for (int x = 0; x < ramp.width(); ++x)
            ramp.setPixel(x, y, qRgb(x * kStep, x * kStep, x * kStep));
    QTemporaryDir dir;
    const QString file = dir.filePath("ramp.png");
    WriteBytes(file, Encode(ramp, "PNG"));
    const auto largestStep = [](const QImage& image) {
        int largest = 0;
        for (int x = 5; x + 6 < image.width(); ++x) // the filter's reach from each side
            largest = std::max(largest, std::abs(qGreen(image.pixel(x + 1, 10)) -
                                                 qGreen(image.pixel(x, 10))));
        return largest;
    };
    for (const QImage& plain : FittedBothWays(file, QSize(80, 60), false))
        EXPECT_EQ(largestStep(plain), kStep);
    for (const QImage& smooth : FittedBothWays(file, QSize(80, 60), true)) {
        ASSERT_EQ(smooth.size(), QSize(80, 60));
        // 8 levels over 2.5 pixels: 3.2 per pixel.
        EXPECT_LE(largestStep(smooth), 4);
        for (int x = 0; x + 1 < smooth.width(); ++x)
            EXPECT_LE(qGreen(smooth.pixel(x, 30)), qGreen(smooth.pixel(x + 1, 30)) + 1) << x;
    }
}

} // namespace
