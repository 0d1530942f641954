// The real imagesaver executable on saver folders made by the test, on an X server of the
// test's own: what appears on the screen, which input ends the show, the preview inside a
// window of the test, and the ways the process ends.
#include "support/TestSaver.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"
#include "transition/Orvelscreen.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <gtest/gtest.h>
#include <random>

namespace {

const QSize kScreen(640, 480);
const QPoint kCentre(320, 240);
const QColor kRed(255, 0, 0), kBlue(0, 0, 255), kGreen(0, 255, 0), kWhite(255, 255, 255);

class ShowEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Server = new TXvfb(kScreen); }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(Server->Started()) << Server->Error().toStdString();
        ASSERT_TRUE(Saver.Valid());
        // A pointer away from where the tests move it.
        Server->XdoTool({"mousemove", "5", "5"});
    }

    // A settings file: the "Set" lines, the "Caption" lines and the pictures.
    void WriteSettings(const QString& set, const QString& caption, const QStringList& pictures) {
        QString text = "[Set]\n" + set + "\n[Caption]\n" + caption + "\n[Pictures]\n";
        for (const QString& p : pictures) text += p + "=1\n";
        Saver.WriteSettings(text);
    }

    std::unique_ptr<TSaverRun> Run(const QStringList& args,
                                   QProcessEnvironment extra = QProcessEnvironment()) {
        QProcessEnvironment env = Saver.Environment(Server->Environment());
        env.insert(extra);
        auto run = std::make_unique<TSaverRun>(Saver, env, args);
        EXPECT_TRUE(run->Started());
        return run;
    }

    // The geometry xdotool reports for the preview's window once it is mapped, "WxH" in device
    // pixels ("" before). Before it is mapped the window may still have the size it was made
    // with: the resize to the host is sent, but not yet flushed to the server.
    QString PreviewGeometry() const {
        QProcess xdo;
        xdo.setProcessEnvironment(Server->Environment());
        xdo.start("xdotool",
                  {"search", "--onlyvisible", "--name", "^PreviewForm$", "getwindowgeometry"});
        xdo.waitForFinished(5000);
        const QString out = QString::fromUtf8(xdo.readAllStandardOutput());
        const qsizetype at = out.indexOf("Geometry: ");
        return at < 0 ? QString() : out.mid(at + 10).section(u'\n', 0, 0).trimmed();
    }

    QColor Pixel(QPoint p) const { return QColor(Server->Screenshot().pixel(p)); }
    bool PixelIs(QPoint p, const QColor& c, int timeoutMs) const {
        return WaitUntil([&] { return Pixel(p) == c; }, timeoutMs);
    }
    // Whether any pixel of the area has the colour.
    bool AreaHas(const QRect& area, const QColor& c) const {
        return ColourShare(Server->Screenshot(), area, c, 0) > 0;
    }

    bool Xdo(const QStringList& args) const { return Server->XdoTool(args); }
    // Whether a visible window of that exact title appears within TimeoutMs.
    bool WindowAppears(const QString& title, int timeoutMs) const {
        return WaitUntil(
            [&] {
                return Xdo({"search", "--onlyvisible", "--name", "^" + title + "$"});
            },
            timeoutMs);
    }

    static TXvfb* Server;
    TTestSaver Saver;
};

TXvfb* ShowEndToEnd::Server = nullptr;

TEST_F(ShowEndToEnd, FirstPictureCoversTheScreenAndTheNextFollowsAfterTheInterval) {
    const QStringList pictures = {Saver.AddPicture("a.bmp", {200, 150}, kRed),
                                  Saver.AddPicture("b.bmp", {200, 150}, kBlue)};
    WriteSettings("RandomImage=0\nImageInterval=1\nEffectSpeed=1\nBackgroundColor=65280", "",
                  pictures);
    auto run = Run({"/s"});
    const QRect picture(220, 165, 200, 150); // centred at its own size
    ASSERT_TRUE(
        WaitUntil([&] { return ColourShare(Server->Screenshot(), picture, kRed, 0) == 1.0; }, 5000))
        << "first picture, its transition ended";
    QElapsedTimer clock;
    clock.start();
    const QImage shot = Server->Screenshot();
    EXPECT_EQ(QColor(shot.pixel(0, 0)), kGreen) << "background over the whole screen";
    EXPECT_EQ(QColor(shot.pixel(639, 479)), kGreen);
    EXPECT_EQ(QColor(shot.pixel(220, 165)), kRed) << "picture centred at its own size";
    EXPECT_EQ(QColor(shot.pixel(218, 163)), kGreen);
    ASSERT_TRUE(PixelIs(kCentre, kBlue, 5000)) << "second picture";
    EXPECT_GT(clock.elapsed(), 700) << "the first picture stands for the interval";
    ASSERT_TRUE(PixelIs(kCentre, kRed, 5000)) << "list order wraps around";
    EXPECT_TRUE(run->Running());
}

