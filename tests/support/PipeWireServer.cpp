/*
 * Runs a private PipeWire stack for one test inside a temporary folder. Start checks that every
 * tool is installed, writes the null-sink configuration, then starts dbus-daemon and, through
 * StartParts, pipewire, wireplumber and pipewire-pulse; each goes through StartPart with the
 * environment from Environment, so all of them share one folder, bus and pulse socket. StartParts
 * only succeeds once pactl reports "rec" as the default sink. Kill removes both processes and
 * their sockets so that a later Restart can wait for fresh sockets, and Recording reads the file
 * that pw-record wrote after ending it.
 */
#include "support/PipeWireServer.h"

#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

namespace {

// The null sink, made by pipewire itself from its configuration: it outlives pipewire-pulse
// and comes back with pipewire.
const QByteArray kSinkConfig = R"(context.objects = [
    { factory = adapter
      args = { factory.name = support.null-audio-sink node.name = "rec"
               media.class = "Audio/Sink" audio.position = [ FL FR ] audio.rate = 44100 } }
]
)";

// Start refuses to run unless every one of these is found on PATH; pw-record and pactl are needed
// later by StartRecording, StartParts and PlayingProcesses.
const char* const kPrograms[] = {"dbus-daemon", "pipewire", "wireplumber", "pipewire-pulse",
                                 "pw-record",   "pactl"};

// SIGKILL at once, unlike EndProcess, so that Kill looks like a crash; a process that never
// started or has already ended is left alone, and the wait is bounded at 3 s.
void KillNow(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished(3000);
}

} // namespace

TPipeWireServer::~TPipeWireServer() {
    // Ends the processes in the reverse order of their start, the recorder and clients first and
    // the bus last, so no part loses a service it is connected to while it still runs;
    // PULSE_SERVER is removed only when UseHere set it.
    for (QProcess* p : {&Recorder, &Pulse, &Session, &Core, &Bus}) EndProcess(*p);
    if (UsedHere) qunsetenv("PULSE_SERVER");
}

bool TPipeWireServer::Start(QString& why) {
    for (const char* tool : kPrograms) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            why = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
            return false;
        }
    }
    // The folder is home and runtime directory of every part at once, so only its owner may use
    // it.
    QFile::setPermissions(Dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // pipewire reads pipewire.conf.d under XDG_CONFIG_HOME, which Environment points at this
    // config folder.
    QDir().mkpath(Dir.filePath("config/pipewire/pipewire.conf.d"));
    WriteBytes(Dir.filePath("config/pipewire/pipewire.conf.d/rec.conf"), kSinkConfig);
    // wireplumber needs a session bus; the others use it when there is one.
    return StartPart(Bus, "dbus-daemon", Dir.filePath("bus"), why) &&
           StartParts(TParts::All, why);
}

// One folder serves as home, runtime directory and pipewire runtime directory, so pipewire-0 and
// pulse/native are made inside it; the bus address matches the socket given to dbus-daemon in
// Start.
QProcessEnvironment TPipeWireServer::Environment(QProcessEnvironment base) const {
    for (const char* var : {"HOME", "XDG_RUNTIME_DIR", "PIPEWIRE_RUNTIME_DIR"})
        base.insert(QString::fromLatin1(var), Dir.path());
    base.insert("XDG_CONFIG_HOME", Dir.filePath("config"));
    base.insert("XDG_STATE_HOME", Dir.filePath("state"));
    base.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + Dir.filePath("bus"));
    base.insert("PULSE_SERVER", "unix:" + Dir.filePath("pulse/native"));
    return base;
}

void TPipeWireServer::UseHere() {
    qputenv("PULSE_SERVER", ("unix:" + Dir.filePath("pulse/native")).toUtf8());
    UsedHere = true;
}

