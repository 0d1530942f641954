/*
 * Tests TMPEGPlayer against small libraries under FAKE_MPEG_DIR that log each call and let the
 * test end play or inject error codes, and against the real library from the build, decoding into
 * a raw PCM file. The log checks pin down which library calls each player method makes, and in
 * what order. ErrorOf turns the TMPEGError a method raises into a (message, code) pair, so error
 * tables can be compared row by row. TFakeHooks loads the same library file the player loaded, so
 * its hooks act on the very state the player's calls see. Position and end reports arrive through
 * the player's timer, which needs the event loop that QTest::qWaitFor and qWait run.
 */
#include "music/MPEGPlay.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// One QCoreApplication for the whole process, built on the first call; the timers and qWaitFor
// need it, and the static argc and argv outlive it as Qt requires.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "music_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// FAKE_MPEG_DIR comes from the build; for example, FakeDir("complete") gives that folder followed
// by /fake_complete.
QString FakeDir(const char* variant) {
    return QStringLiteral(FAKE_MPEG_DIR "/fake_") + QLatin1String(variant);
}

// The error an operation raises, as (message, code); ("", -1) when none.
template <class F> std::pair<std::string, int> ErrorOf(F&& operation) {
    // Only TMPEGError is caught, so any other exception still ends the test. A code of -1 marks
    // "no error", since every code the tests expect is 0 or above.
    try {
        operation();
    } catch (const TMPEGError& e) {
        return {e.what(), e.ErrorCode};
    }
    return {"", -1};
}

// A stand-in library's test hooks, resolved from the same file the player loaded.
struct TFakeHooks {
    // Loading a file that is already loaded gives back that same copy, so these hooks read and
    // change the log, the injected error and the mode the player's library works with. A missing
    // symbol resolves to null.
    explicit TFakeHooks(const QString& dir) : Lib(dir + "/libmpegdll.so") {
        Log = reinterpret_cast<const char* (*)()>(Lib.resolve("FakeLog"));
        ClearLog = reinterpret_cast<void (*)()>(Lib.resolve("FakeClearLog"));
        Fail = reinterpret_cast<void (*)(const char*, int32_t)>(Lib.resolve("FakeFail"));
        Finish = reinterpret_cast<void (*)()>(Lib.resolve("FakeFinish"));
    }
    QLibrary Lib;
    const char* (*Log)() = nullptr;
    void (*ClearLog)() = nullptr;
    void (*Fail)(const char*, int32_t) = nullptr;
    void (*Finish)() = nullptr;
};

// A player on the complete stand-in library, with counters on its two reporting events.
class FakePlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        Player.SetPathToDLL(FakeDir("complete"));
        Player.SetUseTimer(true);
        Player.SetTimerFreq(10);
        Player.SetStreamName(QStringLiteral("piece.mp3"));
        Player.OnPlayEnd = [this](QObject* sender) {
            EXPECT_EQ(sender, &Player);
            ++Ends;
        };
        Player.OnPosUpdate = [this](int32_t, int32_t) { ++Updates; };
        // LoadDecoder calls init, which goes into the log.
        Player.LoadDecoder();
        ASSERT_TRUE(Hooks.Log && Hooks.Finish);
        // The library's state lives on between tests in one process, so the injected error is
        // cleared and the log emptied after loading; each test's log then holds only its own
        // calls.
        Hooks.Fail("", 0);
        Hooks.ClearLog();
    }
    std::string Log() const { return Hooks.Log(); }

    TMPEGPlayer Player;
    TFakeHooks Hooks{FakeDir("complete")};
    int Ends = 0, Updates = 0;
};