TEST_F(ShowEndToEnd, CaptionIsDrawnWhereItsPositionSays) {
    const QString picture = Saver.AddPicture("Sunset.bmp", {100, 80}, kBlue);
    struct Row {
        const char* name;
        QString caption;
        QRect where;     // white text expected inside
        QRect elsewhere; // and not here
    };
    const QString font = "FontName=DejaVu Sans\nFontSize=20\nFontColor=16777215\n"
                         "IncludeFilename=1\nIncludeAdditionalText=0\n";
    const Row rows[] = {
        {"at X, Y", font + "Position=5\nX=30\nY=300", QRect(30, 300, 200, 40),
         QRect(0, 0, 640, 200)},
        {"top of the window", font + "Position=4", QRect(0, 5, 640, 45), QRect(0, 300, 640, 180)},
        {"bottom of the window", font + "Position=3", QRect(0, 420, 640, 60),
         QRect(0, 0, 640, 180)},
    };
    for (const Row& row : rows) {
        WriteSettings("ImageInterval=100\nEffectSpeed=1", row.caption, {picture});
        auto run = Run({"/s"});
        ASSERT_TRUE(PixelIs(kCentre, kBlue, 5000)) << row.name;
        EXPECT_TRUE(WaitUntil([&] { return AreaHas(row.where, kWhite); }, 2000)) << row.name;
        EXPECT_FALSE(AreaHas(row.elsewhere, kWhite)) << row.name;
        Xdo({"key", "space"});
        EXPECT_TRUE(run->WaitForExit(3000)) << row.name;
    }
}

TEST_F(ShowEndToEnd, KeyEndsTheShowOnlyWhenKeyboardPressIsSet) {
    const QString picture = Saver.AddPicture("a.bmp", {64, 64}, kRed);
    for (bool keyboard : {true, false}) {
        WriteSettings(QString("ImageInterval=100\nKeyboardPress=%1\nMousePress=0").arg(keyboard),
                      "", {picture});
        auto run = Run({"/s"});
        ASSERT_TRUE(PixelIs(kCentre, kRed, 5000));
        Xdo({"key", "a"});
        EXPECT_EQ(run->WaitForExit(2000), keyboard) << "KeyboardPress=" << keyboard;
        if (!keyboard) {
            ::kill(pid_t(run->Pid()), SIGTERM);
            EXPECT_TRUE(run->WaitForExit(2000));
        }
    }
}

// Six moves do not end the show, the seventh does. The mouse timer resets the countdown
// every 2 s at a phase the test does not know; an attempt that a reset cut short is
// repeated.
TEST_F(ShowEndToEnd, SixMouseMovesDoNotEndTheShowASeventhDoes) {
    WriteSettings("ImageInterval=100\nMouseMove=1\nKeyboardPress=0", "",
                  {Saver.AddPicture("a.bmp", {64, 64}, kRed)});
    auto run = Run({"/s"});
    ASSERT_TRUE(PixelIs(kCentre, kRed, 5000));
    bool ended = false;
    for (int attempt = 0; attempt < 4 && !ended; ++attempt) {
        QThread::msleep(2100); // a fresh countdown
        for (int i = 0; i < 6; ++i) {
            Xdo({"mousemove", QString::number(100 + 20 * i), QString::number(100 + 10 * i)});
            QThread::msleep(30);
        }
        ASSERT_FALSE(run->WaitForExit(300)) << "six moves ended the show";
        Xdo({"mousemove", "400", "400"});
        ended = run->WaitForExit(1500);
    }
    EXPECT_TRUE(ended) << "the seventh move did not end the show";
}

TEST_F(ShowEndToEnd, ShowCursorKeepsMouseInputFromEndingTheShow) {
    WriteSettings("ImageInterval=100\nMouseMove=1\nMousePress=1\nShowCursor=1", "",
                  {Saver.AddPicture("a.bmp", {64, 64}, kRed)});
    auto run = Run({"/s"});
    ASSERT_TRUE(PixelIs(kCentre, kRed, 5000));
    for (int i = 0; i < 20; ++i) {
        Xdo({"mousemove", QString::number(50 + 10 * i), QString::number(60 + 5 * i)});
        QThread::msleep(20);
    }
    Xdo({"click", "1"});
    Xdo({"click", "3"});
    EXPECT_FALSE(run->WaitForExit(1000));
    Xdo({"key", "Return"});
    EXPECT_TRUE(run->WaitForExit(2000)) << "keys still end it";
}

