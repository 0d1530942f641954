#include "music/MusicPlaylist.h"

#include "music/MPEGPlay.h"
#include "music/MediaPlayer.h"
#include "platform/Random.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTimer>

TMyMusicSet MusicSet;
TMPEGPlayer* Mp3Player = nullptr;
TMediaPlayer* MciPlayer = nullptr;

namespace {

class TProductPlayers final : public TPiecePlayers {
public:
    TPieceStart PlayMp3(const QString& FileName) override { return ::PlayMp3(FileName); }
    TPieceStart PlayMci(const QString& FileName) override { return ::PlayMci(FileName); }
    void StopMp3() override { ::StopMp3(); }
    void StopMci() override { ::StopMci(); }
};

TProductPlayers ProductPlayers;
TPiecePlayers* Players = &ProductPlayers;

// The players outlive every window but not the application object: their timers and
// GStreamer pipelines are freed while the event loop's thread data still exists.
void FreeAtApplicationEnd() {
    static bool registered = false;
    if (!registered && QCoreApplication::instance()) {
        qAddPostRoutine(FreeMusicPlayers);
        registered = true;
    }
}

// Tries CurrentPiece again once SoundOutputRetryMs have passed; created on first use, single
// shot, running only while a piece waits for a sound output.
QTimer* SoundOutputRetry = nullptr;

void PlayChosenPiece();

void RetryChosenPieceLater() {
    if (!QCoreApplication::instance()) return; // no event loop to fire it
    if (!SoundOutputRetry) {
        FreeAtApplicationEnd();
        SoundOutputRetry = new QTimer;
        SoundOutputRetry->setSingleShot(true);
        SoundOutputRetry->setInterval(SoundOutputRetryMs);
        QObject::connect(SoundOutputRetry, &QTimer::timeout, [] {
            try {
                PlayChosenPiece();
            } catch (...) {
            }
        });
    }
    SoundOutputRetry->start();
}

void CancelRetry() {
    if (SoundOutputRetry) SoundOutputRetry->stop();
}

// Plays CurrentPiece. A folder or a vanished file plays nothing; no end event follows, so the
// music stays silent from here on. A piece that found no sound output is tried again later.
void PlayChosenPiece() {
    const QString piece = MusicSet.CurrentPiece;
    if (piece.isEmpty() || !QFileInfo(piece).isFile()) return;
    const TPieceStart start = piece.toUpper().endsWith(QLatin1String(".MP3"))
                                  ? Players->PlayMp3(piece)
                                  : Players->PlayMci(piece);
    if (start == TPieceStart::NoSoundOutput) RetryChosenPieceLater();
}

} // namespace

void SetPiecePlayers(TPiecePlayers* Replacement) {
    Players = Replacement ? Replacement : &ProductPlayers;
}

void SetPlaylist(const QStringList& List, bool RandomOrder, bool Loop) {
    if (!MusicSet.Pieces) MusicSet.Pieces = std::make_unique<QStringList>();
    *MusicSet.Pieces = List;
    MusicSet.RandomOrder = RandomOrder;
    MusicSet.Loop = Loop;
    Randomize();
    MusicSet.CurrentPiece.clear();
    MusicSet.PieceIndex = -1;
    MusicSet.PlayedCount = -1;
}

void ClearPlaylist() {
    if (MusicSet.Pieces) MusicSet.Pieces->clear();
    MusicSet.CurrentPiece.clear();
    MusicSet.PieceIndex = -1;
    MusicSet.PlayedCount = -1;
}

void ChooseNextPiece() {
    TMyMusicSet& m = MusicSet;
    m.CurrentPiece.clear();
    if (!m.Pieces || m.Pieces->isEmpty()) return;
    const int32_t count = static_cast<int32_t>(m.Pieces->size());
    if (m.RandomOrder) {
        ++m.PlayedCount;
        // Without looping, exactly Count draws are made, repetitions allowed, then the end.
        if (!m.Loop && count <= m.PlayedCount)
            m.PieceIndex = -1;
        else
            m.PieceIndex = Random(count);
    } else if (m.PieceIndex == -1) {
        m.PieceIndex = 0;
    } else if (++m.PieceIndex >= count) {
        m.PieceIndex = m.Loop ? 0 : -1;
    }
    if (m.PieceIndex == -1) {
        m.CurrentPiece.clear();
        m.PlayedCount = -1;
    } else {
        m.CurrentPiece = m.Pieces->at(m.PieceIndex);
    }
}

