// TMediaPlayer: plays one music file of any format GStreamer can decode (Ogg Vorbis, FLAC,
// Opus, WAV, MIDI, ...) through GStreamer's playbin, the decoder being chosen from the
// file's contents. It never shows anything.
//
// The end of a play arrives as OnNotify on the GUI thread (the thread the player lives on):
// NotifyValue says whether the play completed (nvSuccessful), was stopped (nvAborted) or
// failed (nvFailure). Stop of a playing piece always reports nvAborted, also when Close
// follows at once; Close alone reports nothing.
//
// The sound device may stop answering (a sound server that hangs), so no call of the GUI
// thread waits on it: every state change of the pipeline runs on the player's own control
// thread, in the order asked. Open waits for the first decoded sound at most OpenWaitMs;
// Play, Stop and Close only hand their work over. A pipeline is released (stopped and freed)
// when its play ends, fails or is closed, so a finished piece holds no sound stream.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };
enum TMPNotifyValues { nvSuccessful, nvSuperseded, nvAborted, nvFailure };

// A file that cannot be opened or played.
class EMediaPlayerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No sound output opens (no sound server answers, no sound card): the file may be fine.
class ENoSoundOutput : public EMediaPlayerError {
public:
    ENoSoundOutput() : EMediaPlayerError("no sound output") {}
};

class TMediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit TMediaPlayer(QObject* Owner = nullptr);
    ~TMediaPlayer() override;

    QString FileName;
    // Opens FileName and waits (at most OpenWaitMs) until its first sound is decoded;
    // raises EMediaPlayerError when it cannot be played, ENoSoundOutput when no sound output
    // opens. When the answer takes longer (a sound server that does not answer), a file of a
    // type that an installed decoder takes counts as open (any other raises); a failure found
    // later is reported by the play that follows as nvFailure.
    void Open();
    void Play(); // raises EMediaPlayerError when nothing is open
    void Stop();
    void Close();
    TMPModes Mode() const { return FMode; }
    TMPNotifyValues NotifyValue() const { return FNotifyValue; }

    std::function<void(QObject* Sender)> OnNotify;

    // How long the control thread waits for a pipeline to decode its first sound.
    static constexpr int OpenTimeoutMs = 5000;
    // How long Open waits for the control thread's answer.
    static constexpr int OpenWaitMs = 500;

    // Pipelines of every player not yet finalized (a leak shows here first).
    static int LivePipelines();

private:
    struct TControl;
    static int SyncHandler(GstBus* Bus, GstMessage* Message, void* Link); // GstBusSyncReply
    void CreatePipeline();
    void ReleasePipeline();
    void PlayFinished(unsigned Generation, TMPNotifyValues Value);
    void Notify(TMPNotifyValues Value);

    std::shared_ptr<TControl> Control; // the control thread; outlives the player when stuck
    GstElement* Pipeline = nullptr;    // created here, its state changed only by Control
    QString Uri;                       // of the open file
    TMPModes FMode = mpNotReady;
    TMPNotifyValues FNotifyValue = nvSuccessful;
    // Counts plays, stops and closes; news of an earlier one is dropped. Shared with the
    // control thread and the bus handler, which may outlive the player.
    std::shared_ptr<std::atomic<unsigned>> Generation;
};
