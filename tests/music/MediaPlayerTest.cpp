// The media player and the whole playlist end to end: a PulseAudio server of the test's own
// with a null sink, whose monitor the test records.
#include "music/MediaPlayer.h"
#include "music/MPEGPlay.h"
#include "music/MusicPlaylist.h"
#include "support/PulseServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

void EnsureApp() {
    static int argc = 1;
    static char name[] = "music_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
}

// Seconds between the first and the last sample above Threshold (a tenth of full scale
// unless said); 0 when silent.
double AudibleSeconds(const QByteArray& pcm, int threshold = 3276) {
    const auto* s = reinterpret_cast<const int16_t*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < n; ++i)
        if (std::abs(int(s[i])) > threshold) {
            if (first < 0) first = i;
            last = i;
        }
    return first < 0 ? 0.0 : double(last - first) / 2 / PulseServerRate;
}

class MediaPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        QString why;
        if (!Pulse.Start(why) || !Pulse.StartRecording(why)) FAIL() << why.toStdString();
        Pulse.UseHere();
    }
    // Opens and plays the file, each notification's value going into Notes.
    void StartPiece(TMediaPlayer& player, const QString& file) {
        player.OnNotify = [this, &player](QObject*) { Notes << player.NotifyValue(); };
        player.FileName = file;
        player.Open();
        player.Play();
    }
    TPulseServer Pulse;
    QList<TMPNotifyValues> Notes;
};

TEST_F(MediaPlayerTest, PlaysOggIntoTheSinkForItsLengthAndNotifiesOnTheGuiThread) {
    TMediaPlayer player;
    QList<TMPNotifyValues> notes;
    bool onGuiThread = true;
    player.OnNotify = [&](QObject* sender) {
        EXPECT_EQ(sender, &player);
        onGuiThread =
            onGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        notes << player.NotifyValue();
    };
    player.FileName = TestDataDir() + "/tone-1s.ogg";
    player.Open();
    EXPECT_EQ(player.Mode(), mpStopped);
    player.Play();
    EXPECT_EQ(player.Mode(), mpPlaying);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notes.isEmpty(); }, 10000));
    EXPECT_EQ(notes.first(), nvSuccessful);
    EXPECT_TRUE(onGuiThread);
    EXPECT_EQ(player.Mode(), mpStopped);
    QTest::qWait(300);
    EXPECT_NEAR(AudibleSeconds(Pulse.Recording()), 1.0, 0.1) << "the clip's length, not silent";
    player.Close();
}

TEST_F(MediaPlayerTest, StopReportsAbortEvenWhenClosedAtOnce) {
    TMediaPlayer player;
    StartPiece(player, TestDataDir() + "/tone-1s.ogg");
    QTest::qWait(200);
    player.Stop();
    player.Close();
    EXPECT_EQ(player.Mode(), mpNotReady);
    QTest::qWait(1500);
    EXPECT_EQ(Notes, QList<TMPNotifyValues>{nvAborted}) << "the end of stream never comes";
}

int OpenFileCount() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Every piece gives back what it took: descriptors and pipelines return to where they were
// after many plays that are stopped and closed.
TEST_F(MediaPlayerTest, OpenPlayCloseCyclesGiveBackDescriptorsAndPipelines) {
    const QString piece = TestDataDir() + "/tone-1s.ogg";
    auto cycle = [&](int playMs) {
        TMediaPlayer player;
        player.FileName = piece;
        player.Open();
        player.Play();
        QTest::qWait(playMs);
        player.Stop();
        player.Close();
    };
    cycle(100); // the first play loads plugins and connects to the server for good
    const int pipelines = TMediaPlayer::LivePipelines();
    ASSERT_TRUE(QTest::qWaitFor([&] { return TMediaPlayer::LivePipelines() == 0; }, 5000))
        << "the warm-up's pipeline is finalized: " << pipelines;
    const int fds = OpenFileCount();
    for (int i = 0; i < 20; ++i) cycle(50);
    EXPECT_TRUE(QTest::qWaitFor([&] { return TMediaPlayer::LivePipelines() == 0; }, 10000))
        << TMediaPlayer::LivePipelines() << " pipelines left";
    EXPECT_TRUE(QTest::qWaitFor([&] { return OpenFileCount() <= fds; }, 10000))
        << "from " << fds << " to " << OpenFileCount() << " descriptors";
}