TEST_F(ShowEndToEnd, MouseButtonEndsTheShow) {
    WriteSettings("ImageInterval=100\nKeyboardPress=0", "",
                  {Saver.AddPicture("a.bmp", {64, 64}, kRed)});
    auto run = Run({"/s"});
    ASSERT_TRUE(PixelIs(kCentre, kRed, 5000));
    Xdo({"click", "2"});
    EXPECT_FALSE(run->WaitForExit(800)) << "the middle button never ends the show";
    Xdo({"click", "1"});
    EXPECT_TRUE(run->WaitForExit(2000));
}

TEST_F(ShowEndToEnd, NagTextAppearsAfterTheShowAndTheProgramEndsWhenItIsClosed) {
    WriteSettings("ImageInterval=100\nnagText=Thanks$$Bye", "",
                  {Saver.AddPicture("a.bmp", {200, 200}, kRed)});
    auto run = Run({"/s"});
    ASSERT_TRUE(PixelIs(kCentre, kRed, 5000));
    Xdo({"key", "space"});
    EXPECT_FALSE(run->WaitForExit(1000)) << "the program waits for the message to be closed";
    EXPECT_TRUE(WindowAppears("Show", 3000)) << "a message window titled with the saver's name";
    EXPECT_FALSE(WindowAppears("Screen Show", 200)) << "the show is gone";
    Xdo({"search", "--onlyvisible", "--name", "^Show$", "windowfocus", "--sync"});
    Xdo({"key", "Return"});
    EXPECT_TRUE(run->WaitForExit(3000));
}

TEST_F(ShowEndToEnd, PreviewDrawsInsideTheHostWindowAndEndsWithIt) {
    WriteSettings("ImageInterval=100\nEffectSpeed=1", "Position=4\nAddtionalText=Caption",
                  {Saver.AddPicture("a.bmp", {120, 90}, kRed)});
    const QRect host(100, 80, 320, 240);
    const uint32_t window = Server->CreateWindow(host, QColor(40, 40, 40));
    ASSERT_NE(window, 0u);
    auto run = Run({"/p", QString::number(window)});
    ASSERT_TRUE(PixelIs(host.center(), kRed, 5000)) << "the preview draws in the host";
    const QImage shot = Server->Screenshot();
    EXPECT_EQ(ColourShare(shot, QRect(0, 0, 640, 80), kRed, 0), 0) << "nothing outside";
    EXPECT_EQ(ColourShare(shot, QRect(0, 320, 640, 160), kRed, 0), 0);
    EXPECT_EQ(ColourShare(shot, host.adjusted(2, 2, -2, -2), QColor(40, 40, 40), 0), 0)
        << "the preview covers the host";
    EXPECT_EQ(ColourShare(shot, host, kWhite, 0), 0) << "no caption in the preview";
    // The client area reaches 10 pixels past the host's right and bottom edges.
    EXPECT_EQ(PreviewGeometry(), "330x250");
    EXPECT_TRUE(run->Running());
    Server->DestroyWindow(window);
    // About 0.3 s in the sanitizer build (most of it the leak check at exit), over a second
    // there on a loaded machine: the bound is loose.
    EXPECT_TRUE(run->WaitForExit(3000)) << "the process ends with its host";
    EXPECT_EQ(run->Process().exitStatus(), QProcess::NormalExit) << run->ErrorText().toStdString();
}

// X counts device pixels, Qt's geometry scaled units: the preview keeps its device size.
TEST_F(ShowEndToEnd, PreviewKeepsItsSizeUnderQtScaling) {
    WriteSettings("", "", {Saver.AddPicture("a.bmp", {64, 64}, kRed)});
    const uint32_t window = Server->CreateWindow(QRect(100, 80, 320, 240), QColor(40, 40, 40));
    QProcessEnvironment scaled;
    scaled.insert("QT_SCALE_FACTOR", "2");
    auto run = Run({"/p", QString::number(window)}, scaled);
    ASSERT_TRUE(WaitUntil([&] { return !PreviewGeometry().isEmpty(); }, 5000));
    EXPECT_EQ(PreviewGeometry(), "330x250");
    // The end of the host ends the preview; the bound is loose for a loaded sanitizer build.
    Server->DestroyWindow(window);
    EXPECT_TRUE(run->WaitForExit(3000));
}

// Whether Area holds, on black, exactly the picture Expected at its own size: every pixel
// of it, and nothing else that is not black.
bool HoldsExactly(const QImage& shot, const QRect& area, const QImage& expected) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((shot.pixel(x, y) & 0xFFFFFF) != 0) box |= QRect(x, y, 1, 1);
    if (box.size() != expected.size()) return false;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x)
            if ((shot.pixel(box.left() + x, box.top() + y) & 0xFFFFFF) !=
                (expected.pixel(x, y) & 0xFFFFFF))
                return false;
    return true;
}

