/*
 * Helpers shared by the sound-server tests, and a private pulseaudio for one test. SoundingSeconds
 * measures how much of a recording is loud, EndProcess ends helper processes, and
 * PulsePlayingProcesses asks pactl which processes play. TPulseServer::Start sets Socket and
 * starts pulseaudio with a unix socket and the "rec" null sink. Environment and UseHere point
 * clients at that socket, StartRecording and Recording capture the sink's monitor with parec, and
 * Freeze, Thaw, Kill and Restart stop, resume, crash and restart the server.
 */
#include "support/PulseServer.h"

#include "support/Xvfb.h"

#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <sys/prctl.h>

namespace {
const char* const kHomeVariables[] = {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"};
} // namespace

// Counts the 10 ms blocks, each of 882 interleaved samples (2 channels × 44100 / 100), that hold
// at least one sample louder than threshold; 150 such blocks give 1.5 s. A trailing odd byte is
// ignored, and a short last block counts like a full one.
double SoundingSeconds(const QByteArray& pcm, int threshold) {
    const auto* s = reinterpret_cast<const int16_t*>(pcm.constData());
    const qsizetype n = pcm.size() / 2;
    const qsizetype block = 2 * PulseServerRate / 100; // stereo samples of 10 ms
    int sounding = 0;
    for (qsizetype at = 0; at < n; at += block) {
        const qsizetype end = std::min(n, at + block);
        for (qsizetype i = at; i < end; ++i)
            if (std::abs(int(s[i])) > threshold) {
                ++sounding;
                break;
            }
    }
    return sounding / 100.0;
}

// SIGTERM first, so the process can finish its output; SIGKILL only after 3 s without an end. A
// process that is not running is left alone.
void EndProcess(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Collects the application.process.id property of every sink input in pactl's listing, one entry
// per stream, so a process with two streams appears twice; the list is empty when pactl fails or
// gives no answer within 5 s.
QList<qint64> PulsePlayingProcesses(const QProcessEnvironment& env) {
    QProcess pactl;
    pactl.setProcessEnvironment(env);
    pactl.start(QStringLiteral("pactl"), {"list", "sink-inputs"});
    pactl.waitForFinished(5000);
    const QString text = QString::fromUtf8(pactl.readAllStandardOutput());
    QList<qint64> pids;
    static const QRegularExpression pid(R"re(application\.process\.id = "(\d+)")re");
    for (auto m = pid.globalMatch(text); m.hasNext();) pids << m.next().captured(1).toLongLong();
    return pids;
}

// Thaw comes first: a stopped process does not act on SIGTERM until it is continued, so EndProcess
// would wait 3 s and then kill it.
TPulseServer::~TPulseServer() {
    Thaw();
    EndProcess(Recorder);
    EndProcess(Server);
    if (UsedHere) qunsetenv("PULSE_SERVER");
}

bool TPulseServer::Start(QString& why) {
    for (const char* tool : {"pulseaudio", "pactl", "parec"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            why = QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool));
            return false;
        }
    }
    // Socket has to be set before Environment is called below, since Environment reads it.
    Socket = Dir.filePath(QStringLiteral("native"));
    // A test that dies takes its server and recorder with it.
    for (QProcess* p : {&Server, &Recorder})
        p->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
    Server.setProcessEnvironment(Environment());
    Server.setProcessChannelMode(QProcess::MergedChannels);
    // -n loads no default configuration, so "rec" is the only sink; auth-anonymous lets every
    // client connect without a cookie, and an idle time of -1 keeps the server from exiting when
    // it has no clients.
    Server.start(QStringLiteral("pulseaudio"),
                 {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                  "--disable-shm=yes", "--log-target=stderr",
                  "--load=module-native-protocol-unix auth-anonymous=1 socket=" + Socket,
                  QStringLiteral("--load=module-null-sink sink_name=rec rate=%1 channels=2")
                      .arg(PulseServerRate)});
    if (!Server.waitForStarted(5000)) {
        why = QStringLiteral("pulseaudio did not start");
        return false;
    }
    if (!WaitUntil([&] { return QFile::exists(Socket); }, 10000)) {
        // Output and errors were merged into one channel, so readAll returns the server's log.
        why = QStringLiteral("pulseaudio made no socket: ") + QString::fromUtf8(Server.readAll());
        return false;
    }
    return true;
}

QProcessEnvironment TPulseServer::Environment(QProcessEnvironment base) const {
    // Home, runtime and config directories all point at the temporary folder, so the server and
    // its clients keep their state there.
    for (const char* var : kHomeVariables) base.insert(QString::fromLatin1(var), Dir.path());
    base.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + Socket);
    return base;
}

void TPulseServer::UseHere() {
    // This process's home directories move into the folder too; the destructor removes only
    // PULSE_SERVER.
    for (const char* var : kHomeVariables) qputenv(var, Dir.path().toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + Socket).toUtf8());
    UsedHere = true;
}

bool TPulseServer::StartRecording(QString& why) {
    Recorder.setProcessEnvironment(Environment());
    Recorder.setStandardOutputFile(Dir.filePath(QStringLiteral("rec.raw")));
    Recorder.start(QStringLiteral("parec"),
                   {"-d", "rec.monitor", "--format=s16le", "--channels=2",
                    QStringLiteral("--rate=%1").arg(PulseServerRate), "--latency-msec=20"});
    if (!Recorder.waitForStarted(5000)) {
        why = QStringLiteral("parec did not start");
        return false;
    }
    QThread::msleep(300); // the recorder connects
    return true;
}

QByteArray TPulseServer::Recording() {
    EndProcess(Recorder);
    QFile f(Dir.filePath(QStringLiteral("rec.raw")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<qint64> TPulseServer::PlayingProcesses() const {
    return PulsePlayingProcesses(Environment());
}

// Frozen guards the pair: a second Freeze does nothing, and Thaw sends SIGCONT only after a
// Freeze.
void TPulseServer::Freeze() {
    if (Server.state() != QProcess::Running || Frozen) return;
    ::kill(pid_t(Server.processId()), SIGSTOP);
    Frozen = true;
}

void TPulseServer::Thaw() {
    if (!Frozen) return;
    ::kill(pid_t(Server.processId()), SIGCONT);
    Frozen = false;
}

void TPulseServer::Kill() {
    // Thaw resets Frozen, so the restarted server is not taken for a frozen one and gets no stray
    // SIGCONT.
    Thaw();
    Server.kill();
    Server.waitForFinished(3000);
    EndProcess(Recorder);
    QFile::remove(Socket); // the new server's own shows when it listens
}

// Runs Start again with the same folder and Socket path; its wait for the socket sees only the new
// server, since Kill removed the old file.
bool TPulseServer::Restart(QString& why) {
    return Start(why);
}
