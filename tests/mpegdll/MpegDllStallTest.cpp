// The library playing to a sound server that stops answering (a PulseAudio server of the
// test's own, frozen with SIGSTOP): no call waits on it, and the library plays again once
// the server answers.
#define MPEGDLL_DIRECT
#include "mpegdll/mpegdll.h"
#include "support/PulseServer.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A call that waited on the frozen server would never return; this is only a generous
// limit for a loaded machine.
constexpr int kReturnsMs = 5000;

// Milliseconds a call takes.
qint64 Timed(const std::function<void()>& call) {
    QElapsedTimer clock;
    clock.start();
    call();
    return clock.elapsed();
}

enum class TFreeze { BeforePlay, WhilePlaying };

class MpegDllStallTest : public ::testing::TestWithParam<TFreeze> {
protected:
    void SetUp() override {
        QString why;
        ASSERT_TRUE(Pulse.Start(why)) << why.toStdString();
        Pulse.UseHere();
        ASSERT_EQ(init() & 0xFF, 1);
        SetOutputDevice(0, "");
    }
    void TearDown() override {
        EXPECT_LT(Timed([] { deinit(); }), kReturnsMs);
    }
    void OpenPiece() {
        const QByteArray name = (TestDataDir() + "/tone-1s.mp3").toUtf8();
        Open(name.constData(), 0, 0, 0, 0, 0, 0, 0, 0);
        ASSERT_EQ(LastError(), 0);
    }
    bool Streaming() const { return Pulse.PlayingProcesses().contains(getpid()); }

    TPulseServer Pulse;
    uint8_t Ended = 0;
};

TEST_P(MpegDllStallTest, NoCallWaitsOnTheFrozenServerAndPlayGoesOnWhenItAnswers) {
    OpenPiece();
    int32_t played = -1;
    if (GetParam() == TFreeze::BeforePlay) {
        Pulse.Freeze();
        EXPECT_LT(Timed([&] { played = Play(0, 0, &Ended); }), kReturnsMs);
        EXPECT_EQ(played, 0) << "taken as playing while the device does not answer";
    } else {
        ASSERT_EQ(Play(0, 0, &Ended), 0);
        ASSERT_TRUE(WaitUntil([&] { return Streaming(); }, 5000));
        Pulse.Freeze();
        // Longer than the server's buffer holds: from here on the playing thread's writes
        // wait on the server.
        QThread::msleep(3000);
    }
    EXPECT_EQ(GetPlayerMode(), mpegPlaying);
    EXPECT_LT(Timed([] { Pause(0); }), kReturnsMs);
    EXPECT_EQ(GetPlayerMode(), mpegPaused);
    EXPECT_LT(Timed([] { Stop(); }), kReturnsMs);
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(GetPlayerMode(), mpegStopped);
    EXPECT_LT(Timed([] { Close(); }), kReturnsMs);
    EXPECT_EQ(std::atomic_ref<uint8_t>(Ended).load(), 0) << "a stopped piece reports no end";

    // The server answers again: the left thread lets its device go, and a new play plays
    // to its end.
    Pulse.Thaw();
    OpenPiece();
    ASSERT_EQ(Play(0, 0, &Ended), 0);
    EXPECT_TRUE(WaitUntil([&] { return std::atomic_ref<uint8_t>(Ended).load() != 0; }, 10000));
    EXPECT_EQ(GetPlayerMode(), mpegEnded);
    Close();
    EXPECT_TRUE(WaitUntil([&] { return !Streaming(); }, 5000)) << "every stream ended";
}

INSTANTIATE_TEST_SUITE_P(Freeze, MpegDllStallTest,
                         ::testing::Values(TFreeze::BeforePlay, TFreeze::WhilePlaying),
                         [](const auto& info) {
                             return std::string(info.param == TFreeze::BeforePlay ? "BeforePlay"
                                                                                  : "WhilePlaying");
                         });

} // namespace