bool TPipeWireServer::StartPart(QProcess& process, const QString& program, const QString& socket,
                                QString& why) {
    // The child gets SIGKILL when this process dies, so a test that crashes leaves no server
    // behind.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process.setProcessEnvironment(Environment());
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Each program appends to <program>.log, so after a Restart the log still holds the earlier
    // run; the socket check below quotes this log.
    process.setStandardOutputFile(Dir.filePath(program + ".log"), QIODevice::Append);
    QStringList args;
    // Only dbus-daemon takes arguments; the others find their sockets and configuration through
    // the environment.
    if (program == "dbus-daemon")
        args = {"--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket};
    process.start(program, args);
    if (!process.waitForStarted(5000)) {
        why = program + " did not start";
        return false;
    }
    // An empty socket, as for wireplumber, skips the wait: a started process is enough.
    if (!socket.isEmpty() && !WaitUntil([&] { return QFile::exists(socket); }, 10000)) {
        why = program + " made no socket: " +
              QString::fromUtf8(ReadBytes(Dir.filePath(program + ".log")));
        return false;
    }
    return true;
}

bool TPipeWireServer::StartParts(TParts parts, QString& why) {
    // With TParts::Pulse, pipewire and wireplumber are left as they are and only pipewire-pulse is
    // started.
    if (parts == TParts::All && (!StartPart(Core, "pipewire", Dir.filePath("pipewire-0"), why) ||
                                 !StartPart(Session, "wireplumber", {}, why)))
        return false;
    if (!StartPart(Pulse, "pipewire-pulse", Dir.filePath("pulse/native"), why)) return false;
    // Streams reach the sink once wireplumber has made it the default.
    const bool linked = WaitUntil(
        [&] {
            // Each try runs a fresh pactl and compares its trimmed output with "rec"; a pactl that
            // gives no answer within 5 s counts as a failed try.
            QProcess pactl;
            pactl.setProcessEnvironment(Environment());
            pactl.start("pactl", {"get-default-sink"});
            pactl.waitForFinished(5000);
            return pactl.readAllStandardOutput().trimmed() == "rec";
        },
        15000, 100);
    if (!linked) why = "the sink never became the default";
    return linked;
}

// pipewire-pulse goes in both cases; removing its socket makes StartPart's wait after a Restart
// see only the socket of the new process.
void TPipeWireServer::Kill(TParts parts) {
    KillNow(Pulse);
    QFile::remove(Dir.filePath("pulse/native"));
    if (parts == TParts::Pulse) return;
    // The bus is kept, so a Restart with TParts::All starts pipewire, wireplumber and
    // pipewire-pulse again on the same bus.
    for (QProcess* p : {&Recorder, &Session, &Core}) KillNow(*p);
    QFile::remove(Dir.filePath("pipewire-0"));
}

// The same as the second half of Start; the bus is never started again, since Kill keeps it.
bool TPipeWireServer::Restart(TParts parts, QString& why) {
    return StartParts(parts, why);
}

bool TPipeWireServer::StartRecording(QString& why) {
    Recorder.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    Recorder.setProcessEnvironment(Environment());
    // pw-record writes its samples to standard output (the "-" target), which goes straight into
    // rec.raw; stderr is dropped so nothing else mixes into the samples.
    Recorder.setStandardOutputFile(Dir.filePath("rec.raw"));
    Recorder.setStandardErrorFile(QProcess::nullDevice());
    // stream.capture.sink makes pw-record capture the sink's monitor rather than an input; the
    // rate, two channels and s16 match what SoundingSeconds reads.
    Recorder.start("pw-record", {"--target", "rec", "-P", "{ stream.capture.sink = true }",
                                 QStringLiteral("--rate=%1").arg(PulseServerRate),
                                 "--channels=2", "--format=s16", "-"});
    if (!Recorder.waitForStarted(5000)) {
        why = "pw-record did not start";
        return false;
    }
    QThread::msleep(300); // the recorder connects
    return true;
}

// The recorder is ended first so its file is complete; an empty array when the file cannot be
// read.
QByteArray TPipeWireServer::Recording() {
    EndProcess(Recorder);
    return ReadBytes(Dir.filePath("rec.raw"));
}

QList<qint64> TPipeWireServer::PlayingProcesses() const {
    return PulsePlayingProcesses(Environment());
}
