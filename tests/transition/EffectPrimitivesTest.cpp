/*
 * Checks the effect primitives against worked cases: the blinds, ragged, sprinkle and speckle
 * region builders by exact regions, sample pixels and the number of random draws each call takes,
 * and the mirror copy, blend and rotation of bitmaps pixel by pixel. The bitmap tests use
 * OriginPicture pictures, whose pixels tell OriginAt which picture and which pixel they came from.
 * Draw counts come from DrawsBetween, which replays the shared generator, so each region test
 * seeds it first.
 */
#include "EffectTestSupport.h"

#include "platform/Random.h"
#include "transition/EffectPrimitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// How many draws a call took: replays the generator from `seed` until it reaches `after`.
int DrawsBetween(uint32_t seed, uint32_t after) {
    // The count is right only if each Random call moves the generator one step, whatever its
    // bound. It returns -1 when `after` is not reached within a million steps, and it leaves the
    // generator in the state it reached.
    SetRandSeed(seed);
    for (int n = 0; n < 1'000'000; ++n) {
        if (RandSeed() == after) return n;
        Random(1);
    }
    return -1;
}

std::vector<TRect> Stripes(int x0, int x1, int yFirst, int yEnd, int thickness) {
    std::vector<TRect> out;
    // Bands are 10 pixels apart. With yEnd 605 the last band is 600..605, past a 600-pixel screen,
    // as the expected regions of the blinds include it.
    for (int y = yFirst; y < yEnd; y += 10) out.push_back({x0, y, x1, y + thickness});
    return out;
}

} // namespace

TEST(CreateBlindsRgnTest, WorkedExamples) {
    // Sweep 2·sx = 480 at 800 x 600, P = 30: the first stripes from the right.
    EXPECT_TRUE(SamePixels(ToQRegion(CreateBlindsRgn(480, 0, 800, 600, 1, 0, 36)),
                           QRegionOfRects(Stripes(320, 800, 0, 605, 5))));
    // Beyond the side: full bands, and the second stripes grow from the right with the excess.
    std::vector<TRect> over = Stripes(0, 800, 0, 600, 5);
    // The excess is 1000 - 800 = 200, so the second stripes cover x 600..800.
    for (const TRect& r : Stripes(600, 800, 5, 605, 5)) over.push_back(r);
    EXPECT_TRUE(
        SamePixels(ToQRegion(CreateBlindsRgn(1000, 0, 800, 600, 1, 0, 36)), QRegionOfRects(over)));
    // Within the margin of the side the first stripes snap to full width.
    EXPECT_TRUE(SamePixels(ToQRegion(CreateBlindsRgn(770, 0, 800, 600, 1, 0, 36)),
                           QRegionOfRects(Stripes(0, 800, 0, 605, 5))));
    // With a margin of 0 the sweep of 770 covers only x 30..800, so x 10 stays out.
    EXPECT_FALSE(CreateBlindsRgn(770, 0, 800, 600, 1, 0, 0).Contains(10, 0)) << "no margin";
}

TEST(CreateBlindsRgnTest, CodesFillFromTheirEdges) {
    struct Case {
        int rowCode, colCode, a, b;
        QPoint in, out;
    };
    // Each case gives one pixel that must be inside the region and one that must be outside it.
    // Stripes alternate in 5-pixel sets: rows 0..4 belong to the first set and 5..9 to the second.
    const Case cases[] = {
        {2, 0, 100, 0, {99, 0}, {100, 0}},  // from the left
        {1, 0, 100, 0, {700, 2}, {699, 2}}, // from the right
        {3, 0, 100, 0, {700, 4}, {0, 4}},   // first set from the right ...
        {3, 0, 100, 0, {99, 5}, {700, 5}},  // ... second from the left
        {4, 0, 900, 0, {799, 0}, {0, 5}},   // over: second set from the right
        {4, 0, 900, 0, {700, 5}, {699, 5}},
        {5, 0, 900, 0, {99, 5}, {100, 5}},  // over: second set from the left
        {0, 1, 0, 100, {0, 500}, {0, 499}}, // columns from the bottom
        {0, 2, 0, 100, {4, 99}, {4, 100}},  // from the top
        {0, 3, 0, 100, {5, 99}, {5, 500}},  // second set from the top
        {0, 5, 0, 700, {5, 99}, {5, 100}},  // over: second set from the top
    };
    for (const Case& c : cases) {
        // A margin of 0 keeps every case clear of the snapping to full width.
        const Region r = CreateBlindsRgn(c.a, c.b, 800, 600, c.rowCode, c.colCode, 0);
        EXPECT_TRUE(r.Contains(c.in.x(), c.in.y())) << c.rowCode << c.colCode << " " << c.in.x();
        EXPECT_FALSE(r.Contains(c.out.x(), c.out.y()))
            << c.rowCode << c.colCode << " " << c.out.x();
    }
    EXPECT_TRUE(CreateBlindsRgn(0, 0, 800, 600, 0, 0, 36).IsEmpty()) << "both passes off";
}