TEST_F(MediaPlayerTest, FinishedPieceReleasesItsStreamBeforeTheNextOne) {
    TMediaPlayer player;
    StartPiece(player, TestDataDir() + "/tone-1s.ogg");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Pulse.PlayingProcesses().contains(getpid()); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Notes.isEmpty(); }, 10000));
    EXPECT_EQ(Notes.first(), nvSuccessful);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Pulse.PlayingProcesses().contains(getpid()); }, 3000))
        << "no stream left open on the server";
    EXPECT_TRUE(QTest::qWaitFor([&] { return TMediaPlayer::LivePipelines() == 0; }, 3000));
    // Played again, it starts from the beginning: the whole second passes before its end.
    Notes.clear();
    QElapsedTimer clock;
    clock.start();
    player.Play();
    EXPECT_EQ(player.Mode(), mpPlaying);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Notes.isEmpty(); }, 10000));
    EXPECT_EQ(Notes.first(), nvSuccessful);
    EXPECT_GT(clock.elapsed(), 900);
    player.Close();
}

// A type-0 MIDI file: one track, 96 ticks a beat at the default 120 beats a minute, holding
// middle C at full velocity for Seconds (whole seconds, up to 255).
QByteArray MidiNote(int seconds) {
    const int ticks = seconds * 2 * 96;
    const QByteArray track = QByteArray::fromHex("00c000"    // piano
                                                 "00903c7f") // note on at once
                             + QByteArray(1, char(0x80 | (ticks >> 7))) +
                             QByteArray(1, char(ticks & 0x7f)) +
                             QByteArray::fromHex("803c00"     // note off
                                                 "00ff2f00"); // end of track
    QByteArray file = QByteArray::fromHex("4d546864"          // MThd
                                          "00000006"          // header length
                                          "0000"              // format 0
                                          "0001"              // one track
                                          "0060");            // 96 ticks a beat
    file += "MTrk";
    for (int shift : {24, 16, 8, 0}) file += char((track.size() >> shift) & 0xff);
    return file + track;
}

TEST_F(MediaPlayerTest, PlaysMidiIntoTheSink) {
    QTemporaryDir dir;
    const QString piece = dir.filePath("note.mid");
    WriteBytes(piece, MidiNote(1));
    TMediaPlayer player;
    StartPiece(player, piece);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Notes.isEmpty(); }, 10000));
    EXPECT_EQ(Notes.first(), nvSuccessful);
    QTest::qWait(300);
    // The synthesizer plays a piano note at a few percent of full scale.
    const double seconds = AudibleSeconds(Pulse.Recording(), 300);
    EXPECT_GT(seconds, 0.5) << "the note sounds";
    EXPECT_LT(seconds, 3.0);
    player.Close();
}

// A sound server that does not answer leaves Open without the pipeline's answer: it still
// refuses a file of no known type at once, takes a piece of music as open, and that piece
// plays once the server answers again.
TEST_F(MediaPlayerTest, OpenWithAFrozenServerTellsJunkFromMusicWithoutWaiting) {
    QTemporaryDir dir;
    const QString junk = dir.filePath("junk.ogg");
    WriteBytes(junk, QByteArray(4000, 'z'));
    Pulse.Freeze();
    TMediaPlayer refused;
    refused.FileName = junk;
    EXPECT_THROW(refused.Open(), EMediaPlayerError);
    EXPECT_EQ(refused.Mode(), mpNotReady);

    TMediaPlayer player;
    QElapsedTimer clock;
    clock.start();
    StartPiece(player, TestDataDir() + "/tone-1s.ogg");
    EXPECT_LT(clock.elapsed(), 5000) << "a wait on the frozen server would not end";
    EXPECT_EQ(player.Mode(), mpPlaying);
    Pulse.Thaw();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Notes.isEmpty(); }, 15000));
    EXPECT_EQ(Notes.first(), nvSuccessful);
    player.Close();
}

