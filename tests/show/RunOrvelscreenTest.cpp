// The slideshow driver against the real component, with tiny pictures in a temporary folder
// and transitions the test controls (manual mode, or one frame per transition).
#include "show/RunOrvelscreen.h"
#include "platform/Random.h"
#include "platform/Timer.h"
#include "settings/SaverSettings.h"
#include "show/Descrambler.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "transition/TransitionTestSupport.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Each fixture picture i is filled with kColours[i], so the colour of a pixel tells which file is
// on screen: p0 red, p1 green, p2 blue, p3 yellow.
const QColor kColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

// Every test gets a fresh temporary folder holding four 8 x 6 pictures, a 64 x 48 host widget, and
// reset Settings with a fixed seed. Fields written to Settings before a driver is created show up
// on that driver.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(Dir.isValid());
        // Settings is shared by all tests, so it is reset first to keep one test's values from
        // leaking into the next.
        Settings = TSaverSetting{};
        // Effect 1 is enabled so that the effect set is not empty by default; tests that need an
        // empty set reset it themselves.
        Settings.EnabledEffects.set(1);
        for (int i = 0; i < 4; ++i) Pictures << AddPicture(QStringLiteral("p%1.bmp").arg(i), i);
        Host.resize(64, 48);
        // A fixed seed makes shuffled choices, effects and directions repeat from run to run.
        SetRandSeed(12345);
    }
    void TearDown() override { Settings = TSaverSetting{}; }

    // Writing to an existing name replaces that file, which AheadTest uses to turn p1 green again
    // before each row.
    QString AddPicture(const QString& name, int colour) {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(kColours[colour]);
        const QString path = Dir.filePath(name);
        image.save(path);
        return path;
    }

    // A driver whose timer the test drives by hand.
    std::unique_ptr<TRunOrvelscreen> MakeDriver(bool preview = false) {
        // Create arms the timer; it is switched off below so that only the test's own ShowNext,
        // NextPicture or IntervalTick calls move the show on.
        auto driver = TRunOrvelscreen::Create(&Host, preview);
        EXPECT_TRUE(driver->Viewer);
        driver->IntervalTimer->SetEnabled(false);
        return driver;
    }

    // The indices in Pictures of the files the next N picture choices take.
    QList<int> Choices(TRunOrvelscreen& driver, int n) {
        QList<int> out;
        for (int i = 0; i < n; ++i) {
            driver.NextPicture();
            out << int(Settings.PictureList.indexOf(driver.CurrentFile));
        }
        return out;
    }

    // Members are built in declaration order, so the QApplication exists before Host, a QWidget,
    // is constructed.
    QApplication& App = TestApplication(); // before any widget member
    QTemporaryDir Dir;
    QStringList Pictures;
    QWidget Host;
};

// A new driver fills the host, centres and fits pictures, and arms a 100 ms first tick with
// nothing chosen yet (SequenceIndex -1). Only a preview driver pads pictures to the client.
TEST_F(DriverTest, CreationSetsTheComponentUpAndArmsTheFirstTick) {
    auto driver = TRunOrvelscreen::Create(&Host, false);
    ASSERT_TRUE(driver->Viewer);
    EXPECT_EQ(driver->Viewer->parentWidget(), &Host);
    EXPECT_EQ(driver->Viewer->Align(), alClient);
    EXPECT_FALSE(driver->Viewer->AutoSize());
    EXPECT_TRUE(driver->Viewer->Center());
    EXPECT_TRUE(driver->Viewer->FitPicture);
    EXPECT_FALSE(driver->Viewer->PadToClient);
    EXPECT_TRUE(driver->IntervalTimer->Enabled());
    EXPECT_EQ(driver->IntervalTimer->Interval(), 100);
    EXPECT_EQ(driver->SequenceIndex, -1);
    EXPECT_TRUE(driver->CurrentFile.isEmpty());
    EXPECT_TRUE(TRunOrvelscreen::Create(&Host, true)->Viewer->PadToClient);
}

// With three entries in list order, seven choices wrap twice: 0, 1, 2, 0, 1, 2, 0.
TEST_F(DriverTest, ListOrderWrapsAround) {
    Settings.RandomImage = false;
    Settings.PictureList = Pictures.mid(0, 3);
    auto driver = MakeDriver();
    EXPECT_EQ(Choices(*driver, 7), (QList<int>{0, 1, 2, 0, 1, 2, 0}));
}

// Four pictures and 400 draws: no two consecutive choices are the same, and every picture is
// reached.
TEST_F(DriverTest, ShuffledOrderNeverRepeatsAPictureAndReachesThemAll) {
    Settings.RandomImage = true;
    Settings.PictureList = Pictures;
    auto driver = MakeDriver();
    const QList<int> picks = Choices(*driver, 400);
    for (int i = 1; i < picks.size(); ++i) ASSERT_NE(picks[i], picks[i - 1]) << "at " << i;
    for (int p = 0; p < Pictures.size(); ++p) EXPECT_TRUE(picks.contains(p)) << p;
}

// RandomImage is left at its reset value here. With two entries and no repeats allowed, the
// choices must alternate 0, 1, 0, 1.
TEST_F(DriverTest, ShuffledOrderWithTwoEntriesAlternates) {
    Settings.PictureList = Pictures.mid(0, 2);
    auto driver = MakeDriver();
    const QList<int> picks = Choices(*driver, 20);
    for (int i = 1; i < picks.size(); ++i) EXPECT_EQ(picks[i], 1 - picks[i - 1]);
}

