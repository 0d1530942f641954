/*
 * Checks the integer Region type against QRegion as an oracle. Random rectangle sets from
 * fixed-seed generators must give the same pixels under union, intersection and xor, the same area
 * and bounds, and compare equal however they were built. Polygon fills are checked pixel by pixel
 * against an exact winding count at pixel centres. Round rectangles are checked for mirror
 * symmetry and against the corner ellipse, and DrawThroughRegion against the origin recorded in
 * every pixel. Each test seeds its own mt19937, so a failing round repeats on every run.
 */
#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

std::vector<TRect> RandomRects(std::mt19937& rng, int count, int extent) {
    std::uniform_int_distribution<int> coord(-extent / 4, extent);
    std::uniform_int_distribution<int> size(-extent / 3, extent / 3); // negative: inverted
    std::vector<TRect> rects;
    for (int i = 0; i < count; ++i) {
        const int x = coord(rng), y = coord(rng);
        rects.push_back({x, y, x + size(rng), y + size(rng)});
    }
    return rects;
}

// Inverted rectangles are normalised first, as the region builders rely on.
QRegion Oracle(const std::vector<TRect>& rects) {
    return QRegionOfRects(rects);
}

} // namespace

// Round r uses 1 + r % 40 rectangles for a (round 45 gives 6) and half that plus one for b, so
// small and crowded sets both occur.
TEST(RegionTest, RandomRectangleSetsMatchQRegion) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 200; ++round) {
        const int count = 1 + round % 40;
        const auto a = RandomRects(rng, count, 300);
        const auto b = RandomRects(rng, count / 2 + 1, 300);
        const Region ra = Region::FromRects(a), rb = Region::FromRects(b);
        const QRegion qa = Oracle(a), qb = Oracle(b);
        ASSERT_TRUE(SamePixels(ToQRegion(ra), qa)) << "FromRects, round " << round;
        ASSERT_TRUE(SamePixels(ToQRegion(ra.United(rb)), qa.united(qb))) << "round " << round;
        ASSERT_TRUE(SamePixels(ToQRegion(ra.Intersected(rb)), qa.intersected(qb))) << round;
        ASSERT_TRUE(SamePixels(ToQRegion(ra.Xored(rb)), qa.xored(qb))) << "round " << round;
        // QRegion's rectangles do not overlap, so summing their areas in int64_t gives the exact
        // pixel count to compare with Area.
        EXPECT_EQ(ra.Area(), [&] {
            int64_t area = 0;
            for (const QRect& r : qa) area += int64_t(r.width()) * r.height();
            return area;
        }());
        // An empty region must report the default TRect as its bounds, not whatever an empty
        // QRegion's bounding rectangle would convert to.
        EXPECT_EQ(ra.Bounds(), ra.IsEmpty() ? TRect{} : TRect::FromQRect(qa.boundingRect()));
    }
}

// Equality must depend only on the pixel set. A region folded one rectangle at a time with United,
// one built by FromRects and one built by UnionAll must compare equal. Xor with itself must give
// the default Region, and intersection with itself must give itself.
TEST(RegionTest, EqualPixelSetsCompareEqualWhateverTheirConstruction) {
    std::mt19937 rng(99);
    for (int round = 0; round < 50; ++round) {
        const auto rects = RandomRects(rng, 30, 200);
        Region oneByOne;
        for (const TRect& r : rects) oneByOne = oneByOne.United(Region::FromRect(r));
        std::vector<Region> parts;
        for (const TRect& r : rects) parts.push_back(Region::FromRect(r));
        EXPECT_EQ(Region::FromRects(rects), oneByOne);
        EXPECT_EQ(Region::UnionAll(parts), oneByOne);
        EXPECT_EQ(oneByOne.Xored(oneByOne), Region());
        EXPECT_EQ(oneByOne.Intersected(oneByOne), oneByOne);
    }
}

// Corners lie in -15..60 with sizes up to 20, so shapes end at x or y 79 at most. The scan from
// -20 to 79 therefore compares pixels both inside and outside the region.
TEST(RegionTest, ContainsAgreesWithQRegionPixelByPixel) {
    std::mt19937 rng(7);
    const auto rects = RandomRects(rng, 25, 60);
    const Region region = Region::FromRects(rects);
    const QRegion oracle = Oracle(rects);
    for (int y = -20; y < 80; ++y)
        for (int x = -20; x < 80; ++x)
            ASSERT_EQ(region.Contains(x, y), oracle.contains(QPoint(x, y))) << x << "," << y;
}

