// The background-music playlist: plays the saver's music files one after the other behind
// the full-screen show, in list order or at random, once or over and over. MP3 files go to
// the one TMPEGPlayer, every other file to the one TMediaPlayer (GStreamer). Each player's
// end-of-piece event starts the next piece. Everything runs on the GUI thread; every failure
// is swallowed and leaves the music silent, except a missing sound output: a sound server
// that is restarting (a crash and its socket activation, `systemctl --user restart`) takes
// no stream for a moment, and the piece that found none is tried again every
// SoundOutputRetryMs until one plays or the music is stopped, so the music comes back on
// the new server with the next piece at the latest.
//
// The full-screen show uses it so (StartShowMusic and StopShowMusic below do exactly this):
//   shown:  if PlayMusic and MusicList is not empty: StopMusic(); SetPlaylist(MusicList,
//           RandomMusic, LoopMusic); PlayNextPiece();
//   closed: ClearPlaylist(); StopMusic();  (cleared first, so the abort that stopping reports
//           finds nothing more to play)
#pragma once

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <memory>

class TMPEGPlayer;
class TMediaPlayer;

// The playlist: the pieces of the "Music" list and where playing has got to.
struct TMyMusicSet {
    std::unique_ptr<QStringList> Pieces; // created on first use, kept until the program ends
    bool RandomOrder = false;            // the RandomMusic setting
    bool Loop = false;                   // the LoopMusic setting
    QString CurrentPiece;                // full path of the piece chosen last; empty: none
    int32_t PieceIndex = -1;             // index in Pieces of that piece; -1: none
    int32_t PlayedCount = -1;            // random draws made so far minus one; -1 at start/end
};

extern TMyMusicSet MusicSet;
// Each created with the first piece of its kind, freed when the program ends.
extern TMPEGPlayer* Mp3Player;
extern TMediaPlayer* MciPlayer;

void SetPlaylist(const QStringList& List, bool RandomOrder, bool Loop);
void ClearPlaylist();
void ChooseNextPiece();
void PlayNextPiece();
void PieceEnded(QObject* Sender); // both players' end-of-piece handler
void StopMusic();

// The show's two calls: when its window is shown, and first thing when it closes.
void StartShowMusic(bool PlayMusic, const QStringList& MusicList, bool RandomMusic, bool LoopMusic);
void StopShowMusic();

// How the start of a piece went. NoSoundOutput: no sound output took it (no sound server
// answers now); the piece itself may be fine.
enum class TPieceStart { Started, Failed, NoSoundOutput };

// Milliseconds between two tries of a piece that found no sound output. A try against a
// server that is gone fails at once (its socket refuses: a few milliseconds on the GUI
// thread), and one that hangs counts as started, so the tries never hold the show.
constexpr int SoundOutputRetryMs = 1000;

// The player operations the playlist uses. The product's own are PlayMp3, PlayMci, StopMp3
// and StopMci below; a test may put in others with SetPiecePlayers.
class TPiecePlayers {
public:
    virtual ~TPiecePlayers() = default;
    virtual TPieceStart PlayMp3(const QString& FileName) = 0;
    virtual TPieceStart PlayMci(const QString& FileName) = 0;
    virtual void StopMp3() = 0;
    virtual void StopMci() = 0;
};
// nullptr brings back the product's players.
void SetPiecePlayers(TPiecePlayers* Players);

void CreateMp3Player();
void CreateMciPlayer();
TPieceStart PlayMp3(const QString& FileName);
TPieceStart PlayMci(const QString& FileName);
void StopMp3();
void StopMci();
// Frees both players and the retry timer (errors ignored); runs by itself when the
// application object ends.
void FreeMusicPlayers();
