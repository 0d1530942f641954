// The real imagesaver executable run as XScreenSaver runs a hack, on an X server of the
// test's own: windows made by the test stand for the daemon's, named by XSCREENSAVER_WINDOW
// or --window-id. What appears where, what the input does (nothing), how the process ends,
// and which of two processes on one saver folder plays the music.
#include "support/PulseServer.h"
#include "support/TestSaver.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/prctl.h>

namespace {

// A process playing an MP3 piece ends within a second of SIGTERM, its music stopped: the
// library drops what the sound device still holds instead of waiting for it to play out.
constexpr int kMp3StopMs = 1000;

// Larger than Qt's default window size (640 x 480), which a window left unsized would keep.
const QSize kScreen(1024, 768);
const QColor kRed(255, 0, 0), kGreen(0, 255, 0), kWhite(255, 255, 255), kGrey(40, 40, 40);
const QSize kPicture(120, 90);

QString WindowIdText(uint32_t window) {
    return QStringLiteral("0x%1").arg(window, 0, 16);
}

// The preview's client area in a host window: 10 pixels past its right and bottom edges.
QRect PreviewClient(const QRect& host) {
    return host.adjusted(0, 0, 10, 10);
}

// The smallest rectangle holding every pixel of Area that has exactly Colour.
QRect ColourBounds(const QImage& image, const QRect& area, const QColor& colour) {
    QRect bounds;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (QColor(image.pixel(x, y)) == colour) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

// The area a picture of kPicture's size takes when centred in Host.
QRect CentredPicture(const QRect& host) {
    return QRect(host.topLeft() + QPoint((host.width() - kPicture.width()) / 2,
                                         (host.height() - kPicture.height()) / 2),
                 kPicture);
}

class HackEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Server = new TXvfb(kScreen); }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(Server->Started()) << Server->Error().toStdString();
        ASSERT_TRUE(Saver.Valid());
        ASSERT_TRUE(Runtime.isValid());
        Server->XdoTool({"mousemove", "5", "5"});
    }

    // One red picture on green, a white caption at the top, and every input setting that
    // would end a full-screen show switched on.
    void WriteSettings(const QString& extraSet = {}, const QString& music = {}) {
        Saver.WriteSettings("[Set]\nImageInterval=100\nEffectSpeed=1\nBackgroundColor=65280\n"
                            "KeyboardPress=1\nMouseMove=1\nMousePress=1\nShowCursor=0\n" +
                            extraSet +
                            "\n[Caption]\nFontName=DejaVu Sans\nFontSize=14\n"
                            "FontColor=16777215\nPosition=4\nIncludeFilename=1\n"
                            "[Pictures]\n" +
                            Saver.AddPicture("a.bmp", kPicture, kRed) + "=1\n[Music]\n" + music);
    }

    // WriteSettings with a one-second MP3 piece played in a loop, and the decoding library
    // beside the saver; Pulse started for the players to reach.
    void WriteSettingsWithMusic(TPulseServer& pulse) {
        QString why;
        ASSERT_TRUE(pulse.Start(why)) << why.toStdString();
        ASSERT_TRUE(QFile::copy(TestDataDir() + "/tone-1s.mp3", Saver.Folder() + "tone.mp3"));
        ASSERT_TRUE(QFile::link(BuildDir() + "/libmpegdll.so", Saver.Folder() + "libmpegdll.so"));
        WriteSettings("PlayMusic=1\nLoopMusic=1\n", "tone.mp3=1\n");
    }

    // The daemon's environment: XSCREENSAVER_WINDOW when Window is not 0.
    QProcessEnvironment Environment(uint32_t window) const {
        QProcessEnvironment env = Saver.Environment(Server->Environment());
        env.remove("XSCREENSAVER_WINDOW");
        if (window != 0) env.insert("XSCREENSAVER_WINDOW", WindowIdText(window));
        env.insert("XDG_RUNTIME_DIR", Runtime.path());
        return env;
    }
    std::unique_ptr<TSaverRun> Run(const QProcessEnvironment& env, const QStringList& args) {
        auto run = std::make_unique<TSaverRun>(Saver, env, args);
        EXPECT_TRUE(run->Started());
        return run;
    }

    QImage Shot() const { return Server->Screenshot(); }
    // The picture stands whole where it belongs in Host, at its own size: a frame of a
    // transition that zooms the composed screen (picture and caption) can cover the place with
    // red as well, and more round it.
    bool PictureShown(const QRect& host, int timeoutMs) const {
        const QRect place = CentredPicture(host);
        return WaitUntil(
            [&] {
                const QImage shot = Shot();
                return ColourShare(shot, place, kRed, 0) == 1.0 &&
                       ColourBounds(shot, host, kRed) == place;
            },
            timeoutMs);
    }
    // The picture stands whole in Host, centred in the preview's client area: the preview's
    // padding rounds, so within a pixel (the hack's place is 5 pixels off).
    bool PreviewPictureShown(const QRect& host, int timeoutMs) const {
        const QPoint centre = PreviewClient(host).center();
        return WaitUntil(
            [&] {
                const QRect red = ColourBounds(Shot(), host, kRed);
                const QPoint off = red.center() - centre;
                return red.size() == kPicture && std::abs(off.x()) <= 1 && std::abs(off.y()) <= 1;
            },
            timeoutMs);
    }
    bool ShownAsItRuns(bool preview, const QRect& host, int timeoutMs) const {
        return preview ? PreviewPictureShown(host, timeoutMs) : PictureShown(host, timeoutMs);
    }
    bool Xdo(const QStringList& args) const { return Server->XdoTool(args); }

    static TXvfb* Server;
    TTestSaver Saver;
    QTemporaryDir Runtime; // XDG_RUNTIME_DIR: where the music lock lives
};