// Right and bottom are exclusive, as the loops of the round-rectangle test show, so a rectangle
// with equal left and right, or equal top and bottom, covers no pixel.
TEST(RegionTest, InvertedAndEmptyRectangles) {
    EXPECT_EQ(Region::FromRect({10, 5, 2, 1}), Region::FromRect({2, 1, 10, 5}));
    EXPECT_TRUE(Region::FromRect({3, 3, 3, 9}).IsEmpty());
    EXPECT_TRUE(Region::FromRects({{0, 0, 0, 5}, {4, 4, 9, 4}}).IsEmpty());
    EXPECT_TRUE(Region::FromRects({}).IsEmpty());
    EXPECT_TRUE(Region::UnionAll({}).IsEmpty());
}

// The oracle of the polygon rule: a pixel is inside when its centre is, by the non-zero
// winding number, with exact integer arithmetic on doubled coordinates. Edges crossing the
// centre's row at exactly the centre count when the pixel lies to their right (left edges in).
int WindingAtCentre(const std::vector<QPoint>& poly, int px, int py) {
    // Doubling keeps every value an integer. Pixel 3's centre at 3.5 becomes 7, and vertex 5
    // becomes 10.
    const int64_t cx = 2 * int64_t(px) + 1, cy = 2 * int64_t(py) + 1;
    int winding = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const int64_t x1 = 2 * poly[i].x(), y1 = 2 * poly[i].y();
        const int64_t x2 = 2 * poly[(i + 1) % poly.size()].x(),
                      y2 = 2 * poly[(i + 1) % poly.size()].y();
        // A horizontal edge never crosses a row of centres.
        if (y1 == y2) continue;
        const bool down = y2 > y1;
        const int64_t lo = down ? y1 : y2, hi = down ? y2 : y1;
        // cy is odd and every doubled vertex y is even, so a centre row never passes through a
        // vertex and the half-open range never meets an endpoint.
        if (cy < lo || cy >= hi) continue;
        // Side of the centre against the edge: cross product, sign normalised to a downward edge.
        const int64_t cross = (x2 - x1) * (cy - y1) - (y2 - y1) * (cx - x1);
        // With y growing downward, a centre right of the downward edge (0,0) to (0,20) at cx 10
        // gives cross = 0 - 20 * 10 = -200, which is negative.
        const bool centreAtOrRightOfEdge = down ? cross <= 0 : cross >= 0;
        // Downward edges add one and upward edges subtract one, so a pixel covered twice counts 2
        // and a path traced back over itself sums to 0.
        if (centreAtOrRightOfEdge) winding += down ? 1 : -1;
    }
    return winding;
}

// The scan window, -15..619 by -15..419, contains every listed polygon, including the wedge that
// reaches (400, 600).
TEST(RegionTest, PolygonsFillPixelsWhoseCentresLieInsideByTheWindingRule) {
    const std::vector<std::vector<QPoint>> polygons = {
        {{0, 0}, {48, 0}, {0, 36}, {0, 0}},             // a grid triangle
        {{400, 300}, {0, 600}, {0, 420}},               // a wedge from the centre
        {{5, 5}, {5, 5}, {5, 5}},                       // degenerate
        {{0, 0}, {30, 10}, {0, 20}, {30, 30}, {0, 40}}, // zigzag
        {{0, 0},
         {40, 0},
         {40, 40},
         {10, 40},
         {10, 10},
         {30, 10}, // self-overlapping:
         {30, 30},
         {0, 30}}, //   winding 2 inside
        {{-10, -7}, {33, 3}, {7, 41}},
        {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {0, 10}, {10, 10}, {10, 0}}, // cancels
    };
    for (const auto& poly : polygons) {
        const Region region = Region::FromPolygon(poly);
        int expectedArea = 0;
        for (int y = -15; y < 620; ++y)
            for (int x = -15; x < 420; ++x) {
                const bool inside = WindingAtCentre(poly, x, y) != 0;
                expectedArea += inside;
                // The test stops at the first wrong pixel, so one broken polygon reports one pixel
                // instead of thousands.
                if (region.Contains(x, y) != inside) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " of polygon with first point "
                                  << poly[0].x() << "," << poly[0].y();
                    return;
                }
            }
        // Comparing areas also catches pixels the region holds outside the scanned window.
        EXPECT_EQ(region.Area(), expectedArea);
    }
}

// The two triangles split the box along its diagonal. The centre rule must give each pixel on that
// diagonal to exactly one of them, with no overlap and no gap.
TEST(RegionTest, TrianglesSharingAnEdgeShareNoPixel) {
    const Region a = Region::FromPolygon({{0, 0}, {50, 0}, {0, 37}});
    const Region b = Region::FromPolygon({{50, 0}, {50, 37}, {0, 37}});
    EXPECT_TRUE(a.Intersected(b).IsEmpty());
    EXPECT_EQ(a.United(b), Region::FromRect({0, 0, 50, 37})) << "and together they tile the box";
}

