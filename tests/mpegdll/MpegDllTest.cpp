/*
 * Drives the decoding library directly through its C entry points, mostly with output into a raw
 * or WAV file, so whole pieces decode faster than real time and their bytes can be measured. The
 * fixture gives each test a fresh init, a temporary folder and a PCM file as output, and TearDown
 * calls deinit. The tests check the codes LastError reports for mode, input and output faults.
 * They check that the ended byte handed to Play is set only when a piece runs to its end. They
 * also check that the callbacks over TMemoryStream can stand in for a file, including the restart
 * a non-seekable stream needs.
 */
#define MPEGDLL_DIRECT
#include "mpegdll/mpegdll.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <future>
#include <sys/stat.h>

namespace {

QString Fixture(const char* name) {
    return TestDataDir() + "/" + name;
}

// A missing or unreadable file gives an empty array, so the size checks that follow fail instead
// of the test aborting.
QByteArray ReadAll(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Waits for the ended byte; false after a generous limit.
bool WaitEnded(const uint8_t& flag, int limitMs = 10000) {
    // The library sets the byte from its playing thread, so it is read through atomic_ref, polled
    // every 5 ms until it is set or limitMs has passed.
    QElapsedTimer clock;
    clock.start();
    while (!std::atomic_ref<const uint8_t>(flag).load() && clock.elapsed() < limitMs)
        QThread::msleep(5);
    return std::atomic_ref<const uint8_t>(flag).load() != 0;
}

// Reads the bytes as native-endian 16-bit samples and returns the largest magnitude; an odd
// trailing byte falls outside the size / 2 bound. For example, samples -12000 and 9000 give 12000.
int PeakOf(const QByteArray& pcm) {
    int peak = 0;
    const auto* s = reinterpret_cast<const int16_t*>(pcm.constData());
    for (qsizetype i = 0; i < pcm.size() / 2; ++i) peak = std::max(peak, std::abs(int(s[i])));
    return peak;
}

// The library with one fresh stream of the fixture, output into a raw PCM file.
class MpegDllTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // Only the low byte of init's answer counts, so a result of 0x100 would read as failure.
        ASSERT_EQ(init() & 0xFF, 1);
        Pcm = Dir.filePath("out.raw");
        // Device code 2 writes the decoded sound into the named file.
        SetOutputDevice(2, Pcm.toUtf8().constData());
    }
    void TearDown() override { deinit(); }
    void OpenFile(const QString& name) { Open(name.toUtf8().constData(), 0, 0, 0, 0, 0, 0, 0, 0); }

    QTemporaryDir Dir;
    QString Pcm;
    uint8_t Ended = 0;
};

TEST_F(MpegDllTest, DecodesWholeFileIntoPcmFileAndSetsEndedByte) {
    OpenFile(Fixture("tone-1s.mp3"));
    ASSERT_EQ(LastError(), 0);
    EXPECT_EQ(GetPlayerMode(), mpegStopped);
    const int rate = GetFrequency();
    EXPECT_GT(rate, 0);
    EXPECT_EQ(GetLayer(), 3);
    EXPECT_NEAR(GetLength(), 1000, 30) << "milliseconds";
    ASSERT_EQ(Play(0, 0, &Ended), 0);
    ASSERT_TRUE(WaitEnded(Ended));
    EXPECT_EQ(GetPlayerMode(), mpegEnded);
    const QByteArray pcm = ReadAll(Pcm);
    // For example, at 44100 Hz one second of stereo 16-bit sound is 44100 * 2 * 2 = 176400 bytes,
    // and the 1/50 tolerance allows 3528 bytes either way.
    EXPECT_NEAR(pcm.size(), rate * 2 * 2, rate * 2 * 2 / 50) << "one second, stereo, 16-bit";
    EXPECT_GT(PeakOf(pcm), 8000) << "the tone is at half scale";
    EXPECT_NEAR(GetCurrentPos(), 1000, 30);
}

TEST_F(MpegDllTest, WavFileGetsHeaderAndEndPosShortensPlay) {
    // With the .WAV name the file starts with a RIFF header. Playing 250..750 ms is half a second,
    // so at 44100 Hz about 88200 bytes should follow the 44-byte header.
    Pcm = Dir.filePath("out.WAV");
    SetOutputDevice(2, Pcm.toUtf8().constData());
    OpenFile(Fixture("tone-1s.mp3"));
    const int rate = GetFrequency();
    ASSERT_EQ(Play(250, 750, &Ended), 0);
    ASSERT_TRUE(WaitEnded(Ended));
    const QByteArray wav = ReadAll(Pcm);
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_NEAR(wav.size() - 44, rate * 2 * 2 / 2, 64) << "half a second";
}

