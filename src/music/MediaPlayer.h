// TMediaPlayer: plays one music file of any format GStreamer can decode (Ogg Vorbis, FLAC,
// Opus, WAV, MIDI where a plugin exists, ...) through GStreamer's playbin, the decoder being
// chosen from the file's contents. It never shows anything.
//
// The end of a play arrives as OnNotify on the GUI thread (the thread the player lives on):
// NotifyValue says whether the play completed (nvSuccessful), was stopped (nvAborted) or
// failed (nvFailure). Stop of a playing piece always reports nvAborted, also when Close
// follows at once; Close alone reports nothing.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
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

class TMediaPlayer : public QObject {
    Q_OBJECT
public:
    explicit TMediaPlayer(QObject* Owner = nullptr);
    ~TMediaPlayer() override;

    QString FileName;
    // Opens FileName and waits (at most OpenTimeoutMs) until its first sound is decoded;
    // raises EMediaPlayerError when it cannot be played or no sound output exists.
    void Open();
    void Play(); // raises EMediaPlayerError when nothing is open
    void Stop();
    void Close();
    TMPModes Mode() const { return FMode; }
    TMPNotifyValues NotifyValue() const { return FNotifyValue; }

    std::function<void(QObject* Sender)> OnNotify;

    static constexpr int OpenTimeoutMs = 5000;

private:
    static int SyncHandler(GstBus* Bus, GstMessage* Message, void* Self); // GstBusSyncReply
    void PlayFinished(unsigned Generation, TMPNotifyValues Value);
    void Notify(TMPNotifyValues Value);

    GstElement* Pipeline = nullptr;
    TMPModes FMode = mpNotReady;
    TMPNotifyValues FNotifyValue = nvSuccessful;
    // Counts plays; a bus message of an earlier play or of a closed pipeline is dropped.
    std::atomic<unsigned> Generation = 0;
    bool AtEnd = false; // the last play completed: a new one starts from the beginning
};