void PlayNextPiece() {
    try {
        CancelRetry(); // the piece chosen now replaces one that waited for a sound output
        ChooseNextPiece();
        PlayChosenPiece();
    } catch (...) {
    }
}

void PieceEnded(QObject*) {
    PlayNextPiece();
}

void StopMusic() {
    CancelRetry();
    try {
        Players->StopMp3();
        Players->StopMci();
    } catch (...) {
    }
    MusicSet.CurrentPiece.clear();
}

void StartShowMusic(bool PlayMusic, const QStringList& MusicList, bool RandomMusic,
                    bool LoopMusic) {
    if (!PlayMusic || MusicList.isEmpty()) return;
    StopMusic();
    SetPlaylist(MusicList, RandomMusic, LoopMusic);
    PlayNextPiece();
}

void StopShowMusic() {
    ClearPlaylist();
    StopMusic();
}

void CreateMp3Player() {
    FreeAtApplicationEnd();
    Mp3Player = new TMPEGPlayer(nullptr);
    Mp3Player->SetFromStream(false);
    Mp3Player->SetPlayerPriority(Normal);
    Mp3Player->SetUseTimer(true);
    Mp3Player->SetTimerFreq(1000); // the end of a piece is noticed within a second
    Mp3Player->SetAutoPlay(false);
    Mp3Player->SetOutputDevice(wavemapper);
    Mp3Player->SetStartPos(0);
    Mp3Player->SetEndPos(0);
    Mp3Player->SetPathToDLL(QString()); // the library by its bare name
    Mp3Player->OnPlayEnd = PieceEnded;
}

TPieceStart PlayMp3(const QString& FileName) {
    try {
        if (!Mp3Player) {
            CreateMp3Player();
            Mp3Player->LoadDecoder(); // a failure leaves the player unloaded for good
        }
        Mp3Player->SetStreamName(FileName); // closes a stream still open
        Mp3Player->Open();
        Mp3Player->Play();
        return TPieceStart::Started;
    } catch (const TMPEGError& e) {
        // Play's "Output device failure": the library found no sound output that opens.
        return e.ErrorCode == mpegOutputError ? TPieceStart::NoSoundOutput : TPieceStart::Failed;
    } catch (...) {
        return TPieceStart::Failed;
    }
}

void CreateMciPlayer() {
    FreeAtApplicationEnd();
    MciPlayer = new TMediaPlayer(nullptr);
    MciPlayer->OnNotify = PieceEnded;
}

TPieceStart PlayMci(const QString& FileName) {
    try {
        if (!MciPlayer) CreateMciPlayer();
        MciPlayer->Close();
        MciPlayer->FileName = FileName;
        MciPlayer->Open();
        MciPlayer->Play();
        return TPieceStart::Started;
    } catch (const ENoSoundOutput&) {
        return TPieceStart::NoSoundOutput;
    } catch (...) {
        return TPieceStart::Failed;
    }
}

void StopMp3() {
    try {
        if (Mp3Player && Mp3Player->Loaded() && Mp3Player->GetPlayerMode() == mpegPlaying) {
            Mp3Player->Stop();
            Mp3Player->Close();
        }
    } catch (...) {
    }
}

void StopMci() {
    try {
        if (MciPlayer && MciPlayer->Mode() == mpPlaying) {
            MciPlayer->Stop();
            MciPlayer->Close();
        }
    } catch (...) {
    }
}

void FreeMusicPlayers() {
    delete SoundOutputRetry;
    SoundOutputRetry = nullptr;
    delete Mp3Player; // destructors do not throw
    Mp3Player = nullptr;
    delete MciPlayer;
    MciPlayer = nullptr;
}