// A zero ellipse width or height leaves square corners. The inverted rectangle is normalised, and
// a zero-width rectangle stays empty whatever the ellipse.
TEST(RegionTest, RoundRectWithoutEllipseIsTheRectangle) {
    EXPECT_EQ(Region::FromRoundRect({3, 4, 50, 60}, 0, 20), Region::FromRect({3, 4, 50, 60}));
    EXPECT_EQ(Region::FromRoundRect({50, 60, 3, 4}, 30, 0), Region::FromRect({3, 4, 50, 60}));
    EXPECT_TRUE(Region::FromRoundRect({3, 4, 3, 60}, 10, 10).IsEmpty());
}

// Ellipses wider or taller than the rectangle are cut down to it. The 300 by 300 ellipse in a 100
// by 40 box acts as 100 by 40, an inscribed ellipse.
TEST(RegionTest, RoundRectIsSymmetricAndCutsItsCornersByTheEllipse) {
    struct Case {
        TRect r;
        int ew, eh;
    };
    const Case cases[] = {{{0, 0, 101, 61}, 40, 30},
                          {{-20, 10, 80, 50}, 300, 300}, // reduced
                          {{0, 0, 64, 64}, 64, 64},
                          {{5, 5, 200, 40}, 432, 324}};
    for (const Case& c : cases) {
        const Region region = Region::FromRoundRect(c.r, c.ew, c.eh);
        const TRect r = c.r;
        EXPECT_EQ(region.Bounds(), r) << "touches all four sides";
        // These are the semi-axes after clamping. {0,0,101,61} with 40 by 30 gives a = 20 and b =
        // 15, and the 100 by 40 box with 300 by 300 gives a = 50 and b = 20.
        const double a = std::min(c.ew, r.Width()) / 2.0, b = std::min(c.eh, r.Height()) / 2.0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                // These are the mirror pixels across the vertical and horizontal centre lines. In
                // a box from 0 to 101, x = 0 pairs with 100.
                const int mx = r.Left + r.Right - 1 - x, my = r.Top + r.Bottom - 1 - y;
                ASSERT_EQ(region.Contains(x, y), region.Contains(mx, y)) << x << "," << y;
                ASSERT_EQ(region.Contains(x, y), region.Contains(x, my)) << x << "," << y;
                // Pixels whose centre is clearly inside or outside the top-left corner ellipse.
                const double ex = r.Left + a, ey = r.Top + b;
                const double px = x + 0.5, py = y + 0.5;
                // Only centres in the top-left quarter of the corner ellipse's box are tested, and
                // the symmetry checks carry the result to the other three corners.
                if (px >= ex || py >= ey) continue;
                const double d = std::pow((px - ex) / a, 2) + std::pow((py - ey) / b, 2);
                // Centres with d between 0.98 and 1.02 lie close to the ellipse and may fall
                // either way, so they are not checked.
                if (d < 0.98) {
                    ASSERT_TRUE(region.Contains(x, y)) << x << "," << y;
                }
                if (d > 1.02) {
                    ASSERT_FALSE(region.Contains(x, y)) << x << "," << y;
                }
            }
        // A full ellipse has about the ellipse's area.
        if (c.ew >= r.Width() && c.eh >= r.Height()) {
            // This holds for the last three cases. For the 64 by 64 box, a = b = 32, so about 3217
            // pixels are expected, within 1 percent.
            EXPECT_NEAR(double(region.Area()), M_PI * a * b, 0.01 * M_PI * a * b);
        }
    }
}

// The source carries tag 1 and the target tag 0. The clip reaches past the picture on both sides
// and includes a 2 by 1 strip. Every pixel must keep its own x and y and carry tag 1 exactly where
// the clip covers it, so nothing is shifted and the parts of the clip outside the picture change
// nothing.
TEST(RegionTest, DrawThroughRegionCopiesOnlyCoveredPixelsInsideThePicture) {
    const QImage source = OriginPicture(40, 30, 1);
    QImage target = OriginPicture(40, 30, 0);
    const Region clip = Region::FromRects({{-10, -10, 5, 5}, {30, 20, 90, 90}, {10, 12, 12, 13}});
    DrawThroughRegion(target, source, clip);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(OriginAt(target, x, y), (TPixelOrigin{clip.Contains(x, y) ? 1 : 0, x, y}));
}

// Round r fills r + 1 random polygons of 3 to 5 vertices. FromPolygons must equal the union of
// separate fills, so overlapping polygons of opposite orientation must not cancel each other as
// one shared winding count would.
TEST(RegionTest, ManyPolygonsAtOnceEqualTheUnionOfEachFill) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> coord(-30, 230);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::vector<QPoint>> polygons;
        std::vector<Region> parts;
        for (int i = 0; i < 1 + round; ++i) {
            std::vector<QPoint> poly;
            for (int k = 0; k < 3 + i % 3; ++k) poly.push_back(QPoint(coord(rng), coord(rng)));
            parts.push_back(Region::FromPolygon(poly));
            polygons.push_back(poly);
        }
        EXPECT_EQ(Region::FromPolygons(polygons), Region::UnionAll(parts)) << "round " << round;
    }
}