TEST_F(MediaPlayerTest, FilesThatCannotPlayRaise) {
    QTemporaryDir dir;
    QFile text(dir.filePath("notes.ogg"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4000, 'z'));
    text.close();
    for (const QString& name : {text.fileName(), dir.filePath("gone.wav"), dir.path(), QString()}) {
        TMediaPlayer player;
        player.FileName = name;
        EXPECT_THROW(player.Open(), EMediaPlayerError) << name.toStdString();
        EXPECT_EQ(player.Mode(), mpNotReady);
        EXPECT_THROW(player.Play(), EMediaPlayerError);
    }
}

// The product's playlist and players: an MP3 through the decoding library's default sound
// output, then an Ogg through playbin, into the same sink; then silence.
TEST_F(MediaPlayerTest, PlaylistPlaysMp3ThenOggThenFallsSilent) {
    CreateMp3Player();
    Mp3Player->SetPathToDLL(BuildDir());
    Mp3Player->LoadDecoder();
    QTemporaryDir dir;
    const QStringList list = {TestDataDir() + "/tone-1s.mp3", TestDataDir() + "/tone-1s.ogg"};
    StartShowMusic(true, list, false, false);
    EXPECT_EQ(MusicSet.PieceIndex, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return MusicSet.PieceIndex == 1; }, 10000))
        << "the MP3's end starts the Ogg";
    ASSERT_TRUE(QTest::qWaitFor([&] { return MusicSet.PieceIndex == -1; }, 10000))
        << "the Ogg's end ends the list";
    QTest::qWait(300);
    const double seconds = SoundingSeconds(Pulse.Recording());
    EXPECT_GT(seconds, 1.9) << "two one-second pieces";
    EXPECT_LT(seconds, 2.5) << "each played once";
    StopShowMusic();
    FreeMusicPlayers();
}

TEST_F(MediaPlayerTest, ShowCloseWhileOggPlaysStartsNothingMore) {
    const QStringList list = {TestDataDir() + "/tone-1s.ogg"};
    StartShowMusic(true, list, false, true); // looping
    ASSERT_NE(MciPlayer, nullptr);
    QTest::qWait(300);
    EXPECT_EQ(MciPlayer->Mode(), mpPlaying);
    StopShowMusic();
    QTest::qWait(1500);
    EXPECT_NE(MciPlayer->Mode(), mpPlaying) << "the abort found an empty list";
    EXPECT_TRUE(MusicSet.CurrentPiece.isEmpty());
    FreeMusicPlayers();
}

// No sound output at all: Open refuses at once instead of playing into nothing.
TEST(MediaPlayerNoOutputTest, OpenRaisesWithoutAnySoundOutput) {
    EnsureApp();
    QTemporaryDir dir;
    QFile alsa(dir.filePath("asound.conf"));
    ASSERT_TRUE(alsa.open(QIODevice::WriteOnly));
    alsa.close();
    qputenv("PULSE_SERVER", ("unix:" + dir.filePath("none")).toUtf8());
    qputenv("ALSA_CONFIG_PATH", alsa.fileName().toUtf8());
    TMediaPlayer player;
    player.FileName = TestDataDir() + "/tone-1s.ogg";
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(player.Open(), EMediaPlayerError);
    EXPECT_LT(clock.elapsed(), 5000);
    qunsetenv("PULSE_SERVER");
    qunsetenv("ALSA_CONFIG_PATH");
}

} // namespace