// Under a device pixel ratio the preview draws in device pixels: a picture of one-pixel
// squares comes out square for square at its own size, neither blurred nor scaled.
TEST_F(ShowEndToEnd, PreviewDrawsInDevicePixelsUnderQtScaling) {
    QImage checker(QSize(120, 90), QImage::Format_RGB32);
    for (int y = 0; y < checker.height(); ++y)
        for (int x = 0; x < checker.width(); ++x)
            checker.setPixel(x, y, ((x + y) % 2 ? kRed : kWhite).rgb());
    const QString file = Saver.Folder() + "checker.bmp";
    ASSERT_TRUE(checker.save(file, "BMP"));
    WriteSettings("ImageInterval=100\nEffectSpeed=1\nBackgroundColor=0", "", {file});
    const QRect host(100, 80, 320, 240);
    for (const char* factor : {"1", "1.25", "1.5", "2"}) {
        const uint32_t window = Server->CreateWindow(host, Qt::black);
        ASSERT_NE(window, 0u);
        QProcessEnvironment scaled;
        scaled.insert("QT_SCALE_FACTOR", factor);
        auto run = Run({"/p", QString::number(window)}, scaled);
        EXPECT_TRUE(
            WaitUntil([&] { return HoldsExactly(Server->Screenshot(), host, checker); }, 8000))
            << "device pixel ratio " << factor;
        Server->DestroyWindow(window);
        EXPECT_TRUE(run->WaitForExit(3000)) << factor;
    }
}

// Pictures larger than the control are fitted to its device pixels, the one decoded ahead of
// its turn as the first: each covers the host under a device pixel ratio, all but the edge
// that padding the picture by its three pixels leaves in the background colour.
TEST_F(ShowEndToEnd, PicturesFitTheDevicePixelsUnderQtScaling) {
    const QStringList pictures = {Saver.AddPicture("a.bmp", {640, 480}, kRed),
                                  Saver.AddPicture("b.bmp", {640, 480}, kBlue)};
    WriteSettings("RandomImage=0\nImageInterval=1\nEffectSpeed=1\nBackgroundColor=65280", "",
                  pictures);
    const QRect host(100, 80, 320, 240), inside = host.adjusted(4, 4, -4, -4);
    const uint32_t window = Server->CreateWindow(host, Qt::black);
    ASSERT_NE(window, 0u);
    QProcessEnvironment scaled;
    scaled.insert("QT_SCALE_FACTOR", "2");
    auto run = Run({"/p", QString::number(window)}, scaled);
    for (const QColor& colour : {kRed, kBlue})
        EXPECT_TRUE(WaitUntil(
            [&] { return ColourShare(Server->Screenshot(), inside, colour, 0) == 1.0; }, 8000))
            << colour.name().toStdString();
    Server->DestroyWindow(window);
    EXPECT_TRUE(run->WaitForExit(3000));
}

TEST_F(ShowEndToEnd, PreviewWithAHostThatDoesNotExistEndsAtOnce) {
    WriteSettings("", "", {Saver.AddPicture("a.bmp", {64, 64}, kRed)});
    auto run = Run({"/p", "0x3fffff0"});
    EXPECT_TRUE(run->WaitForExit(2000));
    EXPECT_EQ(run->Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run->Process().exitCode(), 0);
}

TEST_F(ShowEndToEnd, PreviewWithoutAHostIsAnOrdinaryWindow) {
    WriteSettings("ImageInterval=100", "", {Saver.AddPicture("a.bmp", {64, 64}, kRed)});
    auto run = Run({"/p", "abc"});
    EXPECT_TRUE(WindowAppears("PreviewForm", 5000));
    EXPECT_TRUE(WaitUntil([&] { return AreaHas(QRect(235, 129, 517, 392), kRed); }, 5000));
    ::kill(pid_t(run->Pid()), SIGTERM);
    EXPECT_TRUE(run->WaitForExit(1000));
}

TEST_F(ShowEndToEnd, TerminationSignalEndsEveryModeWithinASecond) {
    WriteSettings("ImageInterval=100", "", {Saver.AddPicture("a.bmp", {64, 64}, kRed)});
    const uint32_t window = Server->CreateWindow(QRect(10, 10, 200, 150), Qt::gray);
    const QList<QStringList> modes = {{"/s"}, {"/p", QString::number(window)}};
    for (const QStringList& args : modes) {
        auto run = Run(args);
        ASSERT_TRUE(PixelIs(args[0] == "/s" ? kCentre : QPoint(110, 85), kRed, 5000))
            << args.join(' ').toStdString();
        ::kill(pid_t(run->Pid()), SIGTERM);
        EXPECT_TRUE(run->WaitForExit(1000)) << args.join(' ').toStdString();
        EXPECT_EQ(run->Process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run->Process().exitCode(), 0);
    }
    Server->DestroyWindow(window);
}

