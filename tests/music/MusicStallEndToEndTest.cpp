// The full-screen show with music from a sound server that stops answering (a PulseAudio
// server of the test's own, frozen with SIGSTOP), before the show or while a piece plays:
// the show still appears, runs and closes on input or SIGTERM in its usual time; only the
// music is missing or cut. And a server that is killed and started again while the show
// plays: the show's music comes back on the new one.
#include "support/PulseServer.h"
#include "support/TestSaver.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <iostream>

namespace {

const QSize kScreen(320, 240);
const QColor kGreen(0, 255, 0), kRed(255, 0, 0);
// The full-screen window comes up within about 2 s of the program's start, as without music;
// a call waiting on the frozen server would hold it for good. The limit leaves room for a
// loaded machine, where start-up alone can take seconds.
constexpr int kWindowUpMs = 8000;
// The process ends within about a second of the key or the signal (a wait on the frozen
// server held it 30 s and more); the sanitizer build's leak check at exit adds most of a
// second more.
constexpr int kClosedMs = 3000;

enum class TStall { BeforeShow, WhilePlaying };
enum class TEnd { Key, Terminate };

struct TStallCase {
    const char* Name;
    const char* Piece; // in tests/data; looped, so it is playing whenever the server stops
    TStall Stall;
    TEnd End;
};

const TStallCase kCases[] = {
    {"Mp3FrozenBeforeShowKey", "tone-1s.mp3", TStall::BeforeShow, TEnd::Key},
    {"Mp3FrozenBeforeShowSigterm", "tone-1s.mp3", TStall::BeforeShow, TEnd::Terminate},
    {"Mp3FrozenWhilePlayingKey", "tone-1s.mp3", TStall::WhilePlaying, TEnd::Key},
    {"Mp3FrozenWhilePlayingSigterm", "tone-1s.mp3", TStall::WhilePlaying, TEnd::Terminate},
    {"OggFrozenBeforeShowKey", "tone-1s.ogg", TStall::BeforeShow, TEnd::Key},
    {"OggFrozenBeforeShowSigterm", "tone-1s.ogg", TStall::BeforeShow, TEnd::Terminate},
    {"OggFrozenWhilePlayingKey", "tone-1s.ogg", TStall::WhilePlaying, TEnd::Key},
    {"OggFrozenWhilePlayingSigterm", "tone-1s.ogg", TStall::WhilePlaying, TEnd::Terminate},
};

class MusicStallEndToEnd : public ::testing::TestWithParam<TStallCase> {
protected:
    static void SetUpTestSuite() {
        Server = new TXvfb(kScreen);
        // Each run has a home of its own, where GStreamer would scan every plugin afresh
        // before its first piece; a user's home keeps that registry. One registry, made here,
        // serves every run.
        Registry = new QTemporaryDir;
        qputenv("GST_REGISTRY", Registry->filePath("registry.bin").toUtf8());
        gst_init_check(nullptr, nullptr, nullptr);
    }
    static void TearDownTestSuite() {
        delete Server;
        Server = nullptr;
        qunsetenv("GST_REGISTRY");
        delete Registry;
        Registry = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(Server->Started()) << Server->Error().toStdString();
        ASSERT_TRUE(Saver.Valid());
        QString why;
        ASSERT_TRUE(Pulse.Start(why)) << why.toStdString();
        Server->XdoTool({"mousemove", "5", "5"});
    }

    // One red picture on green; the piece looped.
    void WriteSettings(const QString& piece) {
        ASSERT_TRUE(QFile::copy(TestDataDir() + "/" + piece, Saver.Folder() + piece));
        ASSERT_TRUE(QFile::link(BuildDir() + "/libmpegdll.so", Saver.Folder() + "libmpegdll.so"));
        Saver.WriteSettings("[Set]\nImageInterval=100\nEffectSpeed=1\nBackgroundColor=65280\n"
                            "KeyboardPress=1\nPlayMusic=1\nLoopMusic=1\n[Pictures]\n" +
                            Saver.AddPicture("a.bmp", {40, 30}, kRed) + "=1\n[Music]\n" + piece +
                            "=1\n");
    }