TEST(CreateRaggedRgnTest, FullSweepHasNoJitterAndTakesNoRandomSpread) {
    SetRandSeed(5);
    const Region r = CreateRaggedRgn(800, 0, 800, 603, 1, 0);
    // A height of 603 gives bands at y 0, 5, ..., 600, which makes 121 bands; the last ends at 600
    // + 5 + 3 = 608.
    EXPECT_EQ(r, Region::FromRect({0, 0, 800, 603 + 5})) << "bands (0, y, w, y + 5 + h mod 5)";
    // Still two draws per band (j = 0 draws count): 121 bands.
    EXPECT_EQ(DrawsBetween(5, RandSeed()), 2 * 121);
}

TEST(CreateRaggedRgnTest, AtZeroFromTheCentreEachBandIsASmallStretchAroundTheCentreLine) {
    SetRandSeed(77);
    // Width 700 and height 600 give the centre line at 350, 120 bands of 5 rows, and bounds within
    // 300..400.
    const Region r = CreateRaggedRgn(0, 0, 700, 600, 3, 0);
    const TRect bounds = r.Bounds();
    EXPECT_GE(bounds.Left, (700 - 100) / 2);
    EXPECT_LE(bounds.Right, (700 + 100) / 2);
    EXPECT_GT(r.Area(), 0);
    EXPECT_EQ(DrawsBetween(77, RandSeed()), 4 * 120) << "d1 and d2 per band";
}

TEST(CreateRaggedRgnTest, JitterStaysWithinASeventhOfTheSide) {
    SetRandSeed(3);
    const Region r = CreateRaggedRgn(300, 240, 800, 600, 2, 1);
    // A seventh of 800 is 114 (800 / 7 rounded down), so x 186 lies inside on every row, however
    // the edge jitters.
    for (int y = 0; y < 600; ++y) EXPECT_TRUE(r.Contains(300 - 114, y)) << y;
    for (int y = 0; y < 600; ++y)
        for (int x = 300 + 114 + 5; x < 800; x += 7)
            if (y < 600 - 240 - 85) {
                ASSERT_FALSE(r.Contains(x, y)) << x << "," << y;
            }
}

TEST(CreateSprinkleRgnTest, ZoneCellsAndDrawCounts) {
    // 800 x 600, a < w: zone 80, cells of 4, 20 cells, rows every 2 pixels.
    SetRandSeed(11);
    const int a = 300;
    const Region r = CreateSprinkleRgn(a, 0, 800, 600, 2, 0);
    // 300 rows of cells (600 / 2) times 20 cells, one draw per cell.
    EXPECT_EQ(DrawsBetween(11, RandSeed()), 300 * 20);
    int cell3 = 0, cell16 = 0;
    for (int y = 0; y < 600; ++y) {
        ASSERT_TRUE(r.Contains(0, y) && r.Contains(a - 1, y));
        ASSERT_TRUE(r.Contains(a, y) && r.Contains(a + 7, y)) << "cells 1 and 2 always, row " << y;
        ASSERT_FALSE(r.Contains(a + 80, y)) << "nothing beyond the zone, row " << y;
        // Cells are 4 wide from a: x a + 9 lies in cell 3 and a + 61 in cell 16.
        cell3 += r.Contains(a + 9, y);
        cell16 += r.Contains(a + 61, y);
    }
    // Each pixel row lies in two rows of cells: kept 1 - (1 - p)^2 of the time.
    EXPECT_NEAR(cell3 / 600.0, 1 - std::pow(1 - 2.0 / 3, 2), 0.06);
    // The 0.06 tolerance allows for the random spread over 600 rows.
    EXPECT_NEAR(cell16 / 600.0, 1 - std::pow(1 - 1.0 / 16, 2), 0.06);
}

TEST(CreateSprinkleRgnTest, FullSweepIsSolidWithoutDraws) {
    SetRandSeed(1);
    const Region r = CreateSprinkleRgn(800, 0, 800, 600, 1, 0);
    // Rows 2 high that start at every pixel from 0 to 599 reach 601.
    EXPECT_EQ(r, Region::FromRect({0, 0, 800, 601})) << "rows of 2 starting every pixel";
    EXPECT_EQ(DrawsBetween(1, RandSeed()), 0);
}