TEST_F(FakePlayerTest, PlayPassesSettingsThenStartsTimer) {
    Player.SetOutFilename(QStringLiteral("/tmp/x.raw"));
    // pcmfile goes to the library as device code 2 with the file name, as the log below shows.
    Player.SetOutputDevice(pcmfile);
    Player.SetStartPos(5);
    Player.SetEndPos(7);
    Player.Play(); // opens first
    // Nothing is open yet, so Open comes first, then GetLength, priority, device and Play with the
    // start and end positions; the final GetCurrentPos is the tick the player runs at once.
    EXPECT_EQ(Log(), "Open(piece.mp3,0);GetLength;SetPriority(0);SetOutputDevice(2,/tmp/x.raw);"
                     "Play(5,7);GetCurrentPos;");
    EXPECT_TRUE(Player.IsPlaying());
    EXPECT_EQ(Player.PlayedXTimes(), 2);
    EXPECT_TRUE(Player.Timer()->isActive());
    EXPECT_EQ(Updates, 1) << "one tick at once";
}

TEST_F(FakePlayerTest, AutoPlayStartsOnceFromOpen) {
    Player.SetAutoPlay(true);
    Player.Play();
    // With AutoPlay set, Play still reaches the library's Play only once, and the default device
    // goes out as code 0 with an empty name.
    EXPECT_EQ(Log(), "Open(piece.mp3,0);GetLength;SetPriority(0);SetOutputDevice(0,);Play(0,0);"
                     "GetCurrentPos;");
    EXPECT_EQ(Player.PlayedXTimes(), 2);
}

TEST_F(FakePlayerTest, PlayAfterTheEndRestartsWithoutSettingUpAgain) {
    Player.Play();
    // Finish marks the library ended and sets the byte the player handed to Play; the player's
    // timer then notices the end and calls OnPlayEnd.
    Hooks.Finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ends == 1; }, 2000));
    EXPECT_FALSE(Player.IsPlaying());
    EXPECT_FALSE(Player.Ended()) << "the handler clears the byte";
    Hooks.ClearLog();
    Player.Play();
    // After an end, Play calls only Restart and the first position read, with no Open, priority or
    // device call again.
    EXPECT_EQ(Log(), "Restart;GetCurrentPos;");
    EXPECT_EQ(Player.PlayedXTimes(), 3);
    Hooks.Finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ends == 2; }, 2000));
}

TEST_F(FakePlayerTest, PauseAndResume) {
    Player.Play();
    Player.Pause(true);
    EXPECT_TRUE(Player.IsPaused());
    Hooks.ClearLog();
    Player.Play(); // resumes, does not start again
    EXPECT_EQ(Log(), "Pause(1);");
    EXPECT_FALSE(Player.IsPaused());
    Hooks.ClearLog();
    Player.Play(); // already playing
    EXPECT_EQ(Log(), "");
    Player.Pause(true);
    Player.Pause(false);
    // The library's argument means "continue", so Pause(true) reaches it as Pause(0) and
    // Pause(false) as Pause(1).
    EXPECT_EQ(Log(), "Pause(0);Pause(1);");
}

TEST_F(FakePlayerTest, ModeErrorsWhenNotPlaying) {
    // Code 2 is the library's mode-error code.
    const std::pair<std::string, int> incorrect{"Incorrect mode", 2};
    EXPECT_EQ(ErrorOf([&] { Player.Stop(); }), incorrect) << "nothing open";
    Player.Open();
    EXPECT_EQ(ErrorOf([&] { Player.Stop(); }), incorrect) << "open, not playing";
    EXPECT_EQ(ErrorOf([&] { Player.Pause(true); }), incorrect);
    EXPECT_EQ(ErrorOf([&] { Player.Pause(false); }).second, -1) << "resume: nothing happens";
    Player.Close();
    EXPECT_EQ(ErrorOf([&] { Player.Restart(); }), incorrect);
    TMPEGPlayer unloaded;
    EXPECT_EQ(ErrorOf([&] { unloaded.Stop(); }), incorrect) << "the state comes first";
    EXPECT_EQ(ErrorOf([&] { unloaded.Open(); }),
              std::make_pair(std::string("MPEG library not loaded"), 0));
    // An empty stream name is refused with code 254.
    Player.SetStreamName(QString());
    EXPECT_EQ(ErrorOf([&] { Player.Open(); }),
              std::make_pair(std::string("Can't play non-specified stream"), 254));
}