TXvfb* HackEndToEnd::Server = nullptr;

TEST_F(HackEndToEnd, ShowFillsTheDaemonWindowExactlyWithCaptionAndNothingOutside) {
    WriteSettings();
    const QRect host(100, 80, 320, 240);
    const uint32_t window = Server->CreateWindow(host, kGrey);
    ASSERT_NE(window, 0u);
    auto run = Run(Environment(window), {"-root"});
    ASSERT_TRUE(PictureShown(host, 5000)) << run->ErrorText().toStdString();
    const QImage shot = Shot();
    // Centred in exactly the host's size: one pixel more on a side would move it.
    const QRect picture = CentredPicture(host);
    EXPECT_EQ(QColor(shot.pixel(picture.topLeft() - QPoint(1, 1))), kGreen);
    EXPECT_EQ(QColor(shot.pixel(picture.bottomRight() + QPoint(1, 1))), kGreen);
    for (QPoint corner : {host.topLeft(), host.topRight(), host.bottomLeft(), host.bottomRight()})
        EXPECT_EQ(QColor(shot.pixel(corner)), kGreen) << "the show reaches the host's edges";
    EXPECT_EQ(ColourShare(shot, host, kGrey, 0), 0) << "nothing of the host shows through";
    EXPECT_GT(ColourShare(shot, QRect(host.x(), host.y(), host.width(), 40), kWhite, 0), 0)
        << "the caption, as in the full-screen show";
    // Outside the host: the root window only.
    for (const QRect& outside : {QRect(0, 0, 1024, 80), QRect(0, 320, 1024, 448),
                                 QRect(0, 80, 100, 240), QRect(420, 80, 604, 240)}) {
        EXPECT_EQ(ColourShare(shot, outside, kGreen, 0), 0);
        EXPECT_EQ(ColourShare(shot, outside, kRed, 0), 0);
    }
    EXPECT_TRUE(run->Running());
    ::kill(pid_t(run->Pid()), SIGTERM);
    EXPECT_TRUE(run->WaitForExit(2000));
    Server->DestroyWindow(window);
}