TEST(CreateSpeckleRgnTest, SquaresOnTheGridChosenByOneDrawEach) {
    SetRandSeed(21);
    const std::optional<Region> r = CreateSpeckleRgn(800, 600, 30);
    ASSERT_TRUE(r);
    // s = 600 / 50 + 3 = 15: grid points 0, 15, ..., x outer and y inner, squares of 30.
    SetRandSeed(21);
    std::vector<TRect> expected;
    for (int x = 0; x < 800; x += 15)
        for (int y = 0; y < 600; y += 15)
            if (Random(100) < 30) expected.push_back({x - 15, y - 15, x + 15, y + 15});
    EXPECT_TRUE(SamePixels(ToQRegion(*r), QRegionOfRects(expected)));
    // 54 x 40 grid points (0..795 by 15, 0..585 by 15); at least 20 percent must be chosen, well
    // under the expected 30.
    EXPECT_GT(expected.size(), 54u * 40 * 20 / 100);

    SetRandSeed(21);
    EXPECT_FALSE(CreateSpeckleRgn(800, 600, 0)) << "p = 0: no square, no region";
    // Here the step is 12 and the grid runs 0..792 and 0..588: 67 x 50 points, each drawn once
    // even when none can be chosen.
    EXPECT_EQ(DrawsBetween(21, RandSeed()), 67 * 50) << "s = 12: 67 x 50 grid points";
    const std::optional<Region> all = CreateSpeckleRgn(800, 600, 100);
    ASSERT_TRUE(all);
    // The three cases give steps of 12, 15 and 22 for p = 0, 30 and 100. With 22 the last grid
    // points are 792 (36 x 22) and 594 (27 x 22), and the squares reach 22 past each.
    EXPECT_EQ(*all, Region::FromRect({-22, -22, 792 + 22, 594 + 22}))
        << "s = 22: grid 0..792 and 0..594, every square";
}

TEST(MirrorCopyRectTest, FlipXCoversOneMoreColumnOnEachSideMirrored) {
    const QImage source = OriginPicture(800, 600, 1);
    QImage target = OriginPicture(800, 600, 0);
    MirrorCopyRect(target, {240, 0, 320, 600}, source, {320, 0, 400, 600}, true, false);
    EXPECT_EQ(OriginAt(target, 238, 7), (TPixelOrigin{0, 238, 7}));
    EXPECT_EQ(OriginAt(target, 321, 7), (TPixelOrigin{0, 321, 7}));
    int previous = 400;
    // 82 target columns take 80 source columns, so some repeat and the check is only
    // non-increasing.
    for (int x = 239; x <= 320; ++x) {
        const TPixelOrigin o = OriginAt(target, x, 7);
        ASSERT_EQ(o.picture, 1);
        ASSERT_EQ(o.y, 7) << "rows unchanged";
        ASSERT_LE(o.x, previous) << "mirrored: source columns fall from left to right";
        ASSERT_TRUE(o.x >= 320 && o.x < 400);
        previous = o.x;
    }
    // The outermost columns take the far ends of the source: 239 takes 399, and 320 takes 320.
    EXPECT_EQ(OriginAt(target, 239, 7).x, 399);
    EXPECT_EQ(OriginAt(target, 320, 7).x, 320);
}

TEST(MirrorCopyRectTest, FlipYAndSourceClipping) {
    const QImage source = OriginPicture(40, 30, 1);
    QImage target = OriginPicture(40, 30, 0);
    // The source picture is 30 rows high, so rows 20..39 clip to 20..29.
    MirrorCopyRect(target, {0, 10, 40, 20}, source, {0, 20, 40, 40}, false, true);
    // The source is clipped to rows 20..29 and mirrored into rows 9..20.
    EXPECT_EQ(OriginAt(target, 5, 9), (TPixelOrigin{1, 5, 29}));
    EXPECT_EQ(OriginAt(target, 5, 20), (TPixelOrigin{1, 5, 20}));
    EXPECT_EQ(OriginAt(target, 5, 8).picture, 0);
    EXPECT_EQ(OriginAt(target, 5, 21).picture, 0);
    const QImage before = target;
    // The source rectangle starts at x 50 of a 40-wide picture.
    MirrorCopyRect(target, {0, 0, 40, 30}, source, {50, 0, 60, 30}, true, false);
    EXPECT_EQ(target, before) << "a source wholly outside copies nothing";
}