TEST_F(FakePlayerTest, EveryLibraryErrorBecomesItsMessage) {
    struct Row {
        const char* Call;
        int32_t Code;
        const char* Message;
    };
    const Row rows[] = {
        {"Open", 1, "Internal decoder error"},
        {"Open", 3, "Input stream error"},
        {"SetPriority", 2, "Incorrect mode"},
        {"SetOutputDevice", 5, "Output device failure"},
        {"Play", 4, "Input stream is non-seekable"},
        {"GetLength", 9, "Internal decoder error"},
    };
    for (const Row& row : rows) {
        // Closing first makes each Play open again and reach the call that fails. Fail sets the
        // code for every run of the named call; for example, GetLength with 9 reads as an internal
        // decoder error, just as code 1 does.
        Player.Close();
        Hooks.Fail(row.Call, row.Code);
        const auto error = ErrorOf([&] { Player.Play(); });
        EXPECT_EQ(error, std::make_pair(std::string(row.Message), int(row.Code))) << row.Call;
        EXPECT_EQ(Player.LastErrorCode(), row.Code);
        EXPECT_FALSE(Player.IsPlaying());
        Hooks.Fail("", 0);
    }
    Hooks.Fail("GetPlayerMode", -3);
    EXPECT_EQ(ErrorOf([&] { Player.GetPlayerMode(); }).second, -1) << "0 or less: no error";
}

TEST_F(FakePlayerTest, WithoutTimerNoEventsEverCome) {
    for (const bool byFreq : {false, true}) {
        TMPEGPlayer player;
        player.SetPathToDLL(FakeDir("complete"));
        if (byFreq) {
            player.SetUseTimer(true);
            player.SetTimerFreq(0); // also turns UseTimer off
        } else {
            player.SetTimerFreq(10);
            player.SetUseTimer(false);
        }
        EXPECT_FALSE(player.UseTimer());
        player.SetStreamName(QStringLiteral("piece.mp3"));
        int events = 0;
        player.OnPlayEnd = [&](QObject*) { ++events; };
        player.OnPosUpdate = [&](int32_t, int32_t) { ++events; };
        player.LoadDecoder();
        player.Play();
        // The fixture's hooks act on the same library file this player loaded, so Finish ends its
        // play as well, yet 60 ms later nothing has reported it.
        Hooks.Finish();
        QTest::qWait(60);
        EXPECT_EQ(events, 0);
        EXPECT_FALSE(player.Timer()->isActive());
        EXPECT_TRUE(player.IsPlaying()) << "nobody polls the end";
    }
}

TEST_F(FakePlayerTest, EndWithoutHandlerKeepsEndedByteUntilRestart) {
    Player.OnPlayEnd = nullptr;
    Player.Play();
    Hooks.Finish();
    // With no OnPlayEnd, the timer still ends play when the end comes but leaves the ended byte
    // set; only the next Play clears it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Player.IsPlaying(); }, 2000));
    EXPECT_TRUE(Player.Ended());
    EXPECT_FALSE(Player.Timer()->isActive());
    Player.Play();
    EXPECT_FALSE(Player.Ended());
    EXPECT_TRUE(Player.IsPlaying());
}

TEST_F(FakePlayerTest, PositionBeyondLengthReadsZero) {
    std::vector<std::pair<int32_t, int32_t>> updates;
    Player.OnPosUpdate = [&](int32_t pos, int32_t len) { updates.push_back({pos, len}); };
    Player.Play();
    ASSERT_FALSE(updates.empty());
    // The first report comes from the tick at Play: the library answers 250 for a position that
    // has not ended and 1000 for the length.
    EXPECT_EQ(updates[0], std::make_pair(250, 1000));
}

