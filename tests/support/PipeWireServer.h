// A private PipeWire of a test's own, as Debian 12 desktops run it: pipewire, wireplumber and
// pipewire-pulse (the PulseAudio protocol our players speak) on a session bus of their own,
// in a folder of their own, with one null sink "rec" (stereo, PulseServerRate samples a
// second) that is the default sink and whose monitor pw-record records. Parts of it can be
// killed and started again, as a desktop restarts its sound server.
#pragma once

#include "support/PulseServer.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class TPipeWireServer {
public:
    // pipewire-pulse alone, or every process of it (the bus stays).
    enum class TParts { Pulse, All };

    TPipeWireServer() = default;
    ~TPipeWireServer();
    TPipeWireServer(const TPipeWireServer&) = delete;
    TPipeWireServer& operator=(const TPipeWireServer&) = delete;

    // Starts the bus and every part, and waits until pulse clients reach the sink; false with
    // the reason when it cannot.
    bool Start(QString& why);
    // `base` pointing at this server (its folder, bus and pulse socket).
    QProcessEnvironment
    Environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // Points this process's own players at the server, until the server object goes.
    void UseHere();

    // SIGKILLs the parts, as a crash does, and takes their sockets away.
    void Kill(TParts parts);
    // Starts the parts again after Kill, and waits as Start does.
    bool Restart(TParts parts, QString& why);

    // Records the sink's monitor until Recording() ends it and answers the samples.
    bool StartRecording(QString& why);
    QByteArray Recording();

    // The process ids of the playback streams that pipewire-pulse has now.
    QList<qint64> PlayingProcesses() const;

private:
    bool StartParts(TParts parts, QString& why);
    bool StartPart(QProcess& process, const QString& program, const QString& socket,
                   QString& why);

    QTemporaryDir Dir;
    QProcess Bus, Core, Session, Pulse, Recorder;
    bool UsedHere = false;
};