// The seed is reset after the driver is created and the draws are replayed. Each choice is
// Random(size), drawn again while it equals the previous choice. For example, draws 2, 2, 0 give
// the choices 2 and 0.
TEST_F(DriverTest, ShuffledOrderDrawsFromTheSharedGenerator) {
    Settings.PictureList = Pictures;
    auto driver = MakeDriver();
    SetRandSeed(777);
    const QList<int> picks = Choices(*driver, 30);
    SetRandSeed(777);
    int last = -1;
    for (int i = 0; i < 30; ++i) {
        int expect;
        do expect = Random(int32_t(Pictures.size()));
        while (expect == last);
        ASSERT_EQ(picks[i], expect) << "choice " << i;
        last = expect;
    }
}

// When every entry is the same file, both orders take the first entry. They draw nothing from the
// generator (the seed is unchanged) and never move SequenceIndex from -1.
TEST_F(DriverTest, AllEqualEntriesTakeTheFirstInBothOrders) {
    for (bool random : {false, true}) {
        Settings.RandomImage = random;
        Settings.PictureList = QStringList{Pictures[2], Pictures[2], Pictures[2]};
        auto driver = MakeDriver();
        const uint32_t seed = RandSeed();
        EXPECT_EQ(Choices(*driver, 5), (QList<int>{0, 0, 0, 0, 0}));
        EXPECT_EQ(RandSeed(), seed) << "no draw for a list of equal entries";
        EXPECT_EQ(driver->SequenceIndex, -1);
    }
}

// The comparison is case-sensitive ("a" differs from "A"). An empty list and a one-entry list
// count as all equal.
TEST(AllEntriesEqual, ComparesExactly) {
    EXPECT_TRUE(AllEntriesEqual({}));
    EXPECT_TRUE(AllEntriesEqual({"a"}));
    EXPECT_TRUE(AllEntriesEqual({"a", "a", "a"}));
    EXPECT_FALSE(AllEntriesEqual({"a", "A"}));
    EXPECT_FALSE(AllEntriesEqual({"a", "a", "b"}));
}

// Speeds 1 to 5 map to (Step, Delay) pairs from (10, 1) down to (1, 30). Speeds outside that range
// (0, 6, -1) give 4 and 30, the pair speed 3 also gives.
TEST_F(DriverTest, SpeedTableSetsStepAndDelayAndLeavesOtherValuesAlone) {
    struct Row {
        int32_t speed;
        int step, delay;
    };
    const Row rows[] = {{1, 10, 1}, {2, 6, 20}, {3, 4, 30}, {4, 2, 30},
                        {5, 1, 30}, {0, 4, 30}, {6, 4, 30}, {-1, 4, 30}};
    for (const Row& row : rows) {
        Settings.EffectSpeed = row.speed;
        auto driver = MakeDriver();
        EXPECT_EQ(driver->Viewer->Step(), row.step) << "EffectSpeed " << row.speed;
        EXPECT_EQ(driver->Viewer->Delay(), row.delay) << "EffectSpeed " << row.speed;
    }
}

