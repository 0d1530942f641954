#include "music/MusicPlaylist.h"
#include "music/MPEGPlay.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

std::string J(const QStringList& list) {
    return list.join(' ').toStdString();
}

// Records which player got which piece; the test plays the end-of-piece events itself. Each
// start answers the next of Outcomes, Started once they are used up.
class TFakePlayers final : public TPiecePlayers {
public:
    TPieceStart PlayMp3(const QString& name) override { return Start("mp3:", name); }
    TPieceStart PlayMci(const QString& name) override { return Start("mci:", name); }
    void StopMp3() override { ++Stops; }
    void StopMci() override { ++Stops; }
    QStringList Played;
    int Stops = 0;
    QList<TPieceStart> Outcomes;

private:
    TPieceStart Start(const char* player, const QString& name) {
        Played << QString::fromLatin1(player) + QFileInfo(name).fileName();
        return Outcomes.isEmpty() ? TPieceStart::Started : Outcomes.takeFirst();
    }
};

class MusicPlaylistTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        SetPiecePlayers(&Fake);
        ClearPlaylist();
    }
    void TearDown() override {
        ClearPlaylist();
        SetPiecePlayers(nullptr);
    }
    // Files made in the temporary folder; a name starting with '-' is listed but not made,
    // one ending with '/' is made as a folder.
    QStringList Pieces(const QStringList& names) {
        QStringList list;
        for (QString name : names) {
            const bool missing = name.startsWith('-');
            if (missing) name.remove(0, 1);
            const QString path = Dir.filePath(name);
            if (name.endsWith('/'))
                QDir().mkpath(path);
            else if (!missing) {
                QFile f(path);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            }
            list << path;
        }
        return list;
    }
    // The show's start, then every end-of-piece event until the music falls silent (or a
    // bound for the endless cases).
    QStringList Run(const QStringList& names, bool random, bool loop, int bound = 20) {
        StartShowMusic(true, Pieces(names), random, loop);
        for (int i = 0; i < bound && Fake.Played.size() > i; ++i) PieceEnded(nullptr);
        return Fake.Played;
    }

    QTemporaryDir Dir;
    TFakePlayers Fake;
};

TEST_F(MusicPlaylistTest, OrderRules) {
    struct Row {
        const char* Name;
        QStringList Files;
        bool Random, Loop;
        int ExpectedPlays;    // -1: as many as the bound allows (endless)
        QStringList Expected; // exact order when the order is fixed
        bool EveryPiece = false; // each listed piece among the plays (random draws)
    };
    const Row rows[] = {
        {"one piece once", {"a.mp3"}, false, false, 1, {"mp3:a.mp3"}},
        {"list order once",
         {"a.mp3", "b.ogg", "c.wav"},
         false,
         false,
         3,
         {"mp3:a.mp3", "mci:b.ogg", "mci:c.wav"}},
        {"one piece, loop", {"a.ogg"}, false, true, -1, {}},
        {"one piece, random loop", {"a.ogg"}, true, true, -1, {}},
        {"three pieces random, no loop: exactly three draws",
         {"a.mp3", "b.mp3", "c.mp3"},
         true,
         false,
         3,
         {}},
        {"missing second piece stops the music",
         {"a.mp3", "-gone.mp3", "c.mp3"},
         false,
         true,
         1,
         {"mp3:a.mp3"}},
        {"a folder in the list plays nothing", {"d/", "a.mp3"}, false, false, 0, {}},
        {"two pieces random, loop: both play", {"a.mp3", "b.ogg"}, true, true, -1, {}, true},
        {"four pieces random, loop: the last one plays too",
         {"a.mp3", "b.ogg", "c.wav", "d.mp3"},
         true,
         true,
         -1,
         {},
         true},
    };
    // The playlist seeds the generator from the clock, so the draws differ from run to run:
    // 200 endless draws miss one of four pieces with a chance of about 4 * 0.75^200.
    const int endlessBound = 200;
    for (const Row& row : rows) {
        Fake.Played.clear();
        const QStringList played = Run(row.Files, row.Random, row.Loop, endlessBound);
        if (row.ExpectedPlays < 0) {
            EXPECT_EQ(played.size(), endlessBound + 1) << row.Name << ": endless";
        } else {
            EXPECT_EQ(played.size(), row.ExpectedPlays) << row.Name;
        }
        if (!row.Expected.isEmpty()) {
            EXPECT_EQ(J(played), J(row.Expected)) << row.Name;
        }
        for (const QString& file : row.EveryPiece ? row.Files : QStringList()) {
            const QString piece = (file.endsWith(".mp3") ? "mp3:" : "mci:") + file;
            EXPECT_TRUE(played.contains(piece)) << row.Name << ": " << piece.toStdString();
        }
        if (row.Random && !row.Loop) {
            EXPECT_EQ(MusicSet.PlayedCount, -1) << row.Name << ": reset at the end";
        }
    }
}

TEST_F(MusicPlaylistTest, ListOrderLoopsBackToTheFirst) {
    const QStringList played = Run({"a.mp3", "b.flac"}, false, true, 4);
    EXPECT_EQ(J(played),
              J(QStringList{"mp3:a.mp3", "mci:b.flac", "mp3:a.mp3", "mci:b.flac", "mp3:a.mp3"}));
}

TEST_F(MusicPlaylistTest, Mp3ExtensionInAnyLetterCase) {
    const QStringList played =
        Run({"a.mp3", "b.Mp3", "c.MP3", "d.wav", "e.mid", "f.mp3.ogg"}, false, false);
    EXPECT_EQ(J(played), J(QStringList{"mp3:a.mp3", "mp3:b.Mp3", "mp3:c.MP3", "mci:d.wav",
                                       "mci:e.mid", "mci:f.mp3.ogg"}));
}