// X counts device pixels; Qt's geometry counts scaled units.
TEST_F(HackEndToEnd, ShowFillsTheDaemonWindowUnderQtScaling) {
    WriteSettings();
    const QRect host(100, 80, 320, 240);
    const uint32_t window = Server->CreateWindow(host, kGrey);
    QProcessEnvironment env = Environment(window);
    env.insert("QT_SCALE_FACTOR", "2");
    auto run = Run(env, {"-root"});
    // The show draws in device pixels: the picture's 120 x 90 pixels are as many device
    // pixels, centred in the host, neither blurred by an upscale nor halved.
    const QRect picture(host.topLeft() + QPoint((host.width() - kPicture.width()) / 2,
                                                (host.height() - kPicture.height()) / 2),
                        kPicture);
    ASSERT_EQ(picture, CentredPicture(host));
    ASSERT_TRUE(PictureShown(host, 5000));
    const QImage shot = Shot();
    EXPECT_EQ(QColor(shot.pixel(picture.topLeft() - QPoint(1, 1))), kGreen);
    EXPECT_EQ(QColor(shot.pixel(picture.bottomRight() + QPoint(1, 1))), kGreen);
    EXPECT_EQ(ColourShare(shot, host, kGrey, 0), 0) << "the whole host is covered";
    ::kill(pid_t(run->Pid()), SIGTERM);
    EXPECT_TRUE(run->WaitForExit(2000));
    Server->DestroyWindow(window);
}

// The daemon's window and the settings program's preview window both change size.
TEST_F(HackEndToEnd, ShowFollowsTheDaemonWindowsSize) {
    WriteSettings();
    const QRect host(20, 20, 200, 150);
    for (const bool preview : {false, true}) {
        const uint32_t window = Server->CreateWindow(host, kGrey);
        const QStringList args = preview ? QStringList{"-root", "--window-id", WindowIdText(window)}
                                         : QStringList{"-root"};
        auto run = Run(Environment(window), args);
        ASSERT_TRUE(ShownAsItRuns(preview, host, 5000)) << run->ErrorText().toStdString();
        for (const QSize size : {QSize(900, 700), QSize(300, 200)}) {
            ASSERT_TRUE(Xdo({"windowsize", QString::number(window), QString::number(size.width()),
                             QString::number(size.height())}));
            const QRect resized(host.topLeft(), size);
            EXPECT_TRUE(ShownAsItRuns(preview, resized, 3000))
                << "preview " << preview << " re-centred in " << size.width();
            EXPECT_TRUE(
                WaitUntil([&] { return ColourShare(Shot(), resized, kGrey, 0) == 0; }, 3000))
                << "preview " << preview << " covers " << size.width() << "x" << size.height();
            EXPECT_EQ(QColor(Shot().pixel(resized.bottomRight())), kGreen);
            EXPECT_EQ(ColourShare(Shot(), QRect(resized.right() + 1, 0, 1024, 768), kGreen, 0), 0);
        }
        ::kill(pid_t(run->Pid()), SIGTERM);
        EXPECT_TRUE(run->WaitForExit(2000));
        Server->DestroyWindow(window);
    }
}

TEST_F(HackEndToEnd, InputLeavesItRunningTerminationSignalEndsItWithinASecond) {
    WriteSettings();
    const QRect host(100, 80, 320, 240);
    const uint32_t window = Server->CreateWindow(host, kGrey);
    auto run = Run(Environment(window), {"-root"});
    ASSERT_TRUE(PictureShown(host, 5000));
    for (int i = 0; i < 20; ++i) {
        Xdo({"mousemove", QString::number(150 + 10 * i), QString::number(100 + 5 * i)});
        QThread::msleep(20);
    }
    for (const char* button : {"1", "2", "3"}) Xdo({"click", button});
    Xdo({"key", "space"});
    Xdo({"key", "Escape"});
    EXPECT_FALSE(run->WaitForExit(1500)) << "the daemon, not the hack, ends the show on input";
    EXPECT_TRUE(PictureShown(host, 100)) << "and the show goes on";
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(run->Pid()), SIGTERM);
    ASSERT_TRUE(run->WaitForExit(3000));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(run->Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run->Process().exitCode(), 0);
    EXPECT_TRUE(Server->WindowExists(window)) << "the daemon's window is the daemon's";
    Server->DestroyWindow(window);
}

