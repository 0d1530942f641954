#include "EffectTestSupport.h"
#include "TransitionTestSupport.h"

#include "platform/Random.h"
#include "transition/Orvelscreen.h"
#include "transition/RectangleEffects.h"
#include "transition/RegionEffects.h"

#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QPaintEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include <map>
#include <numbers>
#include <set>
#include <string>

namespace {

TCopyParts PartsOf(int style, const TFrameSetup& f) {
    return EffectEntry(style)->Copy(f);
}

std::vector<TCopyPart> PartList(const TCopyParts& parts) {
    return {parts.Parts.begin(), parts.Parts.begin() + parts.Count};
}

// The effects whose earlier parts show at P = 0.
const std::set<int> kShowAtZero = {12, 13, 29, 30, 55, 56, 57};

} // namespace

TEST(EffectTableTest, EveryEffectHasOneEntryOfItsGroupAndFamily) {
    EXPECT_EQ(EffectEntry(0), nullptr);
    EXPECT_EQ(EffectEntry(128), nullptr);
    EXPECT_EQ(EffectEntry(-1), nullptr);
    std::map<std::string, int> families;
    for (int style = 1; style <= 127; ++style) {
        const TEffectEntry* e = EffectEntry(style);
        ASSERT_NE(e, nullptr) << style;
        const TEffectGroup group = style <= 57                      ? TEffectGroup::Copy
                                   : (style >= 118 && style <= 122) ? TEffectGroup::Direct
                                                                    : TEffectGroup::Region;
        EXPECT_EQ(e->Group, group) << style;
        EXPECT_EQ(e->Copy != nullptr, group == TEffectGroup::Copy) << style;
        EXPECT_EQ(e->RegionFn != nullptr, group == TEffectGroup::Region) << style;
        EXPECT_EQ(e->Direct != nullptr, group == TEffectGroup::Direct) << style;
        ++families[e->Family];
    }
    const std::map<std::string, int> expected = {
        {"StretchIn", 11},  {"SlideIn", 8},      {"Wipe", 11},        {"Unzoom", 11},
        {"SplitWipe", 4},   {"SplitStretch", 3}, {"SmearWipe", 4},    {"QuarterSlide", 1},
        {"FoldWipe", 4},    {"CurveWipe", 8},    {"Iris", 2},         {"Blinds", 24},
        {"RaggedWipe", 18}, {"TriangleWipe", 8}, {"SprinkleWipe", 4}, {"Speckle", 1},
        {"Crossfade", 1},   {"RotateIn", 4}};
    EXPECT_EQ(families, expected);
}

TEST(FrameSetupTest, WorkedExamples) {
    const TFrameSetup portrait = MakeFrameSetup(600, 800, 30, 4);
    EXPECT_EQ(portrait.SweepY, 240);
    EXPECT_EQ(portrait.SweepX, 180);
    const TFrameSetup odd = MakeFrameSetup(333, 777, 50, 4);
    EXPECT_EQ(odd.SweepY, 389);
    EXPECT_EQ(odd.SweepX, 167);
    EXPECT_EQ(MakeFrameSetup(800, 600, 30, 4).SnapMargin, 36);
}

// Every effect ends on exactly the new picture, whatever the size and the random draws.
TEST(EffectFrameTest, FullProgressShowsExactlyTheNewPicture) {
    for (const QSize size : {QSize(800, 600), QSize(61, 97), QSize(7, 5), QSize(1, 1)}) {
        const QImage oldPicture = OriginPicture(size.width(), size.height(), 0);
        const QImage newPicture = OriginPicture(size.width(), size.height(), 1);
        for (int style = 1; style <= 127; ++style) {
            SetRandSeed(uint32_t(style));
            ASSERT_EQ(ComposeFrame(style, oldPicture, newPicture, 100), newPicture)
                << "effect " << style << " at " << size.width() << "x" << size.height();
        }
    }
}