// A key while the next picture is decoded ends the process at once: nothing waits for the
// decode. The allowance is a share of the time this very decode takes on this machine,
// measured here first (unniced, where the show decodes at a lower priority), so that load
// slows both alike.
TEST_F(ShowEndToEnd, AKeyEndsTheProcessWithoutWaitingForTheDecode) {
    // As large as the pixel budget allows: the decode takes seconds.
    const QString huge = Saver.AddPicture("huge.png", {11585, 11585}, kBlue);
    TDecodeOptions options;
    options.ExtraFormats = true;
    QElapsedTimer clock;
    clock.start();
    ASSERT_FALSE(DecodePictureFile(huge, options).isNull());
    const qint64 decodeMs = clock.elapsed();
    WriteSettings("ImageInterval=100\nRandomImage=0\nEffectSpeed=1\n[imagesaver]\nExtraFormats=1",
                  "", {Saver.AddPicture("a.bmp", {64, 64}, kRed), huge});
    auto run = Run({"/s"});
    // The huge picture's decode starts as the first picture's transition ends.
    ASSERT_TRUE(PixelIs(kCentre, kRed, 10000));
    Xdo({"key", "space"});
    clock.restart();
    ASSERT_TRUE(run->WaitForExit(int(60 * decodeMs) + 10000));
    EXPECT_LT(clock.elapsed(), decodeMs / 3) << "the decode alone takes " << decodeMs << " ms";
    EXPECT_EQ(run->Process().exitStatus(), QProcess::NormalExit);
}

// CPU seconds (user + system) the process has used so far.
double CpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // Fields 14 and 15 of the file (utime, stime) are 11 and 12 after the command name.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

TEST_F(ShowEndToEnd, BadInputNeverCrashesHangsOrSpins) {
    QFile corrupt(Saver.Folder() + "corrupt.jpg");
    ASSERT_TRUE(corrupt.open(QIODevice::WriteOnly));
    corrupt.write(QByteArray(5000, 'x'));
    corrupt.close();
    // A bitmap header that claims 60000 x 60000 pixels.
    QByteArray huge("BM");
    huge.append(QByteArray(52, '\0'));
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) huge[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    put32(10, 54), put32(14, 40), put32(18, 60000), put32(22, 60000);
    huge[26] = 1, huge[28] = 24;
    QFile hugeFile(Saver.Folder() + "huge.bmp");
    ASSERT_TRUE(hugeFile.open(QIODevice::WriteOnly));
    hugeFile.write(huge);
    hugeFile.close();
    const QString good = Saver.AddPicture("good.bmp", {64, 64}, kRed);

    struct Row {
        const char* name;
        QString set;
        QStringList pictures;
        QColor centre; // what stands in the middle of the screen
    };
    const Row rows[] = {
        {"no pictures", "ImageInterval=1", {}, Qt::black},
        {"all missing or broken",
         "ImageInterval=1\nBackgroundColor=65280",
         {Saver.Folder() + "gone.bmp", Saver.Folder() + "corrupt.jpg", Saver.Folder() + "huge.bmp"},
         kGreen},
        {"interval 0 keeps the first picture",
         "ImageInterval=0\nRandomImage=0",
         {good, Saver.AddPicture("b.bmp", {64, 64}, kBlue)},
         kRed},
        {"broken ones after a good one keep it",
         "ImageInterval=1\nRandomImage=0",
         {good, Saver.Folder() + "corrupt.jpg", Saver.Folder() + "huge.bmp",
          Saver.Folder() + "gone.bmp"},
         kRed},
        {"a broken one first gives way to the next",
         "ImageInterval=1\nRandomImage=0",
         {Saver.Folder() + "corrupt.jpg", good},
         kRed},
        {"huge interval", "ImageInterval=100000", {good}, kRed},
        {"empty effect set", "ImageInterval=1\nRandomImage=0", {good, good}, kRed},
    };
    // Every effect switched off: key 3n with value 0 switches effect n off.
    QString noEffects = "\n[Transitions]\n";
    for (int n = 1; n <= 127; ++n) noEffects += QString("%1=0\n").arg(3 * n);
    for (const Row& row : rows) {
        WriteSettings(row.set, row.name == QString("empty effect set") ? noEffects : "",
                      row.pictures);
        auto run = Run({"/s"});
        EXPECT_TRUE(WindowAppears("Screen Show", 5000)) << row.name;
        EXPECT_TRUE(PixelIs(kCentre, row.centre, 5000)) << row.name;
        QThread::msleep(1500);
        EXPECT_EQ(Pixel(kCentre), row.centre) << row.name;
        const double before = CpuSeconds(run->Pid());
        QThread::msleep(2000);
        const double used = CpuSeconds(run->Pid()) - before;
        EXPECT_LT(used, 0.2) << row.name << ": CPU while a picture stands";
        EXPECT_TRUE(run->Running()) << row.name;
        Xdo({"key", "space"});
        EXPECT_TRUE(run->WaitForExit(3000)) << row.name;
        EXPECT_EQ(run->Process().exitStatus(), QProcess::NormalExit) << row.name;
    }
    QFile::remove(Saver.Folder() + "Show.002");
    {
        auto run = Run({"/s"});
        EXPECT_TRUE(WindowAppears("Screen Show", 5000)) << "no settings file";
        EXPECT_TRUE(PixelIs(kCentre, Qt::black, 5000)) << "no settings file";
        Xdo({"key", "space"});
        EXPECT_TRUE(run->WaitForExit(3000)) << "no settings file";
    }
    Saver.WriteSettings(QByteArray(3000, '\xff'));
    auto run = Run({"/s"});
    EXPECT_TRUE(WindowAppears("Screen Show", 5000)) << "binary settings file";
    EXPECT_TRUE(PixelIs(kCentre, Qt::black, 5000)) << "binary settings file";
    Xdo({"key", "space"});
    EXPECT_TRUE(run->WaitForExit(3000));
}