// The settings program's preview appends --window-id and also sets the variable; without the
// variable the option alone names the window, whether or not "-root" comes first.
TEST_F(HackEndToEnd, WindowIdOptionNamesTheWindowAndItsEndEndsTheShow) {
    WriteSettings();
    const QRect host(100, 80, 320, 240);
    struct Row {
        const char* name;
        bool variable;
        QStringList args; // "%1" stands for the window id
        bool preview;     // the settings program's preview, not the daemon's hack
    };
    const Row rows[] = {
        {"settings program's preview", true, {"-root", "--window-id", "%1"}, true},
        {"option after -root", false, {"-root", "--window-id", "%1"}, true},
        {"option first", false, {"--window-id", "%1"}, true},
        {"XScreenSaver 6 spelling", true, {"--root"}, false},
    };
    for (const Row& row : rows) {
        const uint32_t window = Server->CreateWindow(host, kGrey);
        QStringList args = row.args;
        for (QString& a : args) a.replace("%1", WindowIdText(window));
        auto run = Run(Environment(row.variable ? window : 0), args);
        EXPECT_TRUE(ShownAsItRuns(row.preview, host, 5000)) << row.name;
        Server->DestroyWindow(window);
        EXPECT_TRUE(run->WaitForExit(3000)) << row.name << ": ends with its window";
        EXPECT_EQ(run->Process().exitStatus(), QProcess::NormalExit) << row.name;
    }
}

// xscreensaver-settings previews a saver as "SAVER -root --window-id ID" with the variable set
// too: that is the preview (no music, no caption, the preview's padding), where the daemon's
// "SAVER -root" in the same variable's window is the full hack, music and caption included.
TEST_F(HackEndToEnd, SettingsProgramsPreviewIsThePreviewAndTheDaemonsWindowTheHack) {
    TPulseServer pulse;
    ASSERT_NO_FATAL_FAILURE(WriteSettingsWithMusic(pulse));
    const QRect host(100, 80, 320, 240);
    struct Row {
        const char* name;
        bool variable;
        QStringList args; // "%1" stands for the window id
        bool preview;
    };
    const Row rows[] = {
        {"settings program's preview", true, {"-root", "--window-id", "%1"}, true},
        {"preview named by the option alone", false, {"--window-id", "%1"}, true},
        {"daemon", true, {"-root"}, false},
        {"daemon, XScreenSaver 6 spelling", true, {"--root"}, false},
    };
    for (const Row& row : rows) {
        const uint32_t window = Server->CreateWindow(host, kGrey);
        QStringList args = row.args;
        for (QString& a : args) a.replace("%1", WindowIdText(window));
        QProcessEnvironment env = pulse.Environment(Environment(row.variable ? window : 0));
        // Under the sanitizer build a music thread that outlives its bounded stop is left
        // behind at exit by design; what it holds then is not a leak of the show's.
        if (!row.preview) env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
        auto run = Run(env, args);
        ASSERT_TRUE(ShownAsItRuns(row.preview, host, 5000))
            << row.name << " " << run->ErrorText().toStdString();
        // Some effects spread the picture over the whole window while they run: the
        // transition is over when the corners show the background.
        EXPECT_TRUE(WaitUntil(
            [&] {
                const QImage shot = Shot();
                return QColor(shot.pixel(host.topLeft())) == kGreen &&
                       QColor(shot.pixel(host.bottomRight())) == kGreen;
            },
            3000))
            << row.name << ": the host covered";
        const bool caption =
            WaitUntil([&] { return ColourShare(Shot(), host, kWhite, 0) > 0; }, 1500);
        EXPECT_EQ(caption, !row.preview) << row.name << ": a caption only in the hack";
        const bool playing =
            WaitUntil([&] { return pulse.PlayingProcesses().contains(run->Pid()); },
                      row.preview ? 1500 : 5000);
        EXPECT_EQ(playing, !row.preview) << row.name << ": music only in the hack";
        ::kill(pid_t(run->Pid()), SIGTERM);
        EXPECT_TRUE(run->WaitForExit(kMp3StopMs)) << row.name;
        EXPECT_EQ(run->Process().exitStatus(), QProcess::NormalExit)
            << row.name << " " << run->ErrorText().toStdString();
        Server->DestroyWindow(window);
    }
}