    // The show's background fills the screen's corner.
    bool ShowIsUp() const { return QColor(Server->Screenshot().pixel(1, 1)) == kGreen; }
    // The picture stands in the middle of the screen.
    bool PictureShown() const {
        return QColor(Server->Screenshot().pixel(kScreen.width() / 2, kScreen.height() / 2)) ==
               kRed;
    }

    static TXvfb* Server;
    static QTemporaryDir* Registry;
    TTestSaver Saver;
    TPulseServer Pulse;
};

TXvfb* MusicStallEndToEnd::Server = nullptr;
QTemporaryDir* MusicStallEndToEnd::Registry = nullptr;

TEST_P(MusicStallEndToEnd, ShowAppearsAndEndsInItsUsualTime) {
    const TStallCase& c = GetParam();
    WriteSettings(QString::fromLatin1(c.Piece));
    if (c.Stall == TStall::BeforeShow) Pulse.Freeze();
    QElapsedTimer clock;
    clock.start();
    TSaverRun run(Saver, Pulse.Environment(Saver.Environment(Server->Environment())), {"/s"});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(WaitUntil([&] { return ShowIsUp(); }, 30000)) << "the show never appeared";
    const qint64 upMs = clock.elapsed();
    EXPECT_LT(upMs, kWindowUpMs) << "the window came up late";
    EXPECT_TRUE(WaitUntil([&] { return PictureShown(); }, 10000)) << "the show runs";

    if (c.Stall == TStall::WhilePlaying) {
        ASSERT_TRUE(WaitUntil([&] { return Pulse.PlayingProcesses().contains(run.Pid()); }, 10000))
            << "the music never started";
        Pulse.Freeze();
        // Long enough for the player's buffer in the server to fill: from here on the
        // player's writes wait on the server.
        QThread::msleep(3000);
        EXPECT_TRUE(run.Running()) << "the show runs on without its music";
        EXPECT_TRUE(ShowIsUp());
    }

    clock.restart();
    if (c.End == TEnd::Key)
        ASSERT_TRUE(Server->XdoTool({"key", "space"}));
    else
        ::kill(pid_t(run.Pid()), SIGTERM);
    ASSERT_TRUE(run.WaitForExit(60000)) << "the process never ended";
    const qint64 closedMs = clock.elapsed();
    EXPECT_LT(closedMs, kClosedMs) << "the process ended late";
    std::cout << "window up after " << upMs << " ms, process ended " << closedMs
              << " ms after the end was asked\n";
    if (c.End == TEnd::Key) {
        EXPECT_EQ(run.Process().exitCode(), 0) << run.ErrorText().toStdString();
    }
}

// The same show, its sound server killed (as a crash does) and started again on the same
// socket (as socket activation or `systemctl --user restart` does).
class MusicRestartEndToEnd : public MusicStallEndToEnd {
protected:
    void MusicComesBack(const char* piece) {
        WriteSettings(QString::fromLatin1(piece));
        TSaverRun run(Saver, Pulse.Environment(Saver.Environment(Server->Environment())), {"/s"});
        ASSERT_TRUE(run.Started());
        const auto playing = [&] { return Pulse.PlayingProcesses().contains(run.Pid()); };
        ASSERT_TRUE(WaitUntil(playing, 30000)) << "the music never started";
        Pulse.Kill();
        QThread::msleep(2500); // the piece breaks off; its successor finds no server
        QString why;
        ASSERT_TRUE(Pulse.Restart(why)) << why.toStdString();
        EXPECT_TRUE(WaitUntil(playing, 15000)) << "the music never came back";
        EXPECT_TRUE(run.Running());
        EXPECT_TRUE(PictureShown()) << "the show ran on";
        ASSERT_TRUE(Server->XdoTool({"key", "space"}));
        ASSERT_TRUE(run.WaitForExit(60000));
        EXPECT_EQ(run.Process().exitCode(), 0) << run.ErrorText().toStdString();
    }
};

TEST_F(MusicRestartEndToEnd, Mp3ComesBackOnTheNewServer) {
    MusicComesBack("tone-1s.mp3");
}

TEST_F(MusicRestartEndToEnd, OggComesBackOnTheNewServer) {
    MusicComesBack("tone-1s.ogg");
}

INSTANTIATE_TEST_SUITE_P(Stalls, MusicStallEndToEnd, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