TEST(BlendBitmapTest, EachTermTruncatedOnItsOwn) {
    struct Case {
        int p, target, source, expected;
    };
    // The target and source terms are truncated one by one: 50% of 255 twice gives 127 + 127 =
    // 254; 99% of 255 and 1% of 0 give 2; 27% of 17 is 4 and 73% of 240 is 175.
    const Case cases[] = {{30, 200, 100, 170}, {0, 200, 100, 200},    {100, 200, 100, 100},
                          {50, 255, 255, 254}, {50, 1, 1, 0},         {99, 255, 0, 2},
                          {1, 0, 255, 2},      {73, 17, 240, 4 + 175}};
    for (const Case& c : cases) {
        QImage target = MakeBitmap(37, 3), source = MakeBitmap(37, 3);
        // Each channel gets its own value so that all three are checked with the same formula.
        target.fill(qRgb(c.target, c.target / 2, 255 - c.target));
        source.fill(qRgb(c.source, c.source / 2, 255 - c.source));
        BlendBitmap(target, source, c.p);
        auto mix = [&](int t, int s) { return t * (100 - c.p) / 100 + s * c.p / 100; };
        // A width of 37 checks the first, a middle and the last column of the last row.
        for (int x : {0, 17, 36}) {
            const QRgb px = target.pixel(x, 2);
            EXPECT_EQ(qRed(px), c.expected) << "p " << c.p;
            EXPECT_EQ(qGreen(px), mix(c.target / 2, c.source / 2));
            EXPECT_EQ(qBlue(px), mix(255 - c.target, 255 - c.source));
            EXPECT_EQ(qAlpha(px), 255);
        }
    }
}

TEST(RotateBitmapTest, ZeroAngleCopiesAndACentreOutsideLeavesEverything) {
    const QImage source = OriginPicture(64, 48, 1);
    QImage target = OriginPicture(64, 48, 0);
    RotateBitmap(target, source, 10, 7, 0.0);
    EXPECT_EQ(target, source);
    QImage untouched = OriginPicture(64, 48, 0);
    const QImage before = untouched;
    // With the centre at (-1, -1) a quarter turn sends every target pixel to a source point off
    // the picture.
    RotateBitmap(untouched, source, -1, -1, std::numbers::pi / 2);
    EXPECT_EQ(untouched, before);
}

TEST(RotateBitmapTest, QuarterTurnTakesThePixelTheFormulaNames) {
    const QImage source = OriginPicture(64, 48, 1);
    QImage target = OriginPicture(64, 48, 0);
    const int cx = 20, cy = 30;
    RotateBitmap(target, source, cx, cy, std::numbers::pi / 2);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // cos = 0, sin = 1: u = cx - (y - cy), v = cy + (x - cx).
            const int u = cx - (y - cy), v = cy + (x - cx);
            const bool inside = u >= 0 && u < 64 && v >= 0 && v < 48;
            // Target pixels whose source falls outside keep their own picture's pixel.
            ASSERT_EQ(OriginAt(target, x, y),
                      (inside ? TPixelOrigin{1, u, v} : TPixelOrigin{0, x, y}))
                << x << "," << y;
        }
}

TEST(RotateBitmapTest, AnyAngleMatchesThePerPixelFormula) {
    const QImage source = OriginPicture(97, 61, 1);
    for (const double theta : {0.3, std::numbers::pi / 4, 1.2, 2.0, -0.7}) {
        // The centres include points just off each corner as well as one inside.
        for (const QPoint c : {QPoint(-1, -1), QPoint(97, 61), QPoint(40, 20), QPoint(-1, 61)}) {
            QImage target = OriginPicture(97, 61, 0);
            RotateBitmap(target, source, c.x(), c.y(), theta);
            for (int y = 0; y < 61; ++y)
                for (int x = 0; x < 97; ++x) {
                    const double dx = x - c.x(), dy = y - c.y();
                    // nearbyint rounds under the default mode, halves to even, and the test
                    // expects the same rounding.
                    const int u =
                        c.x() + int(std::nearbyint(dx * std::cos(theta) - dy * std::sin(theta)));
                    const int v =
                        c.y() + int(std::nearbyint(dx * std::sin(theta) + dy * std::cos(theta)));
                    const bool inside = u >= 0 && u < 97 && v >= 0 && v < 61;
                    ASSERT_EQ(OriginAt(target, x, y),
                              (inside ? TPixelOrigin{1, u, v} : TPixelOrigin{0, x, y}))
                        << "theta " << theta << " centre " << c.x() << "," << c.y() << " at " << x
                        << "," << y;
                }
        }
    }
}
