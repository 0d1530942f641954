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

private:
    QTemporaryDir Dir;
    QString Socket;
    QProcess Server;
    QProcess Recorder;
    bool UsedHere = false;
    bool Frozen = false;
};