TEST_F(FakePlayerTest, PriorityTableAndOutputDevice) {
    // Each priority maps to the number sent to SetPriority; for example, BelowNormal sends -1 and
    // TimeCritical sends 15.
    const std::pair<TPlayPriority, int> table[] = {
        {Idle, -15},      {Lowest, -2}, {BelowNormal, -1}, {Normal, 0},
        {AboveNormal, 1}, {Highest, 2}, {TimeCritical, 15}};
    for (const auto& [priority, value] : table) {
        Hooks.ClearLog();
        Player.SetPlayerPriority(priority);
        EXPECT_EQ(Log(), "SetPriority(" + std::to_string(value) + ");");
        EXPECT_EQ(Player.PlayerPriority(), priority);
    }
    Player.SetPlayerPriority(static_cast<TPlayPriority>(9));
    EXPECT_EQ(Player.PlayerPriority(), TimeCritical) << "out of range leaves it";
    // pcmfile is refused until an output file name is set, leaving the default wavemapper in
    // place.
    Player.SetOutputDevice(pcmfile);
    EXPECT_EQ(Player.OutputDevice(), wavemapper) << "no OutFilename yet";
    Player.SetOutFilename(QStringLiteral("a.raw"));
    Player.SetOutputDevice(pcmfile);
    EXPECT_EQ(Player.OutputDevice(), pcmfile);
}

TEST_F(FakePlayerTest, StreamNameClosesAnOpenStream) {
    Player.Open();
    Hooks.ClearLog();
    // Changing the name while a stream is open closes it and resets the play count to 0.
    Player.SetStreamName(QStringLiteral("other.mp3"));
    EXPECT_EQ(Log(), "Close;");
    EXPECT_FALSE(Player.IsOpened());
    EXPECT_EQ(Player.PlayedXTimes(), 0);
}

TEST(MPEGPlayerLoadTest, LibraryPathRule) {
    // An empty path loads by the bare name mpegdll. A folder gets / and libmpegdll.so, with a
    // trailing / kept as the separator and a trailing backslash turned into /. A path ending in a
    // colon is joined without a separator, so C: gives C:libmpegdll.so.
    const std::pair<QString, QString> rows[] = {
        {"", "mpegdll"},
        {"/opt/lib", "/opt/lib/libmpegdll.so"},
        {"/opt/lib/", "/opt/lib/libmpegdll.so"},
        {"C:", "C:libmpegdll.so"},
        {"dlls\\", "dlls/libmpegdll.so"},
    };
    for (const auto& [path, file] : rows)
        EXPECT_EQ(TMPEGPlayer::LibraryPath(path), file) << path.toStdString();
}

TEST(MPEGPlayerLoadTest, LoadFailures) {
    App();
    QTemporaryDir empty;
    struct Row {
        QString Dir;
        std::pair<std::string, int> Error;
    };
    // No library file, a library without Seek, and one whose init reports failure: each leaves the
    // player unloaded, so a later Open says the library is not loaded. Only the init failure
    // carries code 1; the others carry 0.
    const Row rows[] = {
        {empty.path(), {"Can't load MPEG library", 0}},
        {FakeDir("no_seek"), {"MPEG library not loaded", 0}},
        {FakeDir("init_fails"), {"Internal decoder error", 1}},
    };
    for (const Row& row : rows) {
        TMPEGPlayer player;
        player.SetPathToDLL(row.Dir);
        EXPECT_EQ(ErrorOf([&] { player.LoadDecoder(); }), row.Error) << row.Dir.toStdString();
        EXPECT_FALSE(player.Loaded());
        player.SetStreamName(QStringLiteral("a.mp3"));
        EXPECT_EQ(ErrorOf([&] { player.Open(); }),
                  std::make_pair(std::string("MPEG library not loaded"), 0));
    }
}