// Two monitors side by side, the primary on the left, on a real RandR desk.
class TwoMonitorShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Server = new TDummyXorg({800, 600}, {640, 480}); }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(Server->Started()) << Server->Error().toStdString();
        ASSERT_TRUE(Saver.Valid());
        Server->XdoTool({"mousemove", "5", "5"});
    }

    // Two pictures in list order, ImageInterval seconds each, on a green background.
    void WriteTwoPictures(const QString& extra = QString()) {
        Saver.WriteSettings("[Set]\nRandomImage=0\nImageInterval=100\nEffectSpeed=1\n"
                            "BackgroundColor=65280\nKeyboardPress=1\nMouseMove=0\n" +
                            extra + "\n[Pictures]\n" + Saver.AddPicture("a.bmp", kPicture, kRed) +
                            "=1\n" + Saver.AddPicture("b.bmp", kPicture, kBlue) + "=1\n");
    }
    // The picture's place, centred on the monitor.
    static QRect Centred(const QRect& monitor) {
        return QRect(monitor.topLeft() + QPoint((monitor.width() - kPicture.width()) / 2,
                                                (monitor.height() - kPicture.height()) / 2),
                     kPicture);
    }
    // Whether the monitor comes to show the picture of that colour whole, centred, with the
    // background colour round it.
    bool Shows(const QRect& monitor, const QColor& picture) const {
        return ShowsOneOf(monitor, {picture});
    }
    bool ShowsOneOf(const QRect& monitor, const QList<QColor>& pictures) const {
        const QRect place = Centred(monitor);
        return WaitUntil(
            [&] {
                const QImage shot = Server->Screenshot();
                const double share = ColourShare(shot, monitor, kGreen, 0);
                const double expected = 1.0 - double(place.width() * place.height()) /
                                                  double(monitor.width() * monitor.height());
                return std::any_of(pictures.begin(), pictures.end(),
                                   [&](const QColor& c) {
                                       return ColourShare(shot, place, c, 0) == 1.0;
                                   }) &&
                       std::abs(share - expected) < 1e-9;
            },
            5000);
    }
    // The visible windows of that exact title.
    int VisibleWindows(const QString& title) const {
        QProcess xdo;
        xdo.setProcessEnvironment(Server->Environment());
        xdo.start("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
        xdo.waitForFinished(5000);
        return int(
            QString::fromUtf8(xdo.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size());
    }
    void PointerTo(QPoint p) const {
        Server->XdoTool({"mousemove", QString::number(p.x()), QString::number(p.y())});
    }

    static constexpr QSize kPicture{64, 64};
    static TDummyXorg* Server;
    TTestSaver Saver;
};

TDummyXorg* TwoMonitorShow::Server = nullptr;

// Each monitor runs a slideshow of its own, the second one picture further along the list,
// and a key with the pointer on the second ends them all.
TEST_F(TwoMonitorShow, EveryMonitorShowsTheSlideshowAndAKeyOnTheSecondEndsIt) {
    const QRect primary = Server->Monitors().value(0), second = Server->Monitors().value(1);
    struct Row {
        const char* name;
        QString extra;
    };
    const Row rows[] = {
        {"by default", ""},
        {"AllScreens=1", "[imagesaver]\nAllScreens=1"},
    };
    for (const Row& row : rows) {
        WriteTwoPictures(row.extra);
        TSaverRun run(Saver, Saver.Environment(Server->Environment()), {"/s"});
        ASSERT_TRUE(run.Started()) << row.name;
        EXPECT_TRUE(Shows(primary, kRed)) << row.name << ": the list's first on the primary";
        EXPECT_TRUE(Shows(second, kBlue)) << row.name << ": the next on the second";
        EXPECT_EQ(VisibleWindows("Screen Show"), 2) << row.name << ": a window for each";
        PointerTo(second.center());
        EXPECT_FALSE(run.WaitForExit(300)) << row.name;
        Server->XdoTool({"key", "space"});
        EXPECT_TRUE(run.WaitForExit(3000)) << row.name << ": a key on the second";
        EXPECT_EQ(run.Process().exitStatus(), QProcess::NormalExit) << row.name;
        PointerTo({5, 5});
    }
}

// A monitor switched off takes its show with it; one switched on gets a show of its own.
TEST_F(TwoMonitorShow, MonitorsSwitchedOffAndOnDuringTheShowAreFollowed) {
    const QRect primary = Server->Monitors().value(0), second = Server->Monitors().value(1);
    WriteTwoPictures();
    TSaverRun run(Saver, Saver.Environment(Server->Environment()), {"/s"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(Shows(second, kBlue));
    ASSERT_TRUE(Server->SwitchSecond(false));
    EXPECT_TRUE(WaitUntil([&] { return VisibleWindows("Screen Show") == 1; }, 5000))
        << "the window of the monitor switched off is closed";
    EXPECT_TRUE(Shows(primary, kRed)) << "the primary's show goes on";
    ASSERT_TRUE(Server->SwitchSecond(true));
    EXPECT_TRUE(Shows(second, kBlue)) << "a show on the monitor switched on";
    EXPECT_EQ(VisibleWindows("Screen Show"), 2);
    EXPECT_TRUE(Shows(primary, kRed));
    EXPECT_TRUE(run.Running());
    Server->XdoTool({"key", "space"});
    EXPECT_TRUE(run.WaitForExit(3000));
}

// The closing message comes up on the primary, though the pointer is on the second monitor.
TEST_F(TwoMonitorShow, ClosingMessageIsOnThePrimary) {
    const QRect primary = Server->Monitors().value(0), second = Server->Monitors().value(1);
    WriteTwoPictures("nagText=Thanks");
    TSaverRun run(Saver, Saver.Environment(Server->Environment()), {"/s"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(Shows(second, kBlue));
    PointerTo(second.center());
    Server->XdoTool({"key", "space"});
    QRect box;
    EXPECT_TRUE(WaitUntil(
        [&] {
            QProcess xdo;
            xdo.setProcessEnvironment(Server->Environment());
            xdo.start("xdotool", {"search", "--onlyvisible", "--name", "^Show$",
                                  "getwindowgeometry", "--shell"});
            xdo.waitForFinished(5000);
            QMap<QString, int> values;
            for (const QString& line : QString::fromUtf8(xdo.readAllStandardOutput()).split(u'\n'))
                values.insert(line.section(u'=', 0, 0), line.section(u'=', 1).toInt());
            box = QRect(values.value("X"), values.value("Y"), values.value("WIDTH"),
                        values.value("HEIGHT"));
            return box.width() > 0;
        },
        5000))
        << "the message";
    EXPECT_TRUE(primary.contains(box))
        << box.x() << "," << box.y() << " " << box.width() << "x" << box.height();
    Server->XdoTool({"search", "--onlyvisible", "--name", "^Show$", "windowfocus", "--sync"});
    Server->XdoTool({"key", "Return"});
    EXPECT_TRUE(run.WaitForExit(3000));
    PointerTo({5, 5});
}

// With the slideshow kept on the primary, every other monitor is covered in the background
// colour, its input counts as the show's own, and the cursor is hidden there too.
TEST_F(TwoMonitorShow, EveryMonitorIsCoveredAndInputOnTheSecondEndsTheShow) {
    const QRect primary = Server->Monitors().value(0), second = Server->Monitors().value(1);
    ASSERT_EQ(second, QRect(800, 0, 640, 480));
    const QSize size(64, 64);
    const QRect picture(primary.topLeft() + QPoint((primary.width() - size.width()) / 2,
                                                   (primary.height() - size.height()) / 2),
                        size);
    Saver.WriteSettings("[Set]\nImageInterval=100\nEffectSpeed=1\nBackgroundColor=65280\n"
                        "KeyboardPress=1\nMousePress=1\nMouseMove=0\nShowCursor=0\n"
                        "[imagesaver]\nAllScreens=0\n[Pictures]\n" +
                        Saver.AddPicture("a.bmp", size, kRed) + "=1\n");
    struct Row {
        const char* name;
        QStringList input; // xdotool arguments, with the pointer on the second monitor
    };
    const Row rows[] = {
        {"key", {"key", "space"}},
        {"left click", {"click", "1"}},
        {"right click", {"click", "3"}},
    };
    for (const Row& row : rows) {
        TSaverRun run(Saver, Saver.Environment(Server->Environment()), {"/s"});
        ASSERT_TRUE(run.Started()) << row.name;
        // The picture whole (its transition ended) in the middle of the primary, and the
        // rest of the primary in the background colour.
        EXPECT_TRUE(WaitUntil(
            [&] { return ColourShare(Server->Screenshot(), picture, kRed, 0) == 1.0; }, 5000))
            << row.name << ": the show on the primary";
        const QImage shot = Server->Screenshot();
        for (const QRect& band :
             {QRect(primary.topLeft(), QSize(primary.width(), picture.top())),
              QRect(0, picture.bottom() + 1, primary.width(), primary.bottom() - picture.bottom()),
              QRect(0, picture.top(), picture.left(), picture.height()),
              QRect(picture.right() + 1, picture.top(), primary.right() - picture.right(),
                    picture.height())})
            EXPECT_EQ(ColourShare(shot, band, kGreen, 0), 1.0) << row.name << ": the primary";
        EXPECT_TRUE(WaitUntil(
            [&] { return ColourShare(Server->Screenshot(), second, kGreen, 0) == 1.0; }, 5000))
            << row.name << ": the second monitor in the background colour";
        Server->XdoTool({"mousemove", QString::number(second.center().x()),
                         QString::number(second.center().y())});
        EXPECT_TRUE(WaitUntil([&] { return Server->CursorBlank() == true; }, 3000))
            << row.name << ": the cursor hidden on the second monitor";
        EXPECT_FALSE(run.WaitForExit(300)) << row.name << ": the pointer's arrival ends nothing";
        Server->XdoTool(row.input);
        EXPECT_TRUE(run.WaitForExit(3000)) << row.name << " on the second monitor";
        EXPECT_EQ(run.Process().exitStatus(), QProcess::NormalExit) << row.name;
        if (run.Running()) {
            ::kill(pid_t(run.Pid()), SIGTERM);
            run.WaitForExit(3000);
        }
        Server->XdoTool({"mousemove", "5", "5"});
    }
}

// Monitors changed at random while the slideshow runs on all of them: resolutions, which side
// the second is on, the second off and on. After every change each monitor shows a slideshow
// (a picture centred in the background colour, no desktop left) and there are exactly as many
// show windows as monitors. The seed is in every message, so a failing sequence can be replayed.
TEST_F(TwoMonitorShow, EveryMonitorStaysCoveredThroughRandomChanges) {
    const QList<QRect> original = Server->Monitors();
    struct Restore {
        QList<QRect> monitors;
        ~Restore() { Server->Arrange(monitors.value(0), monitors.value(1)); }
    } restore{original};
    WriteTwoPictures("[imagesaver]\nAllScreens=1");
    TSaverRun run(Saver, Saver.Environment(Server->Environment()), {"/s"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(Shows(original.value(1), kBlue));
    const QSize modes[] = {{640, 480}, {800, 600}, {1024, 768}};
    const char* const sides[] = {"right of", "left of", "below", "off"};
    const unsigned seed = 20261213;
    std::mt19937 random(seed);
    for (int change = 0; change < 12; ++change) {
        const QSize first = modes[random() % 3], second = modes[random() % 3];
        const int side = int(random() % 4);
        QRect primary(QPoint(0, 0), first);
        std::optional<QRect> other;
        if (side == 0) other = QRect(QPoint(first.width(), 0), second);
        if (side == 1) {
            other = QRect(QPoint(0, 0), second);
            primary.moveLeft(second.width());
        }
        if (side == 2) other = QRect(QPoint(0, first.height()), second);
        const std::string what =
            "seed " + std::to_string(seed) + ", change " + std::to_string(change) + ": " +
            std::to_string(first.width()) + "x" + std::to_string(first.height()) + ", second " +
            sides[side] +
            (other ? " at " + std::to_string(second.width()) + "x" + std::to_string(second.height())
                   : "");
        ASSERT_TRUE(Server->Arrange(primary, other)) << what;
        for (const QRect& monitor : Server->Monitors())
            EXPECT_TRUE(ShowsOneOf(monitor, {kRed, kBlue}))
                << what << ": the monitor at " << monitor.x() << "," << monitor.y();
        EXPECT_TRUE(WaitUntil(
            [&] { return VisibleWindows("Screen Show") == Server->Monitors().size(); }, 5000))
            << what << ": " << VisibleWindows("Screen Show") << " windows";
        ASSERT_TRUE(run.Running()) << what;
    }
    Server->XdoTool({"key", "space"});
    EXPECT_TRUE(run.WaitForExit(3000));
}

} // namespace