TEST(EffectFrameTest, ZeroProgressShowsTheOldPictureSaveTheEarlierParts) {
    for (const QSize size : {QSize(800, 600), QSize(61, 97)}) {
        const QImage oldPicture = OriginPicture(size.width(), size.height(), 0);
        const QImage newPicture = OriginPicture(size.width(), size.height(), 1);
        for (int style = 1; style <= 127; ++style) {
            if (kShowAtZero.count(style)) continue;
            SetRandSeed(uint32_t(style));
            ASSERT_EQ(ComposeFrame(style, oldPicture, newPicture, 0), oldPicture)
                << "effect " << style;
        }
    }
}

// At P = 0 the earlier parts of the split and quarter effects still draw: exactly these pixels.
TEST(EffectFrameTest, EarlierPartsAtZeroProgressChangeExactlyTheirPixels) {
    const int W = 800, H = 600, hw = 400, hh = 300;
    const QImage oldPicture = OriginPicture(W, H, 0);
    const QImage newPicture = OriginPicture(W, H, 1);
    // For each effect: which screen pixels change, and the new-picture area they come from
    // (in place when the area is empty, else any pixel of that area on the same row/column).
    struct Changed {
        TRect pixels;
        TRect from;      // empty: the same pixel of the new picture
        QPoint offset{}; // unscaled copies: new pixel = screen pixel + offset
        bool unscaled = false;
    };
    const std::map<int, std::vector<Changed>> cases = {
        {12, {{{0, 0, 1, H}, {}}}},
        {29, {{{0, 0, W, 1}, {}}}},
        {13, {{{0, 0, 1, H}, {0, 0, hw + 1, H}}}},
        {30, {{{0, 0, W, 1}, {0, 0, W, hh + 1}}}},
        {55, {{{0, 0, 1, 1}, {}}, {{0, H - 1, 1, H}, {}}, {{W - 1, H - 1, W, H}, {}}}},
        {56, {{{0, 0, 1, 1}, {0, 0, hw + 1, hh + 1}}}},
        // The right-most column of the top-left quarter at the left edge, the bottom row of
        // the top-right quarter at the top edge, both unscaled.
        {57, {{{0, 0, 1, hh + 1}, {}, {hw, 0}, true}, {{hw - 1, 0, W, 1}, {}, {0, hh}, true}}},
    };
    for (const auto& [style, changes] : cases) {
        const QImage frame = ComposeFrame(style, oldPicture, newPicture, 0);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const TPixelOrigin o = OriginAt(frame, x, y);
                const Changed* c = nullptr;
                for (const Changed& ch : changes)
                    if (Region::FromRect(ch.pixels).Contains(x, y)) c = &ch;
                if (!c) {
                    ASSERT_EQ(o, (TPixelOrigin{0, x, y}))
                        << "effect " << style << " at " << x << "," << y;
                } else if (c->unscaled) {
                    ASSERT_EQ(o, (TPixelOrigin{1, x + c->offset.x(), y + c->offset.y()}))
                        << "effect " << style << " at " << x << "," << y;
                } else if (c->from.IsEmpty()) {
                    ASSERT_EQ(o, (TPixelOrigin{1, x, y}))
                        << "effect " << style << " at " << x << "," << y;
                } else {
                    ASSERT_EQ(o.picture, 1) << "effect " << style;
                    ASSERT_TRUE(Region::FromRect(c->from).Contains(o.x, o.y))
                        << "effect " << style << " at " << x << "," << y << " took " << o.x << ","
                        << o.y;
                    if (c->pixels.Height() > 1) {
                        ASSERT_EQ(o.y, y) << "rows map to themselves";
                    }
                    if (c->pixels.Width() > 1) {
                        ASSERT_EQ(o.x, x) << "columns map to themselves";
                    }
                }
            }
    }
}