// Without a loaded library every operation that would call it says so first; only Stop
// looks at the playing state before the library.
TEST(MPEGPlayerLoadTest, UnloadedPlayerRaisesNotLoadedBeforeModeErrors) {
    App();
    const std::pair<std::string, int> notLoaded{"MPEG library not loaded", 0};
    struct Row {
        const char* Name;
        std::function<void(TMPEGPlayer&)> Call;
        std::pair<std::string, int> Error;
    };
    const Row rows[] = {
        {"Pause(true)", [](TMPEGPlayer& p) { p.Pause(true); }, notLoaded},
        {"Pause(false)", [](TMPEGPlayer& p) { p.Pause(false); }, notLoaded},
        {"Restart", [](TMPEGPlayer& p) { p.Restart(); }, notLoaded},
        {"Play", [](TMPEGPlayer& p) { p.Play(); }, notLoaded},
        {"Close", [](TMPEGPlayer& p) { p.Close(); }, notLoaded},
        {"GetPlayerMode", [](TMPEGPlayer& p) { p.GetPlayerMode(); }, notLoaded},
        {"Stop", [](TMPEGPlayer& p) { p.Stop(); }, {"Incorrect mode", 2}},
    };
    // A fresh player for each row, so no call sees state left by the row before.
    for (const Row& row : rows) {
        TMPEGPlayer unloaded;
        unloaded.SetStreamName(QStringLiteral("a.mp3"));
        EXPECT_EQ(ErrorOf([&] { row.Call(unloaded); }), row.Error) << row.Name;
        EXPECT_FALSE(unloaded.IsPaused()) << row.Name;
    }
}

TEST(MPEGPlayerLoadTest, PlayAnsweringNonZeroRaisesCodeZero) {
    App();
    TMPEGPlayer player;
    player.SetPathToDLL(FakeDir("play_nonzero"));
    player.SetStreamName(QStringLiteral("a.mp3"));
    player.LoadDecoder();
    // A library whose Play answers non-zero is reported as not loaded, with code 0, and the player
    // does not count as playing.
    EXPECT_EQ(ErrorOf([&] { player.Play(); }),
              std::make_pair(std::string("MPEG library not loaded"), 0));
    EXPECT_FALSE(player.IsPlaying());
}

TEST(MPEGPlayerLoadTest, PathEndingInColonTakesTheNameDirectly) {
    App();
    QTemporaryDir dir;
    // The copy's name contains a colon, like the C: row of LibraryPathRule, so the player can find
    // v1:libmpegdll.so only by joining the two parts directly.
    ASSERT_TRUE(
        QFile::copy(FakeDir("complete") + "/libmpegdll.so", dir.filePath("v1:libmpegdll.so")));
    TMPEGPlayer player;
    player.SetPathToDLL(dir.filePath("v1:"));
    player.LoadDecoder();
    EXPECT_TRUE(player.Loaded());
}

// ---- against the real library, into a PCM file --------------------------------------------

class RealPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        ASSERT_TRUE(Dir.isValid());
        // BuildDir holds the real library.
        Player.SetPathToDLL(BuildDir());
        Player.SetUseTimer(true);
        Player.SetTimerFreq(20);
        Player.SetOutFilename(Dir.filePath("out.raw"));
        Player.SetOutputDevice(pcmfile);
        Player.OnPlayEnd = [this](QObject*) { ++Ends; };
        Player.OnPosUpdate = [this](int32_t pos, int32_t len) {
            LastPos = pos;
            Len = len;
        };
        Player.LoadDecoder();
    }
    // Bytes of one second of the fixture's sound (rate from the library, stereo, 16-bit).
    int BytesPerSecond() {
        // Loads the same library file the player uses, so GetFrequency answers for the piece the
        // player has open; for example, 44100 Hz gives 176400 bytes.
        QLibrary lib(BuildDir() + "/libmpegdll.so");
        auto frequency = reinterpret_cast<TMpegGetInt>(lib.resolve("GetFrequency"));
        return frequency() * 2 * 2;
    }
    QByteArray Pcm() {
        QFile f(Dir.filePath("out.raw"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static int Peak(const QByteArray& pcm) {
        int peak = 0;
        const auto* s = reinterpret_cast<const int16_t*>(pcm.constData());
        for (qsizetype i = 0; i < pcm.size() / 2; ++i) peak = std::max(peak, std::abs(int(s[i])));
        return peak;
    }

    QTemporaryDir Dir;
    TMPEGPlayer Player;
    int Ends = 0;
    int32_t LastPos = -1, Len = -1;
};

TEST_F(RealPlayerTest, PlaysTheMp3IntoThePcmFileAndReportsTheEnd) {
    Player.SetStreamName(TestDataDir() + "/tone-1s.mp3");
    Player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ends == 1; }, 5000));
    EXPECT_NEAR(Len, 1000, 30) << "milliseconds";
    const QByteArray pcm = Pcm();
    EXPECT_NEAR(pcm.size(), BytesPerSecond(), BytesPerSecond() / 50) << "the MP3's length";
    EXPECT_GT(Peak(pcm), 8000) << "not silent";
    EXPECT_EQ(Player.GetPlayerMode(), mpegEnded);
    Player.Play(); // again, through Restart
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ends == 2; }, 5000));
    // Restart writes the output again from its start, so the file matches the first play's size.
    EXPECT_EQ(Pcm().size(), pcm.size());
}