// Only bold and strikeout are set, so italic and underline must stay off. cpAtXY arrives on the
// component as CaptionPosition 5, with its offsets copied unchanged, including the negative Y.
TEST_F(DriverTest, CaptionFontComesFromTheSettings) {
    Settings.FontName = QStringLiteral("DejaVu Sans");
    Settings.FontSize = 17;
    Settings.FontColor = 0x0000FF;
    Settings.FontBold = true;
    Settings.FontStrikeout = true;
    Settings.Position = cpAtXY;
    Settings.X = 33;
    Settings.Y = -4;
    auto driver = MakeDriver();
    const TFont& f = driver->Viewer->CaptionFont;
    EXPECT_EQ(f.Font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(f.Font.pointSize(), 17);
    EXPECT_EQ(f.Color, 0x0000FFu);
    EXPECT_TRUE(f.Font.bold());
    EXPECT_FALSE(f.Font.italic());
    EXPECT_FALSE(f.Font.underline());
    EXPECT_TRUE(f.Font.strikeOut());
    EXPECT_EQ(driver->Viewer->CaptionPosition, 5);
    EXPECT_EQ(driver->Viewer->CaptionX, 33);
    EXPECT_EQ(driver->Viewer->CaptionY, -4);
}

TEST_F(DriverTest, PictureOptionsFollowTheSettings) {
    // ExtraFormats is set opposite to the other two flags, so a mix-up between any of them fails
    // in at least one pass.
    for (const bool on : {false, true}) {
        Settings.ExifOrientation = on;
        Settings.ExtraFormats = !on;
        Settings.SmoothScaling = on;
        const auto driver = MakeDriver();
        EXPECT_EQ(driver->Viewer->ExifOrientation, on);
        EXPECT_EQ(driver->Viewer->ExtraFormats, !on);
        EXPECT_EQ(driver->Viewer->SmoothScaling, on);
        // The smoothing flag must also reach FitSnapshot, the fit settings that decoding on a
        // worker uses.
        EXPECT_EQ(driver->Viewer->FitSnapshot().Smooth, on) << "the decoding thread's fit";
    }
}

// A caption is built from the current file and the settings. The name alone drops folder and
// extension ("Sunset"). Path plus extension gives the full path. The additional text comes first
// and is kept even when the name is left out. ForceHide, cpNone or a preview driver give an empty
// caption.
TEST_F(DriverTest, CaptionTexts) {
    struct Row {
        const char* name;
        bool includeName, path, ext, includeText, forceHide, preview;
        TCaptionPosition position;
        QString expected;
    };
    const QString file = QStringLiteral("/pics/Sunset.jpg");
    const Row rows[] = {
        {"name alone", true, false, false, false, false, false, cpBelowPicture, "Sunset"},
        {"path and extension", true, true, true, false, false, false, cpWindowTop, file},
        {"additional text first", true, false, false, true, false, false, cpAtXY,
         "At home: Sunset"},
        {"additional text alone", false, true, true, true, false, false, cpAbovePicture,
         "At home: "},
        {"nothing included", false, false, false, false, false, false, cpWindowBottom, ""},
        {"force hide", true, false, false, true, true, false, cpBelowPicture, ""},
        {"position 0", true, false, false, true, false, false, cpNone, ""},
        {"preview", true, true, true, true, false, true, cpBelowPicture, ""},
    };
    for (const Row& row : rows) {
        Settings.IncludeFilename = row.includeName;
        Settings.Filepath = row.path;
        Settings.FileExt = row.ext;
        Settings.IncludeAdditionalText = row.includeText;
        Settings.AddtionalText = QStringLiteral("At home: ");
        Settings.ForceHide = row.forceHide;
        Settings.Position = row.position;
        auto driver = MakeDriver(row.preview);
        driver->CurrentFile = file;
        // A stale value is written first, so that an expected empty caption proves
        // BuildCaptionText overwrote it.
        driver->Viewer->CaptionText = QStringLiteral("stale");
        driver->BuildCaptionText();
        EXPECT_EQ(driver->Viewer->CaptionText, row.expected) << row.name;
    }
}

// Ticks run one-frame transitions to the end at once, so the next tick starts afresh.
class TickTest : public DriverTest {
protected:
    // Unthreaded, with a step of 100 and no delay, each transition finishes inside ShowNext.
    // OnComplete therefore runs before ShowNext returns, and the test can check its effects at
    // once.
    std::unique_ptr<TRunOrvelscreen> MakeTickingDriver() {
        auto driver = MakeDriver();
        driver->Viewer->SetThreaded(false);
        driver->Viewer->SetStep(100);
        driver->Viewer->SetDelay(0);
        return driver;
    }
};

// ImageInterval is in seconds: 7 becomes a 7000 ms interval once the transition completes. The
// centre pixel is red because list order starts with p0.
TEST_F(TickTest, ATickLoadsThePictureRunsTheTransitionAndRearmsTheTimer) {
    Settings.RandomImage = false;
    Settings.PictureList = Pictures;
    Settings.ImageInterval = 7;
    auto driver = MakeTickingDriver();
    driver->ShowNext();
    EXPECT_EQ(driver->CurrentFile, Pictures[0]);
    EXPECT_FALSE(driver->Viewer->Animating());
    EXPECT_TRUE(driver->IntervalTimer->Enabled()) << "OnComplete turns the timer on";
    EXPECT_EQ(driver->IntervalTimer->Interval(), 7000);
    const QImage& screen = driver->Viewer->ScreenBitmap();
    ASSERT_FALSE(screen.isNull());
    EXPECT_EQ(QColor(screen.pixel(screen.width() / 2, screen.height() / 2)), QColor(Qt::red));
}

// With no effect enabled, every tick uses effect 0.
TEST_F(TickTest, EmptyEffectSetUsesEffectZero) {
    Settings.PictureList = Pictures;
    Settings.EnabledEffects.reset();
    auto driver = MakeTickingDriver();
    for (int i = 0; i < 5; ++i) {
        driver->ShowNext();
        EXPECT_EQ(driver->Viewer->Style(), 0);
    }
}

// Forty ticks are enough to see both enabled effects, 3 and 127, and nothing else.
TEST_F(TickTest, EffectsComeOnlyFromTheEnabledSet) {
    Settings.PictureList = Pictures;
    Settings.EnabledEffects.reset();
    Settings.EnabledEffects.set(3).set(127);
    auto driver = MakeTickingDriver();
    QSet<int> seen;
    for (int i = 0; i < 40; ++i) {
        driver->ShowNext();
        seen.insert(driver->Viewer->Style());
    }
    EXPECT_EQ(seen, (QSet<int>{3, 127}));
}

// Out of 300 ticks, one in three reversed is about 100. The bounds of 60 and 140 allow for chance
// while still failing if reversal is never or always chosen.
TEST_F(TickTest, ReverseOnlyWhenAllowedAndThenAboutOneInThree) {
    Settings.PictureList = Pictures;
    for (bool allowed : {false, true}) {
        Settings.AllowReverseTransition = allowed;
        auto driver = MakeTickingDriver();
        int reversed = 0;
        for (int i = 0; i < 300; ++i) {
            driver->ShowNext();
            reversed += driver->Viewer->Reverse() ? 1 : 0;
        }
        if (allowed) {
            EXPECT_GT(reversed, 60);
            EXPECT_LT(reversed, 140);
        } else {
            EXPECT_EQ(reversed, 0);
        }
    }
}

// Per tick the driver draws, in this order: the picture with Random(size), then the effect as 1 +
// Random(127) drawn again until it is enabled, then the direction, reversed when Random(3) is 0.
TEST_F(TickTest, DrawsPictureThenEffectThenDirectionFromTheSharedGenerator) {
    Settings.PictureList = Pictures;
    Settings.AllowReverseTransition = true;
    Settings.EnabledEffects.reset();
    Settings.EnabledEffects.set(40).set(41);
    auto driver = MakeTickingDriver();
    for (uint32_t seed : {1u, 99u, 4242u}) {
        // CurrentFile is cleared so the picture draw has no previous picture to avoid and is the
        // single Random call that the replay below assumes.
        driver->CurrentFile.clear();
        SetRandSeed(seed);
        driver->ShowNext();
        SetRandSeed(seed);
        const int picture = Random(int32_t(Pictures.size()));
        int effect;
        do effect = 1 + Random(127);
        while (effect != 40 && effect != 41);
        const bool reverse = Random(3) == 0;
        EXPECT_EQ(driver->CurrentFile, Pictures[picture]) << seed;
        EXPECT_EQ(driver->Viewer->Style(), effect) << seed;
        EXPECT_EQ(driver->Viewer->Reverse(), reverse) << seed;
    }
}

// In manual mode the first transition stays running. A second ShowNext stops it without
// OnComplete, skips the entry its own tick would take (p1), and prepares p2. The timer stays off
// because no transition completed.
TEST_F(DriverTest, ARunningTransitionIsStoppedAndThePictureAfterItTaken) {
    Settings.RandomImage = false;
    Settings.PictureList = Pictures.mid(0, 3);
    auto driver = MakeDriver();
    driver->Viewer->SetManual(true); // a prepared transition waits for the test
    int completions = 0;
    driver->Viewer->OnComplete = [&](TCustomOrvelscreen*) { ++completions; };
    driver->ShowNext();
    ASSERT_TRUE(driver->Viewer->Animating());
    EXPECT_EQ(driver->CurrentFile, Pictures[0]);
    driver->ShowNext();
    EXPECT_EQ(driver->CurrentFile, Pictures[2]) << "the tick's own choice is skipped";
    EXPECT_TRUE(driver->Viewer->Animating()) << "a new transition is prepared";
    EXPECT_EQ(completions, 0) << "a stopped transition does not complete";
    EXPECT_FALSE(driver->IntervalTimer->Enabled());
}

// With an empty list, nothing is loaded, no transition runs, and the timer is not turned back on.
TEST_F(TickTest, EmptyListLeavesTheTimerOffAndTheScreenEmpty) {
    auto driver = MakeTickingDriver();
    driver->ShowNext();
    EXPECT_FALSE(driver->IntervalTimer->Enabled());
    EXPECT_TRUE(driver->Viewer->Picture().isNull());
    EXPECT_TRUE(driver->Viewer->ScreenBitmap().isNull() ||
                driver->Viewer->ScreenBitmap().size().isEmpty());
}

// When the chosen file is missing, CurrentFile still moves to it, but the old picture stays and
// its transition is played again. That replay completes and re-enables the timer.
TEST_F(TickTest, MissingFileKeepsThePictureAndReplaysTheTransition) {
    Settings.RandomImage = false;
    Settings.PictureList = QStringList{Pictures[1], Dir.filePath("gone.bmp")};
    auto driver = MakeTickingDriver();
    driver->ShowNext();
    const QImage first = driver->Viewer->Picture();
    ASSERT_FALSE(first.isNull());
    driver->ShowNext();
    EXPECT_EQ(driver->CurrentFile, Dir.filePath("gone.bmp"));
    EXPECT_EQ(driver->Viewer->Picture(), first);
    EXPECT_TRUE(driver->IntervalTimer->Enabled()) << "the replayed transition completed";
}

// A tick that starts no transition (nothing could be loaded yet) leaves the timer running at
// the interval: the next tick tries the next picture, and a list with nothing loadable costs
// one attempt per interval.
TEST_F(TickTest, ATickThatStartsNothingLeavesTheTimerRunningAtTheInterval) {
    // 300 bytes of 'x' under a .bmp name: the file exists but cannot be decoded.
    QFile broken(Dir.filePath("broken.bmp"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write(QByteArray(300, 'x'));
    broken.close();
    const QString gone = Dir.filePath("gone.bmp");
    struct Row {
        const char* name;
        QStringList pictures;
        int shownAfterTicks; // ticks until a picture stands; 0: never
    };
    const Row rows[] = {
        {"broken first", {broken.fileName(), Pictures[1]}, 2},
        {"missing first", {gone, gone, Pictures[2]}, 3},
        {"only broken", {broken.fileName()}, 0},
        {"only missing or broken", {gone, broken.fileName()}, 0},
    };
    Settings.RandomImage = false;
    Settings.ImageInterval = 3;
    for (const Row& row : rows) {
        Settings.PictureList = row.pictures;
        auto driver = MakeTickingDriver();
        // Rows that never show a picture run four ticks, to check that nothing appears and the
        // timer keeps running at 3000 ms throughout.
        const int ticks = row.shownAfterTicks > 0 ? row.shownAfterTicks : 4;
        for (int tick = 1; tick <= ticks; ++tick) {
            // Through ShowNext, each tick here tries one entry. For example, "missing first"
            // spends ticks 1 and 2 on the missing entries and shows p2 on tick 3.
            const bool shown = tick == row.shownAfterTicks;
            driver->ShowNext();
            EXPECT_EQ(driver->Viewer->Picture().isNull(), !shown) << row.name << " tick " << tick;
            EXPECT_TRUE(driver->IntervalTimer->Running()) << row.name << " tick " << tick;
            EXPECT_EQ(driver->IntervalTimer->Interval(), 3000) << row.name << " tick " << tick;
        }
        if (row.shownAfterTicks > 0) {
            EXPECT_EQ(driver->CurrentFile, row.pictures.last()) << row.name;
        }
    }
}

// Zero and negative seconds give a timer that is enabled but not running. 100000 s gives 100000000
// ms, which still fits in 32 bits.
TEST_F(TickTest, IntervalZeroNeverFiresAndHugeIntervalsDoNotOverflow) {
    Settings.PictureList = Pictures;
    struct Row {
        int32_t seconds;
        int interval;
        bool running;
    };
    const Row rows[] = {{0, 0, false}, {-5, -5000, false}, {100000, 100000000, true}};
    for (const Row& row : rows) {
        Settings.ImageInterval = row.seconds;
        auto driver = MakeTickingDriver();
        driver->ShowNext();
        EXPECT_TRUE(driver->IntervalTimer->Enabled()) << row.seconds;
        EXPECT_EQ(driver->IntervalTimer->Interval(), row.interval) << row.seconds;
        EXPECT_EQ(driver->IntervalTimer->Running(), row.running) << row.seconds;
    }
    // 3000000 s is 3000000000 ms, above the int32 maximum of 2147483647, so IntervalMilliseconds
    // must equal the product wrapped in unsigned arithmetic.
    EXPECT_EQ(IntervalMilliseconds(3000000), int32_t(uint32_t(3000000) * 1000u));
}

// The second transition is held at its first frame, which shows what it starts from.
TEST_F(TickTest, ClearOldImageStartsFromTheBareBackground) {
    Settings.RandomImage = false;
    Settings.PictureList = Pictures.mid(0, 2);
    Settings.BackgroundColor = 0x00FFFF; // yellow
    // The host is shown so that repaint below actually paints the component's screen.
    Host.show();
    for (bool clear : {false, true}) {
        Settings.ClearOldImage = clear;
        auto driver = MakeTickingDriver();
        driver->ShowNext();
        driver->Viewer->repaint();
        // Manual mode is switched on only after the first picture is up, so that just the second
        // transition is held at its first frame.
        driver->Viewer->SetManual(true);
        driver->ShowNext();
        ASSERT_TRUE(driver->Viewer->Animating());
        const QImage& screen = driver->Viewer->ScreenBitmap();
        ASSERT_FALSE(screen.isNull());
        const QColor start(screen.pixel(screen.width() / 2, screen.height() / 2));
        // With ClearOldImage the held frame starts from the background colour; without it, from
        // the red p0 still on screen.
        EXPECT_EQ(start, clear ? QColor(Qt::yellow) : QColor(Qt::red)) << clear;
    }
    Host.hide();
}

TEST_F(TickTest, ScrambledPicturesAreShownAndNoTemporaryFileIsLeft) {
    const QString scrambled = Dir.filePath("s.BMP");
    // Running DescrambleFile on a plain picture yields a scrambled copy, since scrambling is its
    // own inverse, as the Descrambler test below checks. The copy here holds blue p2.
    DescrambleFile(Pictures[2], scrambled);
    Settings.ImageEncrypt = true;
    Settings.RandomImage = false;
    Settings.PictureList = QStringList{scrambled, Pictures[3]};
    auto driver = MakeTickingDriver();
    driver->ShowNext();
    const QImage shown = driver->Viewer->Picture();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::blue));
    // A plain picture read as scrambled does not decode: the blue one stays.
    driver->ShowNext();
    EXPECT_EQ(driver->Viewer->Picture(), shown);
    // Descrambling for display must leave no tempimagefile* files behind in the picture folder.
    const QStringList left = QDir(Dir.path()).entryList({"tempimagefile*"}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// The picture after the one shown is decoded on a worker while that one stands; the tick
// uses it when the control and the file are as they were, and loads afresh otherwise.
class AheadTest : public TickTest {
protected:
    // A driver that has shown Pictures[0] and decoded Pictures[1] ahead, at 64 x 48.
    std::unique_ptr<TRunOrvelscreen> ShownFirst() {
        // Showing p0 makes the driver decode p1 on the loader. The wait below ends when the loader
        // is no longer busy with exactly that request, made with the component's current fit.
        Settings.RandomImage = false;
        Settings.StetchImage = true; // every picture fills the control: its size shows the fit
        Settings.PictureList = Pictures.mid(0, 2);
        auto driver = MakeTickingDriver();
        driver->ShowNext();
        EXPECT_EQ(driver->CurrentFile, Pictures[0]);
        const TPictureRequest next =
            PictureRequest(Pictures[1], false, driver->Viewer->FitSnapshot());
        EXPECT_TRUE(WaitUntil([&] { return !driver->Loader->Busy(next); }, 60000));
        return driver;
    }
    // Pictures[1] turned blue, same size; its time stamp kept or moved on.
    void Repaint(bool keepTime) {
        // The blue replacement has the same 8 x 6 size. The only signals of change left for the
        // tick are the modification time and the control size.
        QFileInfo info(Pictures[1]);
        const QDateTime time = info.lastModified();
        QImage blue(8, 6, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        ASSERT_TRUE(blue.save(Pictures[1]));
        QFile file(Pictures[1]);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Setting the old time back makes the file look unchanged by time stamp even though its
        // content is now blue.
        ASSERT_TRUE(
            file.setFileTime(keepTime ? time : time.addSecs(5), QFileDevice::FileModificationTime));
    }
};

TEST_F(AheadTest, TheTickUsesThePictureDecodedAheadOnlyWhileItStillFits) {
    struct Row {
        const char* name;
        QSize host;    // the host's size at the tick
        bool keepTime; // the file's new content keeps the old time stamp
        QColor shown;
    };
    const Row rows[] = {
        // Only a picture decoded before the file changed can be green.
        {"unchanged: decoded ahead", {64, 48}, true, Qt::green},
        {"file replaced: read again", {64, 48}, false, Qt::blue},
        {"control resized: fitted again", {40, 30}, true, Qt::blue},
    };
    for (const Row& row : rows) {
        // Earlier rows painted p1 blue, so each row starts from a green p1.
        AddPicture(QStringLiteral("p1.bmp"), 1);
        auto driver = ShownFirst();
        Repaint(row.keepTime);
        // Resizing the component after the decode ahead changes the fit, which the tick must
        // notice.
        driver->Viewer->resize(row.host);
        driver->ShowNext();
        EXPECT_EQ(driver->CurrentFile, Pictures[1]) << row.name;
        const QImage& picture = driver->Viewer->Picture();
        // Fitted to the control; a smaller one padded to cover the first (64 x 48) by 1 or 2
        // pixels on each side.
        const bool padded = row.host != QSize(64, 48);
        // For the 40 x 30 row, the picture is 67 x 51, that is 64 + 3 by 48 + 3. The first picture
        // column is (67 - 40) / 2 + 1 = 14; column 13 is black padding.
        EXPECT_EQ(picture.size(), padded ? QSize(67, 51) : row.host) << row.name;
        const QPoint centre(picture.width() / 2, picture.height() / 2);
        EXPECT_EQ(QColor(picture.pixel(centre)), row.shown) << row.name;
        if (padded) {
            const int left = (67 - row.host.width()) / 2 + 1;
            EXPECT_EQ(QColor(picture.pixel(left, centre.y())), row.shown) << row.name;
            EXPECT_EQ(QColor(picture.pixel(left - 1, centre.y())), QColor(Qt::black)) << row.name;
        }
    }
}

// A picture that cannot be loaded on the worker fails at its tick as it fails when loaded at
// the tick: with nothing loaded before, the tick starts no transition and the timer runs on.
TEST_F(AheadTest, AFailureDecodedAheadIsTheFailureOfTheTick) {
    // A 16 x 12 blue JPEG is built in memory. The bytes five to eight after its SOF0 marker hold
    // the frame's height and width.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(SolidPicture(16, 12, qRgb(0, 0, 255)).save(&buffer, "JPG"));
    }
    QByteArray wide = jpeg;
    const qsizetype sof = wide.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(sof, 0);
    wide[sof + 5] = wide[sof + 7] = char(0xEA); // 60000 x 60000
    wide[sof + 6] = wide[sof + 8] = char(0x60);
    QByteArray scrambledWide = wide;
    ScrambleBytes(scrambledWide);
    struct Row {
        const char* name;
        QByteArray bytes; // empty: no file
        bool scrambled;
    };
    const Row rows[] = {
        {"missing", {}, false},
        {"truncated", jpeg.left(jpeg.size() / 2), false},
        {"over the budget", wide, false},
        {"scrambled: a plain picture", jpeg, true},
        {"scrambled: over the budget", scrambledWide, true},
    };
    Settings.RandomImage = false;
    Settings.ImageInterval = 3;
    const QString bad = Dir.filePath(QStringLiteral("bad.jpg"));
    for (const Row& row : rows) {
        for (bool ahead : {true, false}) {
            const std::string name = std::string(row.name) + (ahead ? ", ahead" : ", at the tick");
            QFile::remove(bad);
            // An empty byte array writes no file, which gives the "missing" row.
            if (!row.bytes.isEmpty()) WriteBytes(bad, row.bytes);
            Settings.ImageEncrypt = row.scrambled;
            QString good = Pictures[1];
            if (row.scrambled) {
                good = Dir.filePath(QStringLiteral("scrambled.bmp"));
                // For the scrambled rows, the loadable second entry is a scrambled copy of green
                // p1, so it still loads once the bad one fails.
                DescrambleFile(Pictures[1], good);
            }
            Settings.PictureList = QStringList{bad, good};
            auto driver = MakeTickingDriver();
            const TPictureRequest first =
                PictureRequest(bad, row.scrambled, driver->Viewer->FitSnapshot());
            // The loader has finished with the bad file before the tick in both passes. In the "at
            // the tick" pass, resetting Loader then discards that result, so ShowNext has to load
            // the file itself.
            ASSERT_TRUE(WaitUntil([&] { return !driver->Loader->Busy(first); }, 60000)) << name;
            if (!ahead) driver->Loader.reset(); // loaded at the tick instead
            driver->ShowNext();
            EXPECT_EQ(driver->CurrentFile, bad) << name;
            EXPECT_TRUE(driver->Viewer->Picture().isNull()) << name;
            EXPECT_FALSE(driver->Viewer->Animating()) << name;
            EXPECT_TRUE(driver->IntervalTimer->Running()) << name;
            EXPECT_EQ(driver->IntervalTimer->Interval(), 3000) << name;
            if (ahead) {
                // After the tick, the loader holds no result for the failed request.
                EXPECT_FALSE(driver->Loader->Take(first).has_value()) << name;
            }
            driver->ShowNext(); // the next picture loads as ever
            // The tick after the failure shows p1 (green) whether or not the failure came from the
            // loader.
            EXPECT_EQ(QColor(driver->Viewer->Picture().pixel(4, 3)), QColor(Qt::green)) << name;
        }
    }
}

// A tick whose picture cannot be loaded tries the ones after it at once, in the show's order,
// so a list of mostly broken pictures still changes the picture at every tick. A list with
// nothing loadable is gone round once by the first tick, and then tried one picture a tick,
// as ticks always tried it.
TEST_F(AheadTest, ATickTriesThePicturesAfterABrokenOneAtOnce) {
    Settings.RandomImage = false;
    Settings.ImageInterval = 1000; // the test ticks itself
    QStringList broken;
    for (int i = 0; i < 9; ++i) {
        broken << Dir.filePath(QStringLiteral("bad%1.jpg").arg(i));
        // Odd indices get junk content and even ones are never written: five missing and four
        // undecodable entries.
        if (i % 2) WriteBytes(broken.last(), "not a picture"); // else missing
    }
    // One tick, run to its end: its interval is set once its picture is chosen.
    const auto tick = [](TRunOrvelscreen& driver) {
        // The tick sets the interval to 1000 s × 1000 = 1000000 ms only once it has chosen a
        // picture. Starting from 999999 lets the wait tell when the tick is done.
        driver.IntervalTimer->SetInterval(999999); // on, as the tick finds it, but never firing
        driver.IntervalTimer->SetEnabled(true);
        driver.IntervalTick();
        return ServeUntil([&] { return driver.IntervalTimer->Interval() == 1000000; }, 60000);
    };
    {
        // Nine broken entries and then green p1: one tick must pass over all nine and show p1.
        Settings.PictureList = broken + QStringList{Pictures[1]};
        auto driver = MakeTickingDriver();
        ASSERT_TRUE(tick(*driver));
        EXPECT_EQ(driver->CurrentFile, Pictures[1]);
        EXPECT_EQ(QColor(driver->Viewer->Picture().pixel(4, 3)), QColor(Qt::green));
    }
    Settings.PictureList = broken;
    auto driver = MakeTickingDriver();
    ASSERT_TRUE(tick(*driver));
    // With all nine entries broken, the first tick goes once round the list and stops at index 8;
    // later ticks move one entry at a time, 0, 1, 2.
    EXPECT_EQ(driver->SequenceIndex, 8) << "the first tick goes round the list once";
    for (const int next : {0, 1, 2}) {
        ASSERT_TRUE(tick(*driver));
        EXPECT_EQ(driver->SequenceIndex, next) << "then one picture a tick";
    }
    EXPECT_TRUE(driver->Viewer->Picture().isNull());
}

// Deciding the next picture ahead draws nothing from the shared generator: timer ticks give
// the pictures, random places, effects and directions a seeded run always gave.
TEST_F(AheadTest, TimerTicksKeepTheSeededOrder) {
    Settings.PictureList = Pictures;
    Settings.RandomImage = true;
    // Random positions add two draws per tick. The replay below checks that they come between the
    // picture draw and the effect draw.
    Settings.RandomPosition = true;
    Settings.AllowReverseTransition = true;
    Settings.ImageInterval = 1000; // the test ticks itself
    Settings.EnabledEffects.reset();
    Settings.EnabledEffects.set(40).set(41);
    constexpr uint32_t kSeed = 2024;
    SetRandSeed(kSeed);
    auto driver = MakeTickingDriver();
    driver->IntervalTimer->SetInterval(1000000); // on, as the tick finds it, but never firing
    driver->IntervalTimer->SetEnabled(true);
    struct Shown {
        int picture, x, y, effect;
        bool reverse;
    };
    QList<Shown> shown;
    for (int tick = 0; tick < 12; ++tick) {
        const QString before = driver->CurrentFile;
        driver->IntervalTick(); // waits for the loader when it must
        ASSERT_TRUE(ServeUntil([&] { return driver->CurrentFile != before; }, 60000)) << tick;
        const QImage& picture = driver->Viewer->Picture();
        const int index = int(Pictures.indexOf(driver->CurrentFile));
        // Where the 8 x 6 picture was placed on the 64 x 48 control.
        int x = -1, y = -1;
        // The rows are scanned top-down and the pixels left to right, so the first pixel in the
        // picture's colour is the top-left corner where it was placed.
        for (int py = 0; py < picture.height() && x < 0; ++py)
            for (int px = 0; px < picture.width() && x < 0; ++px)
                if (QColor(picture.pixel(px, py)) == kColours[index]) x = px, y = py;
        shown << Shown{index, x, y, driver->Viewer->Style(), driver->Viewer->Reverse()};
    }
    SetRandSeed(kSeed);
    int last = -1;
    for (int tick = 0; tick < shown.size(); ++tick) {
        int picture;
        // The replay matches the driver: picture without repeats, x from Random(64 - 8) =
        // Random(56), y from Random(42), then effect and direction.
        do picture = Random(int32_t(Pictures.size()));
        while (picture == last);
        last = picture;
        // The first picture loads before the tick hands RandomPosition to the component.
        const int x = tick == 0 ? 0 : Random(64 - 8);
        const int y = tick == 0 ? 0 : Random(48 - 6);
        int effect;
        do effect = 1 + Random(127);
        while (effect != 40 && effect != 41);
        const bool reverse = Random(3) == 0;
        EXPECT_EQ(shown[tick].picture, picture) << tick;
        EXPECT_EQ(shown[tick].x, x) << tick;
        EXPECT_EQ(shown[tick].y, y) << tick;
        EXPECT_EQ(shown[tick].effect, effect) << tick;
        EXPECT_EQ(shown[tick].reverse, reverse) << tick;
    }
}

TEST(Descrambler, IsItsOwnInverseAndKeepsTheLength) {
    QTemporaryDir dir;
    QByteArray plain;
    // The values i * 7 are truncated to char, so the 1000 bytes cover many distinct values.
    for (int i = 0; i < 1000; ++i) plain.append(char(i * 7));
    QFile f(dir.filePath("a.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(plain);
    f.close();
    DescrambleFile(dir.filePath("a.jpg"), dir.filePath("b.jpg"));
    QFile b(dir.filePath("b.jpg"));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray scrambled = b.readAll();
    ASSERT_EQ(scrambled.size(), plain.size());
    // Every byte of the output is the input byte XORed with ScrambleMask, and the one-argument
    // DescrambleFile turns it back into the plain bytes.
    for (int i = 0; i < plain.size(); ++i)
        ASSERT_EQ(uint8_t(scrambled[i]), uint8_t(plain[i]) ^ ScrambleMask) << i;
    EXPECT_EQ(DescrambleFile(dir.filePath("b.jpg")), plain);
}

// Scrambled pictures keep to the budget of plain ones, and are refused before any byte is
// read: the files are sparse, so only a read would cost memory.
TEST(Descrambler, FileOverThePictureBudgetIsRefusedBeforeReading) {
    QTemporaryDir dir;
    // One byte over the budget, and 3 GiB (3 << 30). resize makes them sparse, so they take no
    // disk or memory until read.
    const qint64 sizes[] = {PictureMemoryBudget + 1, qint64(3) << 30};
    for (const qint64 size : sizes) {
        const QString path = dir.filePath("big.jpg");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        f.close();
        EXPECT_THROW(DescrambleFile(path), std::runtime_error) << size;
        EXPECT_THROW(DescrambleFile(path, dir.filePath("out.jpg")), std::runtime_error) << size;
        // A refused file must not leave a partial output file.
        EXPECT_FALSE(QFile::exists(dir.filePath("out.jpg"))) << size;
    }
}

// A FIFO put where a scrambled picture was is unreadable, and the read does not wait for a
// writer: neither on its own nor through the picture loader.
TEST(Descrambler, AFifoIsUnreadableWithoutWaiting) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("next.jpg");
    // The FIFO is made with owner-only read and write. With no writer, a blocking open would wait
    // forever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The read runs on its own thread, so the test thread can still check whether it finishes
    // while no writer exists.
    std::future<bool> thrown = std::async(std::launch::async, [&] {
        try {
            DescrambleFile(fifo);
            return false;
        } catch (const std::runtime_error&) {
            return true;
        }
    });
    ASSERT_TRUE(EndsWithoutFifoWriter(thrown, fifo));
    EXPECT_TRUE(thrown.get());
    for (const bool scrambled : {false, true}) {
        std::future<QImage> picture = std::async(std::launch::async, [&] {
            // The loader is tried both with and without scrambling, and each attempt must return a
            // null image rather than wait.
            return LoadFittedPicture(PictureRequest(fifo, scrambled, TFitSnapshot{}));
        });
        ASSERT_TRUE(EndsWithoutFifoWriter(picture, fifo)) << scrambled;
        EXPECT_TRUE(picture.get().isNull()) << scrambled;
    }
}

TEST(Descrambler, UnreadableSourceAndUnwritableTargetThrow) {
    QTemporaryDir dir;
    // Both a missing source and a target in a folder that does not exist throw std::runtime_error.
    EXPECT_THROW(DescrambleFile(dir.filePath("missing.jpg")), std::runtime_error);
    QFile f(dir.filePath("a.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    EXPECT_THROW(DescrambleFile(dir.filePath("a.jpg"), dir.filePath("no/such/folder/b.jpg")),
                 std::runtime_error);
}

} // namespace
