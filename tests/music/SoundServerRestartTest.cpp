// The show's music when its sound server is killed and started again, as desktops do (socket
// activation after a crash, `systemctl --user restart`): the next piece at the latest plays
// on the new server. PulseAudio; PipeWire through pipewire-pulse, with pipewire-pulse alone
// or all of PipeWire restarted. MP3 through the decoding library, Ogg through playbin, each
// through the product's playlist. And while no server answers, the tries of a piece keep
// no memory.
#include "music/MPEGPlay.h"
#include "music/MusicPlaylist.h"
#include "support/PipeWireServer.h"
#include "support/PulseServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <unistd.h>

namespace {

// One kind of sound server, seen the same way by the test.
class TSoundServer {
public:
    virtual ~TSoundServer() = default;
    virtual bool Start(QString& why) = 0;
    virtual void UseHere() = 0;
    virtual void Kill() = 0;
    virtual bool Restart(QString& why) = 0;
    virtual bool StartRecording(QString& why) = 0;
    virtual QByteArray Recording() = 0;
    virtual QList<qint64> PlayingProcesses() const = 0;
};

class TPulseAudio final : public TSoundServer {
public:
    bool Start(QString& why) override { return Server.Start(why); }
    void UseHere() override { Server.UseHere(); }
    void Kill() override { Server.Kill(); }
    bool Restart(QString& why) override { return Server.Restart(why); }
    bool StartRecording(QString& why) override { return Server.StartRecording(why); }
    QByteArray Recording() override { return Server.Recording(); }
    QList<qint64> PlayingProcesses() const override { return Server.PlayingProcesses(); }

private:
    TPulseServer Server;
};

class TPipeWire final : public TSoundServer {
public:
    explicit TPipeWire(TPipeWireServer::TParts restarted) : Restarted(restarted) {}
    bool Start(QString& why) override { return Server.Start(why); }
    void UseHere() override { Server.UseHere(); }
    void Kill() override { Server.Kill(Restarted); }
    bool Restart(QString& why) override { return Server.Restart(Restarted, why); }
    bool StartRecording(QString& why) override { return Server.StartRecording(why); }
    QByteArray Recording() override { return Server.Recording(); }
    QList<qint64> PlayingProcesses() const override { return Server.PlayingProcesses(); }

private:
    TPipeWireServer Server;
    TPipeWireServer::TParts Restarted;
};

enum class TServerKind { PulseAudio, PipeWirePulse, PipeWireAll };

std::unique_ptr<TSoundServer> MakeServer(TServerKind kind) {
    switch (kind) {
    case TServerKind::PulseAudio:
        return std::make_unique<TPulseAudio>();
    case TServerKind::PipeWirePulse:
        return std::make_unique<TPipeWire>(TPipeWireServer::TParts::Pulse);
    case TServerKind::PipeWireAll:
        return std::make_unique<TPipeWire>(TPipeWireServer::TParts::All);
    }
    return nullptr;
}

struct TRestartCase {
    const char* Name;
    TServerKind Server;
    const char* Piece; // in tests/data; one second long, looped
};

const TRestartCase kCases[] = {
    {"PulseAudioMp3", TServerKind::PulseAudio, "tone-1s.mp3"},
    {"PulseAudioOgg", TServerKind::PulseAudio, "tone-1s.ogg"},
    {"PipeWirePulseMp3", TServerKind::PipeWirePulse, "tone-1s.mp3"},
    {"PipeWirePulseOgg", TServerKind::PipeWirePulse, "tone-1s.ogg"},
    {"PipeWireAllMp3", TServerKind::PipeWireAll, "tone-1s.mp3"},
    {"PipeWireAllOgg", TServerKind::PipeWireAll, "tone-1s.ogg"},
};

void PrintTo(const TRestartCase& c, std::ostream* os) {
    *os << c.Name;
}

class SoundServerRestart : public ::testing::TestWithParam<TRestartCase> {
protected:
    void SetUp() override {
        if (!QCoreApplication::instance()) TestApplication();
        Server = MakeServer(GetParam().Server);
        QString why;
        ASSERT_TRUE(Server->Start(why)) << why.toStdString();
        Server->UseHere();
        CreateMp3Player();
        Mp3Player->SetPathToDLL(BuildDir());
        Mp3Player->LoadDecoder();
    }
    void TearDown() override {
        StopShowMusic();
        FreeMusicPlayers();
    }
    bool PlaysHere() const { return Server->PlayingProcesses().contains(getpid()); }

    std::unique_ptr<TSoundServer> Server;
};

TEST_P(SoundServerRestart, MusicComesBackOnTheNewServer) {
    StartShowMusic(true, {TestDataDir() + "/" + GetParam().Piece}, false, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return PlaysHere(); }, 10000)) << "the music started";

    Server->Kill();
    // Long enough for the piece to break off and for its successor to find no server.
    QTest::qWait(2500);
    QString why;
    ASSERT_TRUE(Server->Restart(why)) << why.toStdString();

    EXPECT_TRUE(QTest::qWaitFor([&] { return PlaysHere(); }, 15000))
        << "no stream of the show's on the new server";
    ASSERT_TRUE(Server->StartRecording(why)) << why.toStdString();
    QTest::qWait(2500);
    EXPECT_GT(SoundingSeconds(Server->Recording()), 0.5) << "the looped piece sounds again";
}

