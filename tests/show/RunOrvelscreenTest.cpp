// The slideshow driver against the real component, with tiny pictures in a temporary folder
// and transitions the test controls (manual mode, or one frame per transition).
#include "show/RunOrvelscreen.h"
#include "platform/Random.h"
#include "platform/Timer.h"
#include "settings/SaverSettings.h"
#include "show/Descrambler.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

const QColor kColours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestApplication();
        ASSERT_TRUE(Dir.isValid());
        Settings = TSaverSetting{};
        Settings.EnabledEffects.set(1);
        for (int i = 0; i < 4; ++i) Pictures << AddPicture(QStringLiteral("p%1.bmp").arg(i), i);
        Host.resize(64, 48);
        SetRandSeed(12345);
    }
    void TearDown() override { Settings = TSaverSetting{}; }

    QString AddPicture(const QString& name, int colour) {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(kColours[colour]);
        const QString path = Dir.filePath(name);
        image.save(path);
        return path;
    }

    // A driver whose timer the test drives by hand.
    std::unique_ptr<TRunOrvelscreen> MakeDriver(bool preview = false) {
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

    QApplication& App = TestApplication(); // before any widget member
    QTemporaryDir Dir;
    QStringList Pictures;
    QWidget Host;
};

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

TEST_F(DriverTest, ListOrderWrapsAround) {
    Settings.RandomImage = false;
    Settings.PictureList = Pictures.mid(0, 3);
    auto driver = MakeDriver();
    EXPECT_EQ(Choices(*driver, 7), (QList<int>{0, 1, 2, 0, 1, 2, 0}));
}

TEST_F(DriverTest, ShuffledOrderNeverRepeatsAPictureAndReachesThemAll) {
    Settings.RandomImage = true;
    Settings.PictureList = Pictures;
    auto driver = MakeDriver();
    const QList<int> picks = Choices(*driver, 400);
    for (int i = 1; i < picks.size(); ++i) ASSERT_NE(picks[i], picks[i - 1]) << "at " << i;
    for (int p = 0; p < Pictures.size(); ++p) EXPECT_TRUE(picks.contains(p)) << p;
}

TEST_F(DriverTest, ShuffledOrderWithTwoEntriesAlternates) {
    Settings.PictureList = Pictures.mid(0, 2);
    auto driver = MakeDriver();
    const QList<int> picks = Choices(*driver, 20);
    for (int i = 1; i < picks.size(); ++i) EXPECT_EQ(picks[i], 1 - picks[i - 1]);
}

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

TEST(AllEntriesEqual, ComparesExactly) {
    EXPECT_TRUE(AllEntriesEqual({}));
    EXPECT_TRUE(AllEntriesEqual({"a"}));
    EXPECT_TRUE(AllEntriesEqual({"a", "a", "a"}));
    EXPECT_FALSE(AllEntriesEqual({"a", "A"}));
    EXPECT_FALSE(AllEntriesEqual({"a", "a", "b"}));
}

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
    for (const bool on : {false, true}) {
        Settings.ExifOrientation = on;
        Settings.ExtraFormats = !on;
        const auto driver = MakeDriver();
        EXPECT_EQ(driver->Viewer->ExifOrientation, on);
        EXPECT_EQ(driver->Viewer->ExtraFormats, !on);
    }
}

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
        driver->Viewer->CaptionText = QStringLiteral("stale");
        driver->BuildCaptionText();
        EXPECT_EQ(driver->Viewer->CaptionText, row.expected) << row.name;
    }
}

// Ticks run one-frame transitions to the end at once, so the next tick starts afresh.
class TickTest : public DriverTest {
protected:
    std::unique_ptr<TRunOrvelscreen> MakeTickingDriver() {
        auto driver = MakeDriver();
        driver->Viewer->SetThreaded(false);
        driver->Viewer->SetStep(100);
        driver->Viewer->SetDelay(0);
        return driver;
    }
};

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

TEST_F(TickTest, EmptyEffectSetUsesEffectZero) {
    Settings.PictureList = Pictures;
    Settings.EnabledEffects.reset();
    auto driver = MakeTickingDriver();
    for (int i = 0; i < 5; ++i) {
        driver->ShowNext();
        EXPECT_EQ(driver->Viewer->Style(), 0);
    }
}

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

