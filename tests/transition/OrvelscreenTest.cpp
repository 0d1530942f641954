/*
 * Tests the Orvelscreen transition component and two of its drawing helpers: FitRect, which scales
 * a rectangle into bounds keeping its proportions and centres it, and TileDraw, which repeats a
 * tile from a rectangle's corner. The widget tests cover default property values, the clamping of
 * Step, auto-sizing against alignment, how PaintRect maps ScreenBitmap rectangles into the parent,
 * and when ClearScreen acts. Paint tests grab the widget and read PaintBuffer, which holds the
 * composed colour, background picture and shown picture. Transitions run in Manual mode, where
 * StartTransition prepares the bitmap and SetProgress(100) shows the whole picture.
 */
#include "transition/Orvelscreen.h"

#include "TransitionTestSupport.h"

#include <QEnterEvent>
#include <gtest/gtest.h>

namespace {

struct FitCase {
    TRect src, bounds, expected;
};

TEST(FitRectTest, KeepsProportionsCentred) {
    // In the first case, 1000 x 500 scales by 1024 / 1000 to 1024 x 512, and (768 - 512) / 2 = 128
    // puts its top at 128. The last case is the same result shifted by the bounds' (10, 20). The
    // third goes the other way: height 768, width 384, left (1024 - 384) / 2 = 320.
    const FitCase cases[] = {
        {Rect(0, 0, 1000, 500), Rect(0, 0, 1024, 768), Rect(0, 128, 1024, 640)},
        {Rect(0, 0, 800, 600), Rect(0, 0, 1024, 768), Rect(0, 0, 1024, 768)}, // equal ratios
        {Rect(0, 0, 500, 1000), Rect(0, 0, 1024, 768), Rect(320, 0, 704, 768)},
        {Rect(112, 84, 912, 684), Rect(0, 0, 1000, 600), Rect(100, 0, 900, 600)},
        {Rect(0, 0, 1000, 500), Rect(10, 20, 1034, 788), Rect(10, 148, 1034, 660)},
    };
    for (const FitCase& c : cases) {
        const TRect r = FitRect(c.src, c.bounds);
        EXPECT_EQ(r, c.expected) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
}

// The tile repeats from the rectangle's top-left corner, size / 100 + 1 times each way. A width of
// 250 gives columns at 0, 100 and 200, and a height of 200 gives rows at 0, 100 and 200, so tiles
// run past the rectangle's right and bottom edges up to the canvas edge.
TEST(TileDrawTest, DrawsOneExtraRowAndColumnCutOnlyByTheCanvas) {
    const QImage tile = CoordinatePicture(100, 100, 7);
    const QRgb marker = qRgb(1, 2, 3);
    QImage canvas = SolidPicture(400, 400, marker);
    TileDraw(canvas, Rect(0, 0, 250, 200), tile);
    // 3 rows of 3 tiles: the third row starts at the rectangle's bottom edge (y = 200).
    for (const QPoint p : {QPoint(0, 0), QPoint(249, 199), QPoint(299, 299), QPoint(150, 250)})
        EXPECT_EQ(canvas.pixel(p), tile.pixel(p.x() % 100, p.y() % 100)) << p.x() << "," << p.y();
    EXPECT_EQ(canvas.pixel(300, 0), marker) << "no fourth column";
    EXPECT_EQ(canvas.pixel(0, 300), marker) << "no fourth row";

    QImage exact = SolidPicture(250, 200, marker); // a canvas of the rectangle's size cuts row 3
    TileDraw(exact, Rect(0, 0, 250, 200), tile);
    // (249, 199) lies in the third column and second row, which is tile pixel (49, 99).
    EXPECT_EQ(exact.pixel(249, 199), tile.pixel(49, 99));

    QImage offset = SolidPicture(400, 400, marker);
    TileDraw(offset, Rect(10, 20, 260, 220), tile);
    EXPECT_EQ(offset.pixel(10, 20), tile.pixel(0, 0));
    // Tiling starts at the rectangle's corner (10, 20), not at the canvas origin, so nothing is
    // drawn to its left.
    EXPECT_EQ(offset.pixel(9, 20), marker);

    QImage untouched = SolidPicture(50, 50, marker);
    // A null tile leaves the canvas exactly as it was.
    TileDraw(untouched, Rect(0, 0, 50, 50), QImage());
    EXPECT_EQ(untouched, SolidPicture(50, 50, marker));
}

TEST(OrvelscreenTest, InitialValues) {
    TOrvelscreen screen;
    EXPECT_EQ(screen.width(), 100);
    EXPECT_EQ(screen.height(), 100);
    EXPECT_EQ(screen.BgMode(), bmTiled);
    EXPECT_TRUE(screen.AutoSize());
    EXPECT_FALSE(screen.Center());
    EXPECT_FALSE(screen.Stretch());
    EXPECT_FALSE(screen.StretchFine());
    EXPECT_TRUE(screen.Threaded());
    EXPECT_EQ(screen.ThreadPriority(), tpNormal);
    EXPECT_FALSE(screen.Manual());
    EXPECT_EQ(screen.Style(), 101);
    EXPECT_EQ(screen.Step(), 4);
    EXPECT_EQ(screen.Delay(), 30);
    EXPECT_EQ(screen.Progress(), 0);
    EXPECT_FALSE(screen.Reverse());
    EXPECT_FALSE(screen.Animating());
    EXPECT_TRUE(screen.ComposePicture);
    EXPECT_FALSE(screen.FitPicture);
    EXPECT_EQ(screen.CaptionPosition, 0);
    EXPECT_TRUE(screen.Picture().isNull());
    EXPECT_TRUE(screen.ScreenBitmap().isNull());
    // The widget is marked as painting all its pixels itself, so Qt does not clear its area before
    // each paint.
    EXPECT_TRUE(screen.testAttribute(Qt::WA_OpaquePaintEvent));
}

TEST(OrvelscreenTest, StepIsKeptWithinOneToHundred) {
    // Values below 1, zero and negatives included, are stored as 1, and values above 100 as 100.
    // The same widget is reused, so each case overwrites the one before.
    const std::pair<int, int> cases[] = {{0, 1},     {1, 1},     {4, 4}, {100, 100},
                                         {101, 100}, {250, 100}, {-5, 1}};
    TOrvelscreen screen;
    for (const auto& [given, stored] : cases) {
        screen.SetStep(given);
        EXPECT_EQ(screen.Step(), stored) << given;
    }
}

TEST(OrvelscreenTest, AutoSizeFollowsPictureUnlessAligned) {
    QWidget parent;
    parent.resize(640, 480);
    TOrvelscreen screen(&parent);
    int changes = 0;
    // The component passes itself as sender, and each call is counted.
    screen.OnChange = [&](TCustomOrvelscreen* sender) {
        EXPECT_EQ(sender, &screen);
        ++changes;
    };
    screen.SetPicture(SolidPicture(300, 200, qRgb(9, 9, 9)));
    EXPECT_EQ(screen.size(), QSize(300, 200));
    EXPECT_EQ(changes, 1);
    // alClient fills the parent's 640 x 480 and takes precedence over AutoSize from here on.
    screen.SetAlign(alClient);
    EXPECT_EQ(screen.size(), QSize(640, 480));
    screen.SetPicture(SolidPicture(30, 20, qRgb(9, 9, 9)));
    EXPECT_EQ(screen.size(), QSize(640, 480)) << "an aligned control keeps the parent's size";
    parent.resize(800, 600); // a hidden widget gets its resize event when shown
    parent.show();
    // The aligned control follows the parent's new size once the parent is shown.
    EXPECT_EQ(screen.size(), QSize(800, 600));
    // Two changes in all, across both pictures, the alignment and the parent's resize.
    EXPECT_EQ(changes, 2);
}

TEST(OrvelscreenTest, CenterWithoutPictureOnlyStores) {
    TOrvelscreen screen;
    // With no picture there is nothing to place, so PictureRect stays empty.
    screen.SetCenter(true);
    EXPECT_TRUE(screen.Center());
    EXPECT_EQ(screen.PictureRect(), TRect{});
}

// A component of 1024 x 768 at (7, 9) in its parent, showing an 800 x 600 ScreenBitmap.
class PaintRectTest : public ::testing::Test {
protected:
    // Manual mode with StartTransition leaves a transition prepared, which the ClearScreen test
    // relies on.
    void SetUp() override {
        parent.resize(1100, 800);
        screen.setParent(&parent);
        screen.SetAutoSize(false);
        screen.setGeometry(7, 9, 1024, 768);
        screen.SetManual(true);
        screen.SetPicture(SolidPicture(800, 600, qRgb(200, 0, 0)));
        screen.StartTransition(); // prepared: ScreenBitmap takes the picture's size
        ASSERT_EQ(screen.ScreenBitmap().size(), QSize(800, 600));
    }
    QWidget parent;
    TOrvelscreen screen;
};

TEST_F(PaintRectTest, MapsScreenBitmapRectanglesToTheParent) {
    struct Case {
        bool center, stretch, fine;
        QSize client;
        TRect given, pictureRect, expected;
    };
    // Centred in 1024 x 768, the 800 x 600 bitmap sits at ((1024 - 800) / 2, (768 - 600) / 2) =
    // (112, 84). Adding the component's (7, 9) in the parent maps (0, 0) to (119, 93). Uncentred,
    // (700, 500, 900, 700) is first clipped to the bitmap's (800, 600) corner. Stretching scales
    // to the whole client from the component's origin, regardless of PictureRect. The fine stretch
    // into 1000 x 600 fits the bitmap at scale 1, so only its (100, 0) offset moves the rectangle.
    const Case cases[] = {
        {true,
         false,
         false,
         {1024, 768},
         Rect(0, 0, 100, 100),
         Rect(112, 84, 912, 684),
         Rect(119, 93, 219, 193)},
        {false,
         false,
         false,
         {1024, 768},
         Rect(700, 500, 900, 700),
         Rect(0, 0, 800, 600),
         Rect(707, 509, 807, 609)}, // clipped to the picture
        {true,
         true,
         false,
         {1024, 768},
         Rect(0, 0, 100, 100),
         Rect(112, 84, 912, 684),
         Rect(7, 9, 135, 137)}, // stretched to the client: 100 * 1024 / 800 = 128
        {true,
         true,
         true,
         {1000, 600},
         Rect(0, 0, 100, 100),
         Rect(100, 0, 900, 600),
         Rect(107, 9, 207, 109)}, // fitted: the picture lands at (100, 0, 900, 600)
    };
    for (const Case& c : cases) {
        screen.resize(c.client);
        screen.SetCenter(c.center);
        screen.SetStretch(c.stretch);
        screen.SetStretchFine(c.fine);
        screen.UpdatePictureRect();
        // With StretchFine, PictureRect is not compared; only the mapped rectangle is.
        if (!c.fine) {
            EXPECT_EQ(screen.PictureRect(), c.pictureRect);
        }
        const TRect r = screen.PaintRect(c.given);
        EXPECT_EQ(r, c.expected) << r.Left << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
}

TEST_F(PaintRectTest, ClearScreenWaitsForTheTransitionToEnd) {
    screen.ClearScreen();
    EXPECT_FALSE(screen.ScreenBitmap().isNull()) << "no effect while a transition is prepared";
    screen.StopTransition();
    screen.ClearScreen();
    EXPECT_TRUE(screen.ScreenBitmap().isNull());
}

TEST(OrvelscreenPaintTest, ComposesBackgroundAndPicture) {
    TOrvelscreen screen;
    screen.SetAutoSize(false);
    screen.resize(1024, 768);
    screen.SetColor(0x00FF00); // blue in the settings file's byte order
    screen.SetBgPicture(SolidPicture(300, 200, qRgb(255, 0, 0)));
    screen.SetBgMode(bmCentered);
    (void)screen.grab();
    // The grab above ran a paint, which left the composed frame in PaintBuffer.
    const QImage& buffer = screen.PaintBuffer();
    ASSERT_EQ(buffer.size(), QSize(1024, 768));
    // The 300 x 200 background centred in 1024 x 768 spans (362, 284) to (661, 483), from (1024 -
    // 300) / 2 and (768 - 200) / 2. The pixels just outside it take the colour.
    EXPECT_EQ(buffer.pixel(362, 284), qRgb(255, 0, 0));
    EXPECT_EQ(buffer.pixel(661, 483), qRgb(255, 0, 0));
    EXPECT_EQ(buffer.pixel(361, 284), qRgb(0, 255, 0));
    EXPECT_EQ(buffer.pixel(662, 483), qRgb(0, 255, 0));

    screen.SetBgMode(bmStretched);
    (void)screen.grab();
    // Stretched, the background picture reaches every corner of the client.
    EXPECT_EQ(screen.PaintBuffer().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(screen.PaintBuffer().pixel(1023, 767), qRgb(255, 0, 0));

    // A shown picture, centred, over the tiled background.
    screen.SetBgMode(bmTiled);
    screen.SetCenter(true);
    screen.SetManual(true);
    screen.SetPicture(CoordinatePicture(200, 100, 5));
    screen.StartTransition();
    screen.SetProgress(100);
    (void)screen.grab();
    // The 200 x 100 picture centred lands at ((1024 - 200) / 2, (768 - 100) / 2) = (412, 334), so
    // its last pixel is at (611, 433). Just left of it, the red tiled background shows.
    EXPECT_EQ(screen.PaintBuffer().pixel(412, 334), qRgb(0, 0, 5));
    EXPECT_EQ(screen.PaintBuffer().pixel(611, 433), qRgb(199, 99, 5));
    EXPECT_EQ(screen.PaintBuffer().pixel(411, 334), qRgb(255, 0, 0)) << "a background tile";
}

// The paint buffer is kept between paints: where a smaller picture follows a larger one, the
// background colour covers everything the larger one left round the smaller, on every side.
TEST(OrvelscreenPaintTest, ASmallerPictureLeavesNothingOfTheLargerRoundIt) {
    TOrvelscreen screen;
    screen.SetAutoSize(false);
    screen.resize(200, 100);
    screen.SetColor(0xFF0000); // blue in the settings file's byte order
    screen.SetCenter(true);
    screen.SetManual(true);
    struct Row {
        QSize size;
        QRgb colour;
    };
    // The pictures shrink, grow past the 200 x 100 client, then become thin strips in each
    // direction, so whatever each previous picture left behind is checked on every side.
    const Row rows[] = {{{200, 100}, qRgb(255, 0, 0)},
                        {{20, 10}, qRgb(255, 255, 0)},
                        {{300, 150}, qRgb(255, 0, 255)},
                        {{2, 100}, qRgb(0, 255, 0)},
                        {{200, 2}, qRgb(255, 255, 255)}};
    for (const Row& row : rows) {
        screen.SetPicture(SolidPicture(row.size.width(), row.size.height(), row.colour));
        screen.StartTransition();
        screen.SetProgress(100);
        screen.StopTransition();
        (void)screen.grab();
        const QImage& buffer = screen.PaintBuffer();
        // The expected picture area uses integer halves, so 20 x 10 sits at (90, 45). It is then
        // cut to the client, so 300 x 150 at (-50, -25) covers the whole client.
        const QRect picture =
            QRect(QPoint((200 - row.size.width()) / 2, (100 - row.size.height()) / 2), row.size)
                .intersected(QRect(0, 0, 200, 100));
        // Every pixel is checked, and ASSERT stops at the first wrong one.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(buffer.pixel(x, y), picture.contains(x, y) ? row.colour : qRgb(0, 0, 255))
                    << x << "," << y << " with a picture of " << row.size.width() << "x"
                    << row.size.height();
    }
}

TEST(OrvelscreenEventsTest, MouseEnterAndLeave) {
    TOrvelscreen screen;
    std::vector<std::string> log;
    // Each handler checks that it gets the component as sender, and logs in arrival order.
    screen.OnMouseEnter = [&](TCustomOrvelscreen* s) {
        log.push_back(s == &screen ? "enter" : "?");
    };
    screen.OnMouseLeave = [&](TCustomOrvelscreen* s) {
        log.push_back(s == &screen ? "leave" : "?");
    };
    // Qt's enter event needs local, scene and global positions; one point inside the widget serves
    // for all three.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QCoreApplication::sendEvent(&screen, &enter);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&screen, &leave);
    EXPECT_EQ(log, (std::vector<std::string>{"enter", "leave"}));
    screen.OnMouseEnter = nullptr; // an unassigned event is skipped
    QCoreApplication::sendEvent(&screen, &enter);
}

} // namespace