TEST_F(MpegDllTest, RestartPlaysAgain) {
    OpenFile(Fixture("tone-1s.mp3"));
    ASSERT_EQ(Play(0, 0, &Ended), 0);
    ASSERT_TRUE(WaitEnded(Ended));
    // Restart must write the output again from its start, so the file keeps the first play's size
    // rather than doubling.
    const qsizetype once = ReadAll(Pcm).size();
    Restart();
    EXPECT_EQ(LastError(), 0);
    ASSERT_TRUE(WaitEnded(Ended)) << "Restart clears the byte and sets it at the end again";
    EXPECT_EQ(ReadAll(Pcm).size(), once);
}

TEST_F(MpegDllTest, ModeErrorsAreCodeTwo) {
    Stop();
    EXPECT_EQ(LastError(), mpegIncorrectMode) << "nothing open";
    EXPECT_EQ(Play(0, 0, &Ended), 1);
    EXPECT_EQ(LastError(), mpegIncorrectMode);
    OpenFile(Fixture("tone-1s.mp3"));
    Stop();
    EXPECT_EQ(LastError(), mpegIncorrectMode) << "open, not playing";
    Pause(0);
    EXPECT_EQ(LastError(), mpegIncorrectMode);
    Restart();
    EXPECT_EQ(LastError(), mpegIncorrectMode) << "never played";
    Close();
    EXPECT_EQ(LastError(), 0);
    Close();
    EXPECT_EQ(LastError(), 0) << "closing twice is harmless";
    deinit();
    // After deinit even Open is refused with the mode code, although the name points at no file,
    // so the mode is checked before the input.
    Open("x.mp3", 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(LastError(), mpegIncorrectMode) << "before init";
}

TEST_F(MpegDllTest, BadInputIsCodeThree) {
    QFile text(Dir.filePath("notes.mp3"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(5000, 'a'));
    text.close();
    // A missing file, 5000 bytes of text, a folder and an Ogg file: each must be refused at open
    // and leave the player closed.
    const QString cases[] = {Dir.filePath("missing.mp3"), Dir.filePath("notes.mp3"), Dir.path(),
                             Fixture("tone-1s.ogg")};
    for (const QString& name : cases) {
        OpenFile(name);
        EXPECT_EQ(LastError(), mpegInputError) << name.toStdString();
        EXPECT_EQ(GetPlayerMode(), mpegClosed);
    }
    // A null name without the stream flag is an input error as well.
    Open(nullptr, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(LastError(), mpegInputError);
}

// A FIFO put where a piece was is no piece: the open does not wait for a writer.
TEST_F(MpegDllTest, AFifoIsInputErrorWithoutWaiting) {
    const QString fifo = Dir.filePath("next.mp3");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Open runs on another thread, so an open that waited for a writer could not hang the test
    // thread itself.
    std::future<int32_t> opened = std::async(std::launch::async, [&] {
        OpenFile(fifo);
        return LastError();
    });
    ASSERT_TRUE(EndsWithoutFifoWriter(opened, fifo));
    EXPECT_EQ(opened.get(), mpegInputError);
    EXPECT_EQ(GetPlayerMode(), mpegClosed);
}

TEST_F(MpegDllTest, TruncatedAndCorruptFilesPlayWhatTheyHold) {
    QByteArray mp3 = ReadAll(Fixture("tone-1s.mp3"));
    ASSERT_FALSE(mp3.isEmpty());
    QByteArray corrupt = mp3;
    // Flips bits in every 97th byte from offset 600 on, leaving the start of the file as it was.
    for (qsizetype i = 600; i < corrupt.size(); i += 97) corrupt[i] = char(corrupt[i] ^ 0x5A);
    const QByteArray cases[] = {mp3.left(mp3.size() / 2), corrupt};
    for (const QByteArray& bytes : cases) {
        QFile f(Dir.filePath("bad.mp3"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        // The previous case's end set the byte, so it is cleared before the next play.
        Ended = 0;
        OpenFile(f.fileName());
        if (LastError() != 0) continue; // refused at open: also fine
        ASSERT_EQ(Play(0, 0, &Ended), 0);
        EXPECT_TRUE(WaitEnded(Ended)) << "a damaged file still comes to an end";
    }
}

TEST_F(MpegDllTest, OutputFailuresAreCodeFive) {
    OpenFile(Fixture("tone-1s.mp3"));
    // An unknown device code is refused at once, before any Play.
    SetOutputDevice(7, "");
    EXPECT_EQ(LastError(), mpegOutputError) << "unknown device code";
    SetOutputDevice(2, "");
    EXPECT_EQ(Play(0, 0, &Ended), 1) << "a PCM file without a name";
    EXPECT_EQ(LastError(), mpegOutputError);
    // A file in a folder that does not exist cannot be created. The failed Play leaves the piece
    // stopped, not playing.
    SetOutputDevice(2, Dir.filePath("no/such/folder/out.raw").toUtf8().constData());
    EXPECT_EQ(Play(0, 0, &Ended), 1);
    EXPECT_EQ(LastError(), mpegOutputError);
    EXPECT_EQ(GetPlayerMode(), mpegStopped);
}

TEST_F(MpegDllTest, NoSoundDeviceIsCodeFiveWithoutWaiting) {
    // No PulseAudio server, an ALSA configuration without devices, no OSS device file here.
    QFile alsa(Dir.filePath("asound.conf"));
    ASSERT_TRUE(alsa.open(QIODevice::WriteOnly));
    alsa.close();
    // Both variables are unset at the end of the test, so later tests in the process see the real
    // sound setup again.
    qputenv("PULSE_SERVER", "unix:" + Dir.filePath("no-server").toUtf8());
    qputenv("ALSA_CONFIG_PATH", alsa.fileName().toUtf8());
    OpenFile(Fixture("tone-1s.mp3"));
    SetOutputDevice(0, "");
    QElapsedTimer clock;
    clock.start();
    const int32_t result = Play(0, 0, &Ended);
    // Returning within five seconds shows that Play gave up on the missing devices instead of
    // waiting for one.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(LastError(), mpegOutputError);
    qunsetenv("PULSE_SERVER");
    qunsetenv("ALSA_CONFIG_PATH");
}

TEST_F(MpegDllTest, PauseHoldsPositionAndContinueGoesOn) {
    SetOutputDevice(0, "");
    OpenFile(Fixture("tone-1s.mp3"));
    // The raw file output runs faster than real time: pause at once and look.
    SetOutputDevice(2, Pcm.toUtf8().constData());
    ASSERT_EQ(Play(0, 0, &Ended), 0);
    Pause(0);
    // If the file output has already finished when Pause arrives, Pause reports a mode error and
    // the paused checks are skipped; either way the piece must reach its end.
    if (LastError() == 0) {
        EXPECT_EQ(GetPlayerMode(), mpegPaused);
        const int32_t at = GetCurrentPos();
        QThread::msleep(50);
        EXPECT_EQ(GetCurrentPos(), at) << "no progress while paused";
        // Play is refused while paused; Pause(1) is the way to go on.
        Play(0, 0, &Ended);
        EXPECT_EQ(LastError(), mpegIncorrectMode) << "Play while paused";
        Pause(1);
        EXPECT_EQ(LastError(), 0);
    }
    EXPECT_TRUE(WaitEnded(Ended));
    Pause(1);
    EXPECT_EQ(LastError(), mpegIncorrectMode) << "continue when not paused";
}

// A stream in memory read through the callbacks.
struct TMemoryStream {
    QByteArray Data;
    // Read position, moved by MemRead, MemSeek and MemRestart.
    qsizetype At = 0;
    // Handed to the library at open as its non-seekable flag.
    bool Nonseekable = false;
    // Counts how often the library called each callback, so the tests can see which ones it used.
    int Opens = 0, Closes = 0, Restarts = 0, Seeks = 0;
    int DelayMs = 0; // per read: makes play slow enough to stop it
};

void MemOpen(void* c, uint8_t* nonseekable, void** ctx) {
    auto* s = static_cast<TMemoryStream*>(c);
    // Passes the struct back as the stream's context, so the other callbacks cast ctx and ignore
    // their first argument.
    ++s->Opens;
    *nonseekable = s->Nonseekable;
    *ctx = s;
}
void MemClose(void*, void* ctx) {
    ++static_cast<TMemoryStream*>(ctx)->Closes;
}
void MemRestart(void*, void* ctx, uint8_t* res) {
    auto* s = static_cast<TMemoryStream*>(ctx);
    ++s->Restarts;
    // Goes back to the start of the data and reports success; the test expects only a non-seekable
    // stream to be restarted this way.
    s->At = 0;
    *res = 1;
}
void MemRead(void*, void* ctx, void* buf, int32_t n, int32_t* got, uint8_t* res) {
    auto* s = static_cast<TMemoryStream*>(ctx);
    QThread::msleep(s->DelayMs);
    // Copies at most what is left, so at the end of the data it answers 0 bytes while still
    // reporting success. For example, 4000 bytes with At at 3500 and n = 1024 give 500.
    const qsizetype k = std::min<qsizetype>(n, s->Data.size() - s->At);
    memcpy(buf, s->Data.constData() + s->At, size_t(k));
    s->At += k;
    *got = int32_t(k);
    *res = 1;
}
void MemSeek(void*, void* ctx, int32_t n, int32_t method, int32_t* res) {
    auto* s = static_cast<TMemoryStream*>(ctx);
    ++s->Seeks;
    // Method 0 counts from the start, 1 from the read position and any other value from the end. A
    // target outside 0..size answers -1 and leaves At unchanged; for example, size 4000, At 1000,
    // method 1 and n = -1500 give -500, so -1.
    const qsizetype base = method == 0 ? 0 : method == 1 ? s->At : s->Data.size();
    const qsizetype to = base + n;
    *res = to < 0 || to > s->Data.size() ? -1 : int32_t(s->At = to);
}
void MemSize(void*, void* ctx, int32_t* res) {
    *res = int32_t(static_cast<TMemoryStream*>(ctx)->Data.size());
}

TEST_F(MpegDllTest, StreamCallbacksFeedTheDecoder) {
    // Each pass runs the same checks for a seekable and then a non-seekable stream.
    for (const bool nonseekable : {false, true}) {
        TMemoryStream s;
        s.Data = ReadAll(Fixture("tone-1s.mp3"));
        s.Nonseekable = nonseekable;
        // A null name with the stream flag set makes the library read through the callbacks, with
        // &s as their data.
        Open(nullptr, 1, MemOpen, MemClose, MemRestart, MemRead, MemSeek, MemSize, &s);
        ASSERT_EQ(LastError(), 0);
        EXPECT_EQ(s.Opens, 1);
        if (nonseekable) {
            EXPECT_EQ(s.Seeks, 0) << "a non-seekable stream is never asked to seek";
            Seek(100);
            EXPECT_EQ(LastError(), mpegNonSeekable);
        } else {
            EXPECT_NEAR(GetLength(), 1000, 30);
        }
        Ended = 0;
        ASSERT_EQ(Play(0, 0, &Ended), 0);
        ASSERT_TRUE(WaitEnded(Ended));
        const qsizetype once = ReadAll(Pcm).size();
        EXPECT_GT(once, 10000);
        Restart();
        EXPECT_EQ(LastError(), 0);
        ASSERT_TRUE(WaitEnded(Ended));
        EXPECT_EQ(ReadAll(Pcm).size(), once) << "the whole stream again";
        // A seekable stream starts over without the restart callback; a non-seekable one needs it
        // exactly once.
        EXPECT_EQ(s.Restarts, nonseekable ? 1 : 0);
        Close();
        EXPECT_EQ(s.Closes, 1);
    }
}

TEST_F(MpegDllTest, StopEndsPlayWithoutEndedByte) {
    TMemoryStream s;
    s.Data = ReadAll(Fixture("tone-1s.mp3"));
    // 20 ms per read keeps the piece playing long enough for Stop, sent after 30 ms, to catch it.
    s.DelayMs = 20;
    Open(nullptr, 1, MemOpen, MemClose, MemRestart, MemRead, MemSeek, MemSize, &s);
    ASSERT_EQ(Play(0, 0, &Ended), 0);
    EXPECT_EQ(GetPlayerMode(), mpegPlaying);
    QThread::msleep(30);
    Stop();
    EXPECT_EQ(LastError(), 0);
    EXPECT_EQ(GetPlayerMode(), mpegStopped);
    // Waits past a few more reads, so a late end would have had time to set the byte.
    QThread::msleep(50);
    EXPECT_EQ(Ended, 0) << "a stopped piece reports no end";
    Stop();
    EXPECT_EQ(LastError(), mpegIncorrectMode);
    Close(); // before the stream's callbacks go out of scope
}

TEST_F(MpegDllTest, StreamWithoutCallbacksIsInputError) {
    // The stream flag with no callbacks at all is refused as bad input.
    Open(nullptr, 1, 0, 0, 0, 0, 0, 0, nullptr);
    EXPECT_EQ(LastError(), mpegInputError);
}

} // namespace
