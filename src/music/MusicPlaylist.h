// The background-music playlist: plays the saver's music files one after the other behind
// the full-screen show, in list order or at random, once or over and over. MP3 files go to
// the one TMPEGPlayer, every other file to the one TMediaPlayer (GStreamer). Each player's
// end-of-piece event starts the next piece. Everything runs on the GUI thread; every failure
// is swallowed and leaves the music silent.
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

// The player operations the playlist uses. The product's own are PlayMp3, PlayMci, StopMp3
// and StopMci below; a test may put in others with SetPiecePlayers.
class TPiecePlayers {
public:
    virtual ~TPiecePlayers() = default;
    virtual void PlayMp3(const QString& FileName) = 0;
    virtual void PlayMci(const QString& FileName) = 0;
    virtual void StopMp3() = 0;
    virtual void StopMci() = 0;
};
// nullptr brings back the product's players.
void SetPiecePlayers(TPiecePlayers* Players);

void CreateMp3Player();
void CreateMciPlayer();
void PlayMp3(const QString& FileName);
void PlayMci(const QString& FileName);
void StopMp3();
void StopMci();
// Frees both players (errors ignored); runs by itself when the application object ends.
void FreeMusicPlayers();
