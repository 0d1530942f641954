// A private PulseAudio server of a test's own: its own folder and socket, one null sink "rec"
// (stereo, signed 16-bit, PulseServerRate samples a second). Players reach it through
// PULSE_SERVER: child processes through Environment(), this process through UseHere(). The
// sink's monitor can be recorded, and the server lists its playback streams by process id.
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

constexpr int PulseServerRate = 44100;

// Seconds of sound in a recording of the sink (stereo, signed 16-bit, PulseServerRate): the
// 10 ms blocks whose loudest sample is above Threshold (a tenth of full scale unless said).
// Unlike a span from first to last sound, pauses between pieces (a loaded machine opens the
// next one late) do not count.
double SoundingSeconds(const QByteArray& pcm, int threshold = 3276);

// Ends a helper process: SIGTERM, then SIGKILL when it does not end within 3 s.
void EndProcess(QProcess& process);
// The process ids of the playback streams of the pulse server that `env` points at.
QList<qint64> PulsePlayingProcesses(const QProcessEnvironment& env);

class TPulseServer {
public:
    TPulseServer() = default;
    ~TPulseServer();
    TPulseServer(const TPulseServer&) = delete;
    TPulseServer& operator=(const TPulseServer&) = delete;

    // Starts the server; false with the reason when it cannot.
    bool Start(QString& why);
    // `base` with PULSE_SERVER (and a home of the server's own) pointing at this server.
    QProcessEnvironment
    Environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // Points this process's own players at the server, until the server object goes.
    void UseHere();

    // Records the sink's monitor until Recording() ends it and answers the samples.
    bool StartRecording(QString& why);
    QByteArray Recording();

    // The process ids of the playback streams the server has now (never while it is frozen).
    QList<qint64> PlayingProcesses() const;

    // Stops the server process (SIGSTOP): its clients' calls wait for answers that do not
    // come, as with a sound server that hangs. Thaw (also done at the end) lets it go on.
    void Freeze();
    void Thaw();

    // SIGKILLs the server, as a crash does (its clients lose their streams), and starts it
    // again on the same socket; the sink's recording ends with it.
    void Kill();
    bool Restart(QString& why);

private:
    QTemporaryDir Dir;
    QString Socket;
    QProcess Server;
    QProcess Recorder;
    bool UsedHere = false;
    bool Frozen = false;
};