TEST(RectangleEffectsTest, WorkedExamplesAt800x600Progress30) {
    const TFrameSetup f = MakeFrameSetup(800, 600, 30, 4);
    ASSERT_EQ(f.SweepX, 240);
    ASSERT_EQ(f.SweepY, 180);
    const TRect whole{0, 0, 800, 600};
    struct Case {
        int style;
        std::vector<TCopyPart> parts;
    };
    const Case cases[] = {
        {1, {{{560, 0, 800, 600}, whole}}},
        {9, {{{-560, 0, 1360, 600}, {280, 0, 520, 600}}}},
        {3, {{{560, 0, 1360, 600}, whole}}},
        {51, {{{-560, -420, 1360, 1020}, {280, 210, 520, 390}}}},
        {14,
         {{{240, 0, 320, 600}, {320, 0, 400, 600}, true, false},
          {{0, 0, 240, 600}, {0, 0, 240, 600}}}},
        {32,
         {{{0, 360, 800, 420}, {0, 300, 800, 360}, false, true},
          {{0, 420, 800, 600}, {0, 420, 800, 600}}}},
        {17, {{{560, 0, 800, 600}, {560, 0, 800, 600}}, {{0, 0, 560, 600}, {520, 0, 560, 600}}}},
        {56,
         {{{0, 0, 121, 91}, {0, 0, 401, 301}},
          {{0, 510, 121, 600}, {0, 301, 401, 600}},
          {{680, 510, 800, 600}, {401, 301, 800, 600}},
          {{680, 0, 800, 91}, {401, 0, 800, 301}}}},
        {57,
         {{{-280, 0, 121, 301}, {0, 0, 401, 301}},
          {{399, -210, 800, 91}, {399, 0, 800, 301}},
          {{680, 299, 1080, 600}, {401, 299, 800, 600}},
          {{0, 510, 401, 810}, {0, 301, 401, 600}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(PartList(PartsOf(c.style, f)), c.parts) << c.style;
}

TEST(RectangleEffectsTest, FoldBandWidthByItsThreeRules) {
    struct Case {
        int s, L, b;
    };
    const Case cases[] = {{240, 800, 80}, {100, 800, 50}, {159, 800, 79}, {160, 800, 80},
                          {700, 800, 50}, {640, 800, 80}, {800, 800, 0},  {0, 800, 0}};
    for (const Case& c : cases) EXPECT_EQ(FoldBandWidth(c.s, c.L), c.b) << c.s;
}

TEST(RectangleEffectsTest, SingleCopiesCoverTheWholePictureAtFullProgress) {
    const TFrameSetup f = MakeFrameSetup(333, 777, 100, 4);
    for (int style = 1; style <= 57; ++style) {
        const TCopyParts parts = PartsOf(style, f);
        if (parts.Count == 1) {
            EXPECT_EQ(parts.Parts[0], (TCopyPart{{0, 0, 333, 777}, {0, 0, 333, 777}})) << style;
        }
    }
}

TEST(RectangleEffectsTest, EachPixelComesFromWhereTheEffectSays) {
    const QImage oldPicture = OriginPicture(800, 600, 0);
    const QImage newPicture = OriginPicture(800, 600, 1);
    // Slide from the right at P = 30: new column x - 560 at screen column x >= 560.
    QImage frame = ComposeFrame(3, oldPicture, newPicture, 30);
    EXPECT_EQ(OriginAt(frame, 559, 10), (TPixelOrigin{0, 559, 10}));
    EXPECT_EQ(OriginAt(frame, 560, 10), (TPixelOrigin{1, 0, 10}));
    EXPECT_EQ(OriginAt(frame, 799, 599), (TPixelOrigin{1, 239, 599}));
    // Wipe from the left: in place.
    frame = ComposeFrame(5, oldPicture, newPicture, 30);
    EXPECT_EQ(OriginAt(frame, 239, 5), (TPixelOrigin{1, 239, 5}));
    EXPECT_EQ(OriginAt(frame, 240, 5), (TPixelOrigin{0, 240, 5}));
    // Fold from the left: in place up to the edge, then the next columns mirrored back to the
    // fold line at 320, then the old picture.
    frame = ComposeFrame(14, oldPicture, newPicture, 30);
    EXPECT_EQ(OriginAt(frame, 239, 5), (TPixelOrigin{1, 239, 5}));
    int previous = 400;
    for (int x = 240; x <= 320; ++x) {
        const TPixelOrigin o = OriginAt(frame, x, 5);
        ASSERT_EQ(o.picture, 1);
        ASSERT_TRUE(o.x >= 320 && o.x < 400 && o.x <= previous) << x;
        previous = o.x;
    }
    EXPECT_EQ(OriginAt(frame, 320, 5).x, 320);
    EXPECT_EQ(OriginAt(frame, 321, 5), (TPixelOrigin{0, 321, 5}));
    // Stretch from the right: all 800 columns squeezed into 240, in order.
    frame = ComposeFrame(1, oldPicture, newPicture, 30);
    int last = -1;
    for (int x = 560; x < 800; ++x) {
        const TPixelOrigin o = OriginAt(frame, x, 9);
        ASSERT_TRUE(o.picture == 1 && o.y == 9 && o.x > last) << x;
        last = o.x;
    }
    EXPECT_GE(last, 796);
}

TEST(RectangleEffectsTest, RepaintNamesEachPartAsGiven) {
    const QImage oldPicture = OriginPicture(800, 600, 0);
    const QImage newPicture = OriginPicture(800, 600, 1);
    std::vector<TRect> painted;
    ComposeFrame(57, oldPicture, newPicture, 30, 4, &painted);
    EXPECT_EQ(
        painted,
        (std::vector<TRect>{
            {-280, 0, 121, 301}, {399, -210, 800, 91}, {680, 299, 1080, 600}, {0, 510, 401, 810}}));
    painted.clear();
    ComposeFrame(14, oldPicture, newPicture, 30, 4, &painted);
    EXPECT_EQ(painted, (std::vector<TRect>{{240, 0, 320, 600}, {0, 0, 240, 600}}));
    painted.clear();
    ComposeFrame(84, oldPicture, newPicture, 30, 4, &painted);
    EXPECT_EQ(painted, (std::vector<TRect>{{0, 0, 800, 600}}));
}

TEST(RegionEffectsTest, WorkedExamplesAt800x600Progress30) {
    const TFrameSetup f = MakeFrameSetup(800, 600, 30, 4);
    EXPECT_EQ(RoundRectOf(58, f), (TRoundRectShape{{-1600, -5, 480, 605}, 1600, 1600}));
    EXPECT_EQ(RoundRectOf(59, f), (TRoundRectShape{{320, -5, 2400, 605}, 1600, 1600}));
    EXPECT_EQ(RoundRectOf(69, f), (TRoundRectShape{{-5, -1200, 805, 360}, 1200, 1200}));
    EXPECT_EQ(RoundRectOf(70, f), (TRoundRectShape{{-5, 240, 805, 1800}, 1200, 1200}));
    EXPECT_EQ(RoundRectOf(80, f), (TRoundRectShape{{-1600, -1200, 480, 360}, 1600, 1200}));
    EXPECT_EQ(RoundRectOf(81, f), (TRoundRectShape{{320, -1200, 2400, 360}, 1600, 1200}));
    EXPECT_EQ(RoundRectOf(82, f), (TRoundRectShape{{-1600, 240, 480, 1800}, 1600, 1200}));
    EXPECT_EQ(RoundRectOf(83, f), (TRoundRectShape{{320, 240, 2400, 1800}, 1200, 1200}));
    EXPECT_EQ(RoundRectOf(84, f), (TRoundRectShape{{160, 120, 640, 480}, 432, 324}));
    EXPECT_EQ(RoundRectOf(85, f), (TRoundRectShape{{-160, -120, 960, 720}, 1008, 756}));
    EXPECT_EQ(BlindsCalls(60, f), (std::vector<TBlindsArgs>{{480, 0, 800, 600, 1, 0, 36}}));
    EXPECT_EQ(BlindsCalls(64, f), (std::vector<TBlindsArgs>{{240, 0, 800, 600, 3, 0, 0}}));
    EXPECT_EQ(BlindsCalls(99, f), (std::vector<TBlindsArgs>{{480, 360, 800, 600, 1, 1, 36},
                                                            {480, 360, 800, 600, 2, 2, 36}}));
    EXPECT_EQ(RaggedArgs(101, f), (TRaggedArgs{240, 180, 800, 600, 1, 2}));
    auto tri = [](int a, int b, int c, int d, int e, int g) {
        return TTriangle{QPoint(a, b), QPoint(c, d), QPoint(e, g)};
    };
    EXPECT_EQ(WipeTriangles(116, f),
              (std::vector<TTriangle>{tri(400, 300, 0, 600, 0, 420), tri(0, 0, 240, 0, 400, 300),
                                      tri(560, 600, 400, 300, 800, 600),
                                      tri(400, 300, 800, 0, 800, 180)}));
    const std::vector<TTriangle> grid = WipeTriangles(117, f);
    ASSERT_EQ(grid.size(), 100u);
    EXPECT_EQ(grid.front(), tri(0, 0, 48, 0, 0, 36));
    EXPECT_EQ(grid.back(), tri(720, 540, 768, 540, 720, 576));
}

TEST(RegionEffectsTest, ArgumentsOfAnotherFamilyAreEmpty) {
    const TFrameSetup f = MakeFrameSetup(800, 600, 30, 4);
    EXPECT_EQ(RoundRectOf(60, f), TRoundRectShape{});
    EXPECT_TRUE(BlindsCalls(58, f).empty());
    EXPECT_EQ(RaggedArgs(1, f), TRaggedArgs{});
    EXPECT_TRUE(WipeTriangles(200, f).empty());
    EXPECT_EQ(SprinkleCodes(127), (std::pair{0, 0}));
    EXPECT_EQ(RotationOf(118, f).theta, 0.0);
}

TEST(RegionEffectsTest, FramesShowTheNewPictureExactlyInsideTheRegion) {
    const QImage oldPicture = OriginPicture(200, 150, 0);
    const QImage newPicture = OriginPicture(200, 150, 1);
    for (int style : {58, 70, 83, 84, 85, 60, 64, 99, 110, 114, 116, 117, 65, 109, 123, 127}) {
        for (int p : {7, 30, 63}) {
            const TFrameSetup f = MakeFrameSetup(200, 150, p, 4);
            SetRandSeed(42);
            const std::optional<Region> region = EffectEntry(style)->RegionFn(f);
            SetRandSeed(42);
            const QImage frame = ComposeFrame(style, oldPicture, newPicture, p);
            for (int y = 0; y < 150; ++y)
                for (int x = 0; x < 200; ++x) {
                    const bool in = region && region->Contains(x, y);
                    ASSERT_EQ(OriginAt(frame, x, y), (TPixelOrigin{in ? 1 : 0, x, y}))
                        << "effect " << style << " P " << p << " at " << x << "," << y;
                }
        }
    }
}

TEST(RegionEffectsTest, BlindsSnapToFullWidthNearTheSide) {
    // Effect 60 at 800 x 600, Step 4 (margin 36).
    struct Case {
        int p;
        int firstColumn;
    };
    const Case cases[] = {{50, 0}, {48, 0}, {46, 64}};
    for (const Case& c : cases) {
        const std::optional<Region> r = EffectEntry(60)->RegionFn(MakeFrameSetup(800, 600, c.p, 4));
        ASSERT_TRUE(r);
        for (int y : {0, 4, 10, 590}) {
            EXPECT_TRUE(r->Contains(c.firstColumn, y) && r->Contains(799, y))
                << c.p << " row " << y;
            if (c.firstColumn > 0) {
                EXPECT_FALSE(r->Contains(c.firstColumn - 1, y)) << c.p;
            }
        }
        EXPECT_FALSE(r->Contains(799, 5)) << "second stripes still empty at P " << c.p;
    }
}

TEST(RegionEffectsTest, ClosingIrisOpensFromTheCorners) {
    const TRect picture{0, 0, 800, 600};
    auto regionAt = [](int p) {
        return *EffectEntry(85)->RegionFn(MakeFrameSetup(800, 600, p, 4));
    };
    EXPECT_TRUE(regionAt(0).Intersected(Region::FromRect(picture)).IsEmpty());
    EXPECT_TRUE(regionAt(1).Intersected(Region::FromRect(picture)).IsEmpty());
    const Region early = regionAt(40);
    EXPECT_TRUE(early.Contains(0, 0) && early.Contains(799, 599) && early.Contains(0, 599));
    EXPECT_FALSE(early.Contains(400, 300) || early.Contains(400, 0) || early.Contains(0, 300));
    EXPECT_EQ(regionAt(100), Region::FromRect(picture));
}

TEST(RegionEffectsTest, SpeckleAndSprinkleEnds) {
    SetRandSeed(8);
    EXPECT_FALSE(EffectEntry(127)->RegionFn(MakeFrameSetup(800, 600, 0, 4)));
    // P = 1: squares of side 24 at about one grid point in a hundred (67 x 50 points).
    int total = 0;
    for (int frame = 0; frame < 20; ++frame) {
        const std::optional<Region> r = EffectEntry(127)->RegionFn(MakeFrameSetup(800, 600, 1, 4));
        if (r) total += int(r->Intersected(Region::FromRect({0, 0, 800, 600})).Area() > 0);
        if (r) {
            EXPECT_LE(r->Area(), 24 * 24 * 100);
        }
    }
    EXPECT_GE(total, 15) << "most frames show some squares";
    for (int style = 123; style <= 126; ++style) {
        const std::optional<Region> r =
            EffectEntry(style)->RegionFn(MakeFrameSetup(800, 600, 100, 4));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Intersected(Region::FromRect({0, 0, 800, 600})),
                  Region::FromRect({0, 0, 800, 600}))
            << "solid part covers the picture, effect " << style;
    }
}

TEST(RegionEffectsTest, RandomEffectsRepeatWithTheSameSeed) {
    const QImage oldPicture = OriginPicture(160, 120, 0);
    const QImage newPicture = OriginPicture(160, 120, 1);
    for (int style : {65, 101, 109, 123, 126, 127}) {
        SetRandSeed(5);
        const QImage a = ComposeFrame(style, oldPicture, newPicture, 40);
        SetRandSeed(5);
        const QImage b = ComposeFrame(style, oldPicture, newPicture, 40);
        EXPECT_EQ(a, b) << style;
        EXPECT_NE(a, oldPicture) << style;
    }
}

TEST(DirectEffectsTest, CrossfadeHalfwayTruncatesEachHalf) {
    QImage oldPicture = MakeBitmap(10, 4), newPicture = MakeBitmap(10, 4);
    oldPicture.fill(qRgb(255, 10, 201));
    newPicture.fill(qRgb(255, 3, 0));
    const QImage frame = ComposeFrame(118, oldPicture, newPicture, 50);
    EXPECT_EQ(frame.pixel(3, 2), qRgb(254, 5 + 1, 100));
    EXPECT_EQ(ComposeFrame(118, oldPicture, newPicture, 0), oldPicture);
}

TEST(DirectEffectsTest, RotationsTurnInAboutACornerOutside) {
    const QImage oldPicture = OriginPicture(120, 90, 0);
    const QImage newPicture = OriginPicture(120, 90, 1);
    struct Case {
        int style, cx, cy;
    };
    const Case cases[] = {{119, -1, -1}, {120, -1, 90}, {121, 120, -1}, {122, 120, 90}};
    for (const Case& c : cases) {
        const TRotation r = RotationOf(c.style, MakeFrameSetup(120, 90, 0, 4));
        EXPECT_EQ(r.cx, c.cx);
        EXPECT_EQ(r.cy, c.cy);
        EXPECT_DOUBLE_EQ(r.theta, std::numbers::pi / 2);
        EXPECT_EQ(ComposeFrame(c.style, oldPicture, newPicture, 0), oldPicture) << c.style;
        EXPECT_EQ(RotationOf(c.style, MakeFrameSetup(120, 90, 100, 4)).theta, 0.0);
        // Halfway the new picture covers part of the frame, turned about the corner.
        const QImage half = ComposeFrame(c.style, oldPicture, newPicture, 50);
        int fromNew = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 120; ++x) fromNew += OriginAt(half, x, y).picture;
        EXPECT_GT(fromNew, 120 * 90 / 10) << c.style;
        EXPECT_LT(fromNew, 120 * 90) << c.style;
    }
}

// Worked frames of every effect, kept in tests/data/effect-frames.txt: for each effect, size
// and progress the number of pixels that show the new picture and a fingerprint of the whole
// frame (the first 16 hex digits of the SHA-256 of its pixels, row by row). The frames were
// made once by this code and reviewed: at 800x600 the wipes', slides' and stretches' counts
// are their swept areas (240·600, 240·180 from a corner), one-way blinds' 30 % and 86..93's
// 1 - 0.7² of the picture, the corner triangles' 480·360/2, the curve wipes' and
// irises' equal a model that counts the pixel centres inside their rounded rectangles, and
// mirrored effects have equal counts (the rotations within 4 pixels). Any change to any pixel
// of any effect shows here, named by effect. To write the file anew after a deliberate change
// to what an effect draws, run this test with IMAGESAVER_REWRITE_FRAMES set to the file's
// path, and review the difference.
TEST(EffectFrameTest, WorkedFramesOfEveryEffect) {
    struct Frame {
        int w, h, p;
    };
    const Frame frames[] = {{800, 600, 30}, {61, 97, 63}};
    const auto key = [](int style, const Frame& f) {
        return QStringLiteral("%1 %2 %3 %4").arg(style).arg(f.w).arg(f.h).arg(f.p);
    };
    std::map<QString, QString> known; // "effect W H P" -> "newPixels fingerprint"
    const QString table = TestDataDir() + QStringLiteral("/effect-frames.txt");
    for (const QByteArray& line : ReadBytes(table).split('\n')) {
        const QStringList fields = QString::fromLatin1(line).split(u' ');
        if (fields.size() == 6 && !line.startsWith('#'))
            known[fields.mid(0, 4).join(u' ')] = fields.mid(4).join(u' ');
    }
    QString written = QStringLiteral("# effect width height progress newPixels fingerprint\n");
    for (const Frame& f : frames) {
        const QImage oldPicture = OriginPicture(f.w, f.h, 0);
        const QImage newPicture = OriginPicture(f.w, f.h, 1);
        for (int style = 1; style <= 127; ++style) {
            SetRandSeed(uint32_t(style));
            const QImage frame = ComposeFrame(style, oldPicture, newPicture, f.p);
            int fromNew = 0;
            QCryptographicHash hash(QCryptographicHash::Sha256);
            for (int y = 0; y < f.h; ++y) {
                for (int x = 0; x < f.w; ++x) fromNew += OriginAt(frame, x, y).picture;
                hash.addData(QByteArrayView(frame.constScanLine(y), qsizetype(f.w) * 4));
            }
            const QString worked = QStringLiteral("%1 %2").arg(fromNew).arg(
                QString::fromLatin1(hash.result().toHex().left(16)));
            written += key(style, f) + u' ' + worked + u'\n';
            EXPECT_EQ(known[key(style, f)].toStdString(), worked.toStdString())
                << "effect " << style << " at " << f.w << "x" << f.h << ", progress " << f.p
                << ": new pixels and fingerprint";
        }
    }
    if (const QByteArray path = qgetenv("IMAGESAVER_REWRITE_FRAMES"); !path.isEmpty()) {
        WriteBytes(QString::fromLocal8Bit(path), written.toLatin1());
        ADD_FAILURE() << "wrote " << path.constData() << ": review it, then run without the variable";
    }
}

// The component's own frame composition draws what the effect table describes: a manual
// transition from A to B, frames compared with the ones composed here from the same seed.
TEST(EffectFrameTest, TheComponentDrawsTheSameFrames) {
    const QImage A = OriginPicture(96, 64, 0), B = OriginPicture(96, 64, 1);
    TOrvelscreen screen;
    PrepareManualTransition(screen, A, B);
    for (int style : {1, 14, 57, 13, 58, 85, 99, 101, 116, 117, 118, 120, 123, 127}) {
        screen.SetStyle(TShowStyle(style));
        for (int p : {35, 70, 0}) { // each a change of Progress, so each draws a frame
            SetRandSeed(uint32_t(style * 100 + p));
            screen.SetProgress(p);
            SetRandSeed(uint32_t(style * 100 + p));
            EXPECT_EQ(screen.ScreenBitmap(), ComposeFrame(style, A, B, p))
                << "effect " << style << " at " << p;
        }
    }
    screen.StopTransition();
}

// What the platform would show of a component: each repaint copies the component's screen
// bitmap into `Shown`, clipped to the area being repainted.
class TPaintRecorder : public QObject {
public:
    TPaintRecorder(TOrvelscreen& screen, const QImage& shown) : Screen(screen), Shown(shown) {
        Screen.installEventFilter(this);
    }
    ~TPaintRecorder() override { Screen.removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            QPainter painter(&Shown);
            painter.setClipRegion(static_cast<QPaintEvent*>(event)->region());
            painter.drawImage(0, 0, Screen.ScreenBitmap());
        }
        return false;
    }
    TOrvelscreen& Screen;
    QImage Shown;
};

// Whatever parts an effect repaints on its way, once its last frame is painted the screen
// shows every pixel of that frame: none of the old picture is left behind, also where halves
// of an odd side meet in the middle.
TEST(EffectFrameTest, TheLastFrameIsPaintedWhole) {
    for (const QSize size : {QSize(333, 253), QSize(7, 5)}) {
        const QImage A = SolidPicture(size.width(), size.height(), qRgb(0, 0, 0));
        const QImage B = CoordinatePicture(size.width(), size.height(), 1);
        for (int style = 1; style <= 127; ++style) {
            for (const bool reverse : {false, true}) {
                TOrvelscreen screen;
                screen.SetAutoSize(false);
                screen.resize(size);
                screen.show();
                PrepareManualTransition(screen, A, B);
                screen.SetStyle(TShowStyle(style));
                screen.SetReverse(reverse);
                TPaintRecorder recorder(screen, A);
                SetRandSeed(uint32_t(style));
                for (int p = 10; p <= 100; p += 10) {
                    screen.SetProgress(reverse ? 100 - p : p);
                    QCoreApplication::processEvents(); // the repaints asked for
                }
                ASSERT_EQ(recorder.Shown, screen.ScreenBitmap())
                    << "effect " << style << (reverse ? " reverse" : "") << " on " << size.width()
                    << "x" << size.height();
            }
        }
    }
}

// Pictures with a side of one or two pixels through every number the style byte is given,
// at several progress values and steps: every frame holds only pixels of the two pictures (a
// blend of them for the cross-fade), frame 0 the old picture and frame 100 the new one.
TEST(EffectFrameTest, TinyPicturesThroughEveryNumber) {
    const QRgb oldColour = qRgb(10, 20, 30), newColour = qRgb(200, 150, 100);
    const QSize sizes[] = {{1, 1}, {1, 2}, {2, 1}, {3, 1}, {300, 1}, {1, 300}, {2, 2}, {10, 1}};
    const int progressions[] = {1, 2, 5, 10, 25, 33, 50, 67, 75, 90, 95, 98, 99, 100, 0};
    for (const QSize size : sizes) {
        const QImage A = SolidPicture(size.width(), size.height(), oldColour);
        const QImage B = SolidPicture(size.width(), size.height(), newColour);
        TOrvelscreen screen;
        PrepareManualTransition(screen, A, B);
        for (int style = 0; style <= 130; ++style) {
            screen.SetStyle(TShowStyle(style));
            for (const int step : {1, 4, 100}) {
                screen.SetStep(step);
                SetRandSeed(uint32_t(style * 7 + step));
                for (const int p : progressions) {
                    screen.SetProgress(p);
                    const QImage& frame = screen.ScreenBitmap();
                    const std::string where = "effect " + std::to_string(style) + " step " +
                                              std::to_string(step) + " at " + std::to_string(p) +
                                              " on " + std::to_string(size.width()) + "x" +
                                              std::to_string(size.height());
                    ASSERT_EQ(frame.size(), size) << where;
                    if (style > 127) {
                        ASSERT_EQ(frame, A) << where;
                    } else if (screen.Progress() == 100) { // effect 0 jumps to 100
                        ASSERT_EQ(frame, B) << where;
                    } else if (p == 0 && style != 0 && !kShowAtZero.contains(style)) {
                        ASSERT_EQ(frame, A) << where;
                    }
                    for (int y = 0; y < size.height(); ++y)
                        for (int x = 0; x < size.width(); ++x) {
                            const QRgb px = frame.pixel(x, y);
                            const bool blend = style == 118 && qRed(px) >= qRed(oldColour) &&
                                               qRed(px) <= qRed(newColour);
                            ASSERT_TRUE(px == oldColour || px == newColour || blend)
                                << where << " pixel " << x << "," << y << " is " << std::hex << px;
                        }
                }
            }
        }
        screen.StopTransition();
    }
}