TEST_F(MusicPlaylistTest, ChooseNextPieceStateTable) {
    SetPlaylist({"/x/a", "/x/b"}, false, false);
    const std::pair<int, QString> steps[] = {{0, "/x/a"}, {1, "/x/b"}, {-1, ""}, {0, "/x/a"}};
    for (const auto& [index, piece] : steps) {
        ChooseNextPiece();
        EXPECT_EQ(MusicSet.PieceIndex, index);
        EXPECT_EQ(MusicSet.CurrentPiece, piece);
    }
    SetPlaylist({"/x/a", "/x/b"}, true, false);
    for (int draw = 0; draw < 2; ++draw) {
        ChooseNextPiece();
        EXPECT_EQ(MusicSet.PlayedCount, draw);
        EXPECT_GE(MusicSet.PieceIndex, 0);
    }
    ChooseNextPiece();
    EXPECT_EQ(MusicSet.PieceIndex, -1);
    EXPECT_EQ(MusicSet.PlayedCount, -1);
    ClearPlaylist();
    ChooseNextPiece();
    EXPECT_TRUE(MusicSet.CurrentPiece.isEmpty());
}

TEST_F(MusicPlaylistTest, ShowStartAndClose) {
    StartShowMusic(true, {}, false, false);
    EXPECT_EQ(Fake.Stops, 0) << "an empty list neither plays nor stops";
    StartShowMusic(false, Pieces({"a.ogg"}), false, false);
    EXPECT_TRUE(Fake.Played.isEmpty()) << "PlayMusic off";
    StartShowMusic(true, Pieces({"a.ogg", "b.ogg"}), false, false);
    EXPECT_EQ(Fake.Stops, 2) << "a previous piece is stopped first";
    EXPECT_EQ(J(Fake.Played), "mci:a.ogg");
    StopShowMusic();
    EXPECT_EQ(Fake.Stops, 4);
    PieceEnded(nullptr); // the abort that stopping reports
    EXPECT_EQ(J(Fake.Played), "mci:a.ogg") << "after the close nothing starts";
}

// A piece that finds no sound output (a sound server restarting) is tried again, itself and
// not the next one, until it starts; a piece that fails for itself is not, nor one whose
// music was stopped meanwhile.
TEST_F(MusicPlaylistTest, PieceWithoutSoundOutputIsTriedAgainUntilItStarts) {
    if (!QCoreApplication::instance()) TestApplication();
    constexpr auto No = TPieceStart::NoSoundOutput, Failed = TPieceStart::Failed;
    struct Case {
        const char* Name;
        QList<TPieceStart> Outcomes;
        bool StopAfterFirst; // the show closes after the first try
        const char* Played;  // every try, in order, within 4 retry intervals
    };
    const Case cases[] = {
        {"started at once", {}, false, "mp3:a.mp3"},
        {"two misses", {No, No}, false, "mp3:a.mp3 mp3:a.mp3 mp3:a.mp3"},
        {"a bad piece", {Failed}, false, "mp3:a.mp3"},
        {"a miss, then a bad piece", {No, Failed}, false, "mp3:a.mp3 mp3:a.mp3"},
        {"closed while waiting", {No, No}, true, "mp3:a.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fake.Played.clear();
        Fake.Outcomes = c.Outcomes;
        StartShowMusic(true, Pieces({"a.mp3", "b.ogg"}), false, false);
        if (c.StopAfterFirst) StopShowMusic();
        QTest::qWait(4 * SoundOutputRetryMs + SoundOutputRetryMs / 2);
        EXPECT_EQ(J(Fake.Played), c.Played);
        if (!c.StopAfterFirst) {
            EXPECT_EQ(MusicSet.PieceIndex, 0) << "the list did not move on";
        }
        StopShowMusic();
    }
}

TEST_F(MusicPlaylistTest, SetPlaylistCopiesTheList) {
    QStringList list = Pieces({"a.mp3", "b.mp3"});
    SetPlaylist(list, true, true);
    list.clear();
    ASSERT_TRUE(MusicSet.Pieces);
    EXPECT_EQ(MusicSet.Pieces->size(), 2);
    EXPECT_TRUE(MusicSet.RandomOrder);
    EXPECT_TRUE(MusicSet.Loop);
    EXPECT_EQ(MusicSet.PieceIndex, -1);
}

// The product's players without any sound: a missing decoding library, then no more.
TEST(MusicPlaylistProductTest, EmptyMp3OrNoLibraryStaysSilent) {
    static int argc = 1;
    static char name[] = "music_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    // The bare name finds any libmpegdll.so this process has loaded already (by its soname).
    if (void* loaded = dlopen("libmpegdll.so", RTLD_LAZY | RTLD_NOLOAD)) {
        dlclose(loaded);
        GTEST_SKIP() << "a decoding library is loaded already; run this test on its own";
    }
    QTemporaryDir dir;
    QFile f(dir.filePath("a.mp3"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    StartShowMusic(true, {f.fileName(), f.fileName()}, false, false);
    ASSERT_NE(Mp3Player, nullptr) << "created on first use";
    EXPECT_FALSE(Mp3Player->IsPlaying()) << "no library beside the test, or an empty file: silence";
    StopMusic();
    PieceEnded(nullptr);
    EXPECT_TRUE(MusicSet.CurrentPiece.endsWith("a.mp3"));
    StopShowMusic();
    FreeMusicPlayers();
    EXPECT_EQ(Mp3Player, nullptr);
}

} // namespace
