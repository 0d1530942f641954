/*
 * Checks how a transition's frame geometry is derived and how its frames are composed from an old
 * and a new picture. MakeFrameSetup is tested on its own, against sweep lengths and a snap margin
 * for several picture sizes. The fixture first puts picture A on screen through a finished manual
 * transition, then prepares a manual transition to B at Progress 0. Each test drives frames with
 * SetProgress and reads ScreenBitmap, while handlers record their calls in the shared log.
 */
#include "transition/EffectTable.h"
#include "transition/Orvelscreen.h"

#include "TransitionTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The longer side's sweep is Progress percent of it, rounded, and the shorter sweep is scaled from
// it. SnapMargin is 36 for both 600 x 800 and 800 x 600, so it follows the longer side.
TEST(FrameSetupTest, SweepsFollowTheLongerSide) {
    struct Case {
        int w, h, p, step;
        int sx, sy, sm;
    };
    const Case cases[] = {
        {600, 800, 30, 4, 180, 240, 36},  // sy first, sx follows: MulDiv(240, 600, 800)
        {333, 777, 50, 4, 167, 389, 35},  // 388.5 rounds up, 166.71 rounds
        {800, 600, 30, 4, 240, 180, 36},  // SnapMargin MulDiv(800, 4, 90)
        {800, 600, 100, 4, 800, 600, 36}, // both sweeps full together
        {0, 0, 50, 4, 0, -1, 0},          // no picture: MulDiv(sx, H, W) by 0 gives -1
    };
    for (const Case& c : cases) {
        const TFrameSetup f = MakeFrameSetup(c.w, c.h, c.p, c.step);
        EXPECT_EQ(f.SweepX, c.sx) << c.w << "x" << c.h;
        EXPECT_EQ(f.SweepY, c.sy) << c.w << "x" << c.h;
        EXPECT_EQ(f.SnapMargin, c.sm) << c.w << "x" << c.h;
    }
}

// A prepared manual transition from picture A (tag 1) to picture B (tag 2), 64 x 48, in a
// component of that size.
class FrameCompositionTest : public ::testing::Test {
protected:
    // The grab paints A before B is set, so the transition prepared for B takes A as its old
    // picture.
    void SetUp() override {
        screen.SetManual(true);
        screen.SetStyle(0);
        screen.SetPicture(A);
        screen.StartTransition();
        screen.SetProgress(100); // effect 0 without a handler: A in full
        screen.StopTransition();
        (void)screen.grab(); // A stands on screen
        screen.SetPicture(B);
        screen.StartTransition();
        screen.SetProgress(0);
    }
    const QImage A = CoordinatePicture(64, 48, 1);
    const QImage B = CoordinatePicture(64, 48, 2);
    TOrvelscreen screen;
    std::vector<std::string> log;
    void Log(const char* event) { log.emplace_back(event); }
};

TEST_F(FrameCompositionTest, OldPictureIsWhatWasPainted) {
    screen.SetStyle(200); // draws nothing but the old picture
    screen.SetProgress(30);
    EXPECT_EQ(screen.ScreenBitmap(), A);
}

// Progress still reaches 100 and OnBeforeNewFrame runs once per frame, but OnAfterNewFrame never
// runs.
TEST_F(FrameCompositionTest, StyleAbove127DrawsOnlyTheOldPicture) {
    screen.SetStyle(200);
    screen.OnBeforeNewFrame = [&](TCustomOrvelscreen*, QImage&, QImage&) { Log("before"); };
    screen.OnAfterNewFrame = [&](TCustomOrvelscreen*, QImage&, QImage&) { Log("after"); };
    screen.SetProgress(50);
    screen.SetProgress(100);
    EXPECT_EQ(screen.ScreenBitmap(), A) << "even at 100";
    EXPECT_EQ(log, (std::vector<std::string>{"before", "before"}));
    EXPECT_EQ(screen.Progress(), 100);
}

TEST_F(FrameCompositionTest, EffectZeroWithAHandler) {
    screen.OnBeforeNewFrame = [&](TCustomOrvelscreen* s, QImage& picture, QImage& shown) {
        EXPECT_EQ(s, &screen);
        EXPECT_EQ(picture, B);
        EXPECT_EQ(shown, A) << "each frame starts from the old picture";
        Log("before");
    };
    screen.OnCustomDraw = [&](TCustomOrvelscreen*, QImage& picture, QImage& shown) {
        Log("custom");
        // Draws the new picture's top half: the frame for Progress below 100.
        StretchCopy(shown, 0, 0, 64, 24, picture, 0, 0, 64, 24);
    };
    screen.OnAfterNewFrame = [&](TCustomOrvelscreen*, QImage&, QImage&) { Log("after"); };
    screen.SetProgress(40);
    EXPECT_EQ(log, (std::vector<std::string>{"before", "custom", "after"}));
    EXPECT_EQ(screen.ScreenBitmap().pixel(10, 10), B.pixel(10, 10));
    EXPECT_EQ(screen.ScreenBitmap().pixel(10, 30), A.pixel(10, 30));
    EXPECT_EQ(screen.Progress(), 40) << "a handler keeps Progress";
    screen.SetProgress(100);
    EXPECT_EQ(screen.ScreenBitmap(), B) << "at 100 the whole new picture replaces the drawing";

    // The frame at 100 showed B whole, yet a handler that draws nothing gives A again: each frame
    // is rebuilt from the old picture, not from the last frame.
    screen.OnCustomDraw = [](TCustomOrvelscreen*, QImage&, QImage&) {}; // draws nothing
    screen.SetProgress(60);
    EXPECT_EQ(screen.ScreenBitmap(), A);
}

// Without a handler, any SetProgress draws B whole and sets Progress to 100, here starting from
// 10.
TEST_F(FrameCompositionTest, EffectZeroWithoutAHandlerShowsTheNewPictureAtOnce) {
    screen.SetProgress(10);
    EXPECT_EQ(screen.ScreenBitmap(), B);
    EXPECT_EQ(screen.Progress(), 100);
}

TEST_F(FrameCompositionTest, EveryTableEffectEndsOnTheNewPicture) {
    for (int style = 1; style <= 127; ++style) {
        // Styles with no table entry are skipped. Progress goes back to 0 so that the next style
        // starts over within the same prepared transition.
        if (!EffectEntry(style)) continue;
        screen.SetStyle(TShowStyle(style));
        screen.SetProgress(50);
        screen.SetProgress(100);
        EXPECT_EQ(screen.ScreenBitmap(), B) << "effect " << style;
        screen.SetProgress(0);
    }
}

} // namespace