INSTANTIATE_TEST_SUITE_P(Servers, SoundServerRestart, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// An ALSA configuration of many entries and no device at all: each parse of it takes about
// 150 KB of heap (as much as the system's own), so a try that parses it afresh and loses it
// stands out; it parses in a few milliseconds, well within the player's wait for its device.
QByteArray AlsaConfigWithoutDevices() {
    QByteArray text;
    for (int i = 0; i < 500; ++i) text += "unused" + QByteArray::number(i) + " { a 1 b 2 }\n";
    return text;
}

// Tries measured after the first ones, which load what stays for the process.
constexpr int kWarmUpTries = 3, kMeasuredTries = 20;
// Growth of the heap over the measured tries that counts as keeping nothing: allocator noise.
// Measured tries that each lose a parsed configuration cost more than ten times this.
constexpr size_t kHeapNoiseBytes = 256 * 1024;

// No sound server answers (PULSE_SERVER names a socket nobody made); ALSA reads the
// configuration a test writes.
class SoundServerAway : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QCoreApplication::instance()) TestApplication();
        ASSERT_TRUE(Dir.isValid());
        CreateMp3Player();
        Mp3Player->SetPathToDLL(BuildDir());
        Mp3Player->LoadDecoder();
    }
    void TearDown() override {
        SetPiecePlayers(nullptr); // a test's own, gone by now, only counted the product's
        StopShowMusic();
        FreeMusicPlayers();
    }
    void UseAlsaConfig(const QByteArray& config) {
        WriteBytes(Dir.filePath("asound.conf"), config);
        Pulse.emplace("PULSE_SERVER", "unix:" + Dir.filePath("no-server").toUtf8());
        Alsa.emplace("ALSA_CONFIG_PATH", Dir.filePath("asound.conf").toUtf8());
    }

    QTemporaryDir Dir;
    std::optional<TEnv> Pulse, Alsa;
};

class SoundServerAwayTries : public SoundServerAway,
                             public ::testing::WithParamInterface<const char*> {};

// A sound server that stays away makes the playlist try its piece again every
// SoundOutputRetryMs for as long as the show runs: each try, through every sound output the
// player knows, leaves the heap as it was.
TEST_P(SoundServerAwayTries, KeepNoMemory) {
    UseAlsaConfig(AlsaConfigWithoutDevices());
    const QString piece = TestDataDir() + "/" + GetParam();
    const auto play = piece.endsWith(".mp3") ? PlayMp3 : PlayMci;
    for (int i = 0; i < kWarmUpTries; ++i)
        ASSERT_EQ(play(piece), TPieceStart::NoSoundOutput) << "try " << i;
    const size_t before = HeapBytesInUse();
    for (int i = 0; i < kMeasuredTries; ++i)
        ASSERT_EQ(play(piece), TPieceStart::NoSoundOutput) << "try " << kWarmUpTries + i;
    const size_t after = HeapBytesInUse();
    EXPECT_LT(after, before + kHeapNoiseBytes)
        << "heap " << before << " bytes before " << kMeasuredTries << " tries, " << after
        << " after";
}

INSTANTIATE_TEST_SUITE_P(Pieces, SoundServerAwayTries,
                         ::testing::Values("tone-1s.mp3", "tone-1s.ogg"), [](const auto& info) {
                             return std::string(info.index == 0 ? "Mp3" : "Ogg");
                         });

// The product's players, each start counted.
class TCountingPlayers final : public TPiecePlayers {
public:
    TPieceStart PlayMp3(const QString& name) override {
        ++Mp3Starts;
        return ::PlayMp3(name);
    }
    TPieceStart PlayMci(const QString& name) override {
        ++MciStarts;
        return ::PlayMci(name);
    }
    void StopMp3() override { ::StopMp3(); }
    void StopMci() override { ::StopMci(); }
    int Mp3Starts = 0, MciStarts = 0;
};

// ALSA alone, its null device as the default: it takes sound at any speed, so pieces end
// (or, without pause, fail) at once and the two players' ALSA outputs open and close one
// after the other, over and over, each reporting through ALSA's process-wide error handler.
TEST_F(SoundServerAway, BothPlayersTakeTurnsOnAlsaAlone) {
    UseAlsaConfig("pcm.!default { type null }\n");
    TCountingPlayers counting;
    SetPiecePlayers(&counting);
    StartShowMusic(true, {TestDataDir() + "/tone-1s.ogg", TestDataDir() + "/tone-1s.mp3"}, false,
                   true);
    constexpr int kTurns = 4; // each player's
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return counting.Mp3Starts >= kTurns && counting.MciStarts >= kTurns; }, 30000))
        << counting.Mp3Starts << " MP3 and " << counting.MciStarts << " other starts";
}

} // namespace