TEST_F(HackEndToEnd, DaemonWindowThatDoesNotExistEndsAtOnceShowingNothing) {
    WriteSettings();
    auto run = Run(Environment(0x3fffff0), {"-root"});
    EXPECT_TRUE(run->WaitForExit(3000));
    EXPECT_EQ(run->Process().exitCode(), 0) << run->ErrorText().toStdString();
    EXPECT_EQ(ColourShare(Shot(), QRect(QPoint(0, 0), kScreen), kGreen, 0), 0)
        << "no window of its own";
}

TEST_F(HackEndToEnd, OfTwoProcessesOnOneSaverFolderOnlyOnePlaysTheMusic) {
    TPulseServer pulse;
    ASSERT_NO_FATAL_FAILURE(WriteSettingsWithMusic(pulse));
    // Two monitors: one window and one process each, as the daemon runs them.
    const QRect hosts[] = {QRect(0, 0, 300, 240), QRect(320, 0, 300, 240)};
    std::unique_ptr<TSaverRun> runs[2];
    for (int i = 0; i < 2; ++i) {
        const uint32_t window = Server->CreateWindow(hosts[i], kGrey);
        runs[i] = Run(pulse.Environment(Environment(window)), {"-root"});
    }
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(PictureShown(hosts[i], 5000)) << "process " << i;
    ASSERT_TRUE(WaitUntil([&] { return !pulse.PlayingProcesses().isEmpty(); }, 5000))
        << "nobody plays";
    QThread::msleep(1500); // a second player would have started by now
    const QList<qint64> playing = pulse.PlayingProcesses();
    ASSERT_EQ(playing.size(), 1);
    const int player = playing[0] == runs[0]->Pid() ? 0 : 1;
    ASSERT_EQ(playing[0], runs[player]->Pid()) << "the player is one of the two";

    // The one that plays is ended: its music stops with it, and the other takes the music
    // over (as when the daemon restarts its hacks); ended too, it leaves silence.
    const qint64 other = runs[1 - player]->Pid();
    ::kill(pid_t(runs[player]->Pid()), SIGTERM);
    EXPECT_TRUE(runs[player]->WaitForExit(kMp3StopMs));
    EXPECT_TRUE(WaitUntil([&] { return pulse.PlayingProcesses() == QList<qint64>{other}; }, 3000));
    ::kill(pid_t(other), SIGTERM);
    EXPECT_TRUE(runs[1 - player]->WaitForExit(kMp3StopMs));
    EXPECT_TRUE(WaitUntil([&] { return pulse.PlayingProcesses().isEmpty(); }, 2000));
}

TEST_F(HackEndToEnd, FullScreenShowWithoutTheDaemonKeepsPlayingWhileAHackHoldsTheLock) {
    TPulseServer pulse;
    ASSERT_NO_FATAL_FAILURE(WriteSettingsWithMusic(pulse));
    const QRect host(0, 0, 300, 240);
    const uint32_t window = Server->CreateWindow(host, kGrey);
    auto hack = Run(pulse.Environment(Environment(window)), {"-root"});
    ASSERT_TRUE(WaitUntil([&] { return pulse.PlayingProcesses().size() == 1; }, 5000));
    auto show = Run(pulse.Environment(Environment(0)), {"/s"});
    EXPECT_TRUE(WaitUntil([&] { return pulse.PlayingProcesses().contains(show->Pid()); }, 5000))
        << "the full-screen show plays regardless of the lock";
    for (auto* run : {hack.get(), show.get()}) {
        ::kill(pid_t(run->Pid()), SIGTERM);
        EXPECT_TRUE(run->WaitForExit(kMp3StopMs));
    }
    Server->DestroyWindow(window);
}

} // namespace