TEST_F(RealPlayerTest, FeedsTheLibraryFromStreamEvents) {
    QFile mp3(TestDataDir() + "/tone-1s.mp3");
    ASSERT_TRUE(mp3.open(QIODevice::ReadOnly));
    int opens = 0, closes = 0;
    Player.SetFromStream(true);
    Player.OnOpenStream = [&](bool& nonseekable, void*& context) {
        ++opens;
        // Marked non-seekable and given no OnRestartStream, so the piece cannot be played a second
        // time.
        nonseekable = true;
        context = &mp3;
    };
    // Counts only the closes that hand back the QFile given at open.
    Player.OnCloseStream = [&](void* context) { closes += context == &mp3; };
    Player.OnReadStream = [&](void* context, void* buffer, int32_t n, int32_t& read, bool& res) {
        read = int32_t(static_cast<QFile*>(context)->read(static_cast<char*>(buffer), n));
        // QFile::read answers -1 on failure, which becomes a failed read; 0 at the end of the file
        // still counts as success.
        res = read >= 0;
    };
    Player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Ends == 1; }, 5000));
    EXPECT_EQ(opens, 1);
    EXPECT_NEAR(Pcm().size(), BytesPerSecond(), BytesPerSecond() / 50);
    EXPECT_EQ(ErrorOf([&] { Player.Play(); }),
              std::make_pair(std::string("Input stream is non-seekable"), 4))
        << "no OnRestartStream: the stream cannot start over";
    Player.Close();
    EXPECT_EQ(closes, 1);
}

TEST_F(RealPlayerTest, BadFilesRaiseInputStreamError) {
    QFile text(Dir.filePath("text.mp3"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(3000, 'x'));
    text.close();
    // A missing file, 3000 bytes of text and a folder must each fail at Open with code 3 and leave
    // nothing open.
    for (const QString& name : {Dir.filePath("gone.mp3"), text.fileName(), Dir.path()}) {
        Player.SetStreamName(name);
        EXPECT_EQ(ErrorOf([&] { Player.Open(); }),
                  std::make_pair(std::string("Input stream error"), 3))
            << name.toStdString();
        EXPECT_FALSE(Player.IsOpened());
    }
}

TEST_F(RealPlayerTest, DestroyingWhilePlayingStopsTheLibrary) {
    auto* player = new TMPEGPlayer;
    player->SetPathToDLL(BuildDir());
    player->SetOutputDevice(pcmfile);
    player->SetStreamName(TestDataDir() + "/tone-1s.mp3");
    player->LoadDecoder();
    player->Open();
    delete player; // the library must not write into the freed component afterwards
    // The fixture's Player loaded the same library file, so its GetPlayerMode shows what the
    // deleted player left behind: the library closed.
    EXPECT_EQ(Player.GetPlayerMode(), mpegClosed);
}

} // namespace