TEST_F(TickTest, DrawsPictureThenEffectThenDirectionFromTheSharedGenerator) {
    Settings.PictureList = Pictures;
    Settings.AllowReverseTransition = true;
    Settings.EnabledEffects.reset();
    Settings.EnabledEffects.set(40).set(41);
    auto driver = MakeTickingDriver();
    for (uint32_t seed : {1u, 99u, 4242u}) {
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

TEST_F(TickTest, EmptyListLeavesTheTimerOffAndTheScreenEmpty) {
    auto driver = MakeTickingDriver();
    driver->ShowNext();
    EXPECT_FALSE(driver->IntervalTimer->Enabled());
    EXPECT_TRUE(driver->Viewer->Picture().isNull());
    EXPECT_TRUE(driver->Viewer->ScreenBitmap().isNull() ||
                driver->Viewer->ScreenBitmap().size().isEmpty());
}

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
        const int ticks = row.shownAfterTicks > 0 ? row.shownAfterTicks : 4;
        for (int tick = 1; tick <= ticks; ++tick) {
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
    EXPECT_EQ(IntervalMilliseconds(3000000), int32_t(uint32_t(3000000) * 1000u));
}

// The second transition is held at its first frame, which shows what it starts from.
TEST_F(TickTest, ClearOldImageStartsFromTheBareBackground) {
    Settings.RandomImage = false;
    Settings.PictureList = Pictures.mid(0, 2);
    Settings.BackgroundColor = 0x00FFFF; // yellow
    Host.show();
    for (bool clear : {false, true}) {
        Settings.ClearOldImage = clear;
        auto driver = MakeTickingDriver();
        driver->ShowNext();
        driver->Viewer->repaint();
        driver->Viewer->SetManual(true);
        driver->ShowNext();
        ASSERT_TRUE(driver->Viewer->Animating());
        const QImage& screen = driver->Viewer->ScreenBitmap();
        ASSERT_FALSE(screen.isNull());
        const QColor start(screen.pixel(screen.width() / 2, screen.height() / 2));
        EXPECT_EQ(start, clear ? QColor(Qt::yellow) : QColor(Qt::red)) << clear;
    }
    Host.hide();
}

TEST_F(TickTest, ScrambledPicturesAreShownAndNoTemporaryFileIsLeft) {
    const QString scrambled = Dir.filePath("s.BMP");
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
    const QStringList left = QDir(Dir.path()).entryList({"tempimagefile*"}, QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

TEST(Descrambler, IsItsOwnInverseAndKeepsTheLength) {
    QTemporaryDir dir;
    QByteArray plain;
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
    for (int i = 0; i < plain.size(); ++i)
        ASSERT_EQ(uint8_t(scrambled[i]), uint8_t(plain[i]) ^ ScrambleMask) << i;
    EXPECT_EQ(DescrambleFile(dir.filePath("b.jpg")), plain);
}

// Scrambled pictures keep to the budget of plain ones, and are refused before any byte is
// read: the files are sparse, so only a read would cost memory.
TEST(Descrambler, FileOverThePictureBudgetIsRefusedBeforeReading) {
    QTemporaryDir dir;
    const qint64 sizes[] = {PictureMemoryBudget + 1, qint64(3) << 30};
    for (const qint64 size : sizes) {
        const QString path = dir.filePath("big.jpg");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size));
        f.close();
        EXPECT_THROW(DescrambleFile(path), std::runtime_error) << size;
        EXPECT_THROW(DescrambleFile(path, dir.filePath("out.jpg")), std::runtime_error) << size;
        EXPECT_FALSE(QFile::exists(dir.filePath("out.jpg"))) << size;
    }
}

TEST(Descrambler, UnreadableSourceAndUnwritableTargetThrow) {
    QTemporaryDir dir;
    EXPECT_THROW(DescrambleFile(dir.filePath("missing.jpg")), std::runtime_error);
    QFile f(dir.filePath("a.jpg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    EXPECT_THROW(DescrambleFile(dir.filePath("a.jpg"), dir.filePath("no/such/folder/b.jpg")),
                 std::runtime_error);
}

} // namespace
