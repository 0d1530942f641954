// imagesaver-idle's bars, on an Xvfb server and a session bus of its own, with a stand-in saver
// that notes each start:
//   WaitingCost: CPU seconds per minute and RSS while it waits (delay 1 h) for 20 s; the
//     reference is the same figures of the X server in the same time (it waits too). The
//     kernel counts CPU time in ticks (10 ms): 0.03 s per minute is the smallest step seen.
//   ShowStartLatency: from the end of the delay (input, then 1 s) to the show's start, against
//     the time a bare start of the same saver takes in the same run.
//   Cycles: 100 idle/active cycles at 1 s; fds, RSS and child processes before and after.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

QString BuildDir() {
    return QCoreApplication::applicationDirPath() + "/..";
}

// utime + stime of a process in seconds.
double CpuSeconds(qint64 pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / sysconf(_SC_CLK_TCK);
}

double RssMb(qint64 pid) {
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    return -1;
}

int OpenFds(qint64 pid) {
    return int(QDir(QString("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

int Children(qint64 pid) {
    QProcess pgrep;
    pgrep.start("pgrep", {"-P", QString::number(pid)});
    pgrep.waitForFinished(5000);
    return int(pgrep.readAllStandardOutput().count('\n'));
}

// An X server, a session bus and a recording saver, for one benchmark.
class TSession {
public:
    TSession() {
        FXvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "320x240x24", "-nolisten", "tcp"});
        FXvfb.waitForReadyRead(10000);
        FDisplay = ":" + QString::fromUtf8(FXvfb.readLine()).trimmed();
        FBus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        FBus.waitForReadyRead(10000);
        FEnv = QProcessEnvironment::systemEnvironment();
        FEnv.insert("DISPLAY", FDisplay);
        FEnv.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(FBus.readLine()).trimmed());
        FEnv.remove("WAYLAND_DISPLAY");
        FEnv.insert("RECORDER_STAYS", "0");
        QFile script(Recorder());
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\necho \"$@\" >> \"$0.log\"\nexec sleep \"${RECORDER_STAYS:-1}\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }
    ~TSession() {
        for (QProcess* p : {&FIdle, &FBus, &FXvfb}) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    QString Recorder() const { return FDir.filePath("recorder"); }
    int Starts() const {
        QFile log(Recorder() + ".log");
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("/s\n")) : 0;
    }
    qint64 XPid() const { return FXvfb.processId(); }
    qint64 IdlePid() const { return FIdle.processId(); }
    void StartIdle(const QString& after) {
        FIdle.setProcessEnvironment(FEnv);
        FIdle.start(BuildDir() + "/imagesaver-idle", {Recorder(), "--after", after});
        FIdle.waitForReadyRead(10000);
    }
    void Input() const {
        QProcess xdotool;
        xdotool.setProcessEnvironment(FEnv);
        xdotool.start("xdotool", {"mousemove_relative", "--", "1", "1"});
        xdotool.waitForFinished(5000);
    }
    // Milliseconds until the count of starts reaches `count`, -1 after 10 s.
    qint64 MsUntilStarts(int count) const {
        QElapsedTimer clock;
        clock.start();
        while (Starts() < count) {
            if (clock.elapsed() > 10000) return -1;
            QThread::usleep(2000);
        }
        return clock.elapsed();
    }

private:
    QTemporaryDir FDir;
    QProcess FXvfb, FBus, FIdle;
    QString FDisplay;
    QProcessEnvironment FEnv;
};

void WaitingCost(benchmark::State& state) {
    TSession session;
    session.StartIdle("1h");
    for (auto _ : state) {
        const double idle0 = CpuSeconds(session.IdlePid()), x0 = CpuSeconds(session.XPid());
        QThread::sleep(20);
        const double perMinute = 3; // 20 s of 60
        state.counters["cpu_s_per_min"] = (CpuSeconds(session.IdlePid()) - idle0) * perMinute;
        state.counters["x_server_cpu_s_per_min"] = (CpuSeconds(session.XPid()) - x0) * perMinute;
        state.counters["rss_mb"] = RssMb(session.IdlePid());
        state.counters["cpu_vs_bar_0.05"] = state.counters["cpu_s_per_min"] / 0.05;
        state.counters["rss_vs_bar_25mb"] = state.counters["rss_mb"] / 25;
    }
}
BENCHMARK(WaitingCost)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void ShowStartLatency(benchmark::State& state) {
    TSession session;
    session.StartIdle("1s");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("RECORDER_STAYS", "0");
    for (auto _ : state) {
        // The reference: the saver started directly.
        QElapsedTimer bare;
        bare.start();
        QProcess direct;
        direct.setProcessEnvironment(env);
        direct.start(session.Recorder(), {"/s"});
        const int before = session.Starts();
        session.MsUntilStarts(before + 1);
        const qint64 bareMs = bare.elapsed();
        direct.waitForFinished(5000);
        QElapsedTimer clock; // from before the input: xdotool's own start counts against us
        clock.start();
        session.Input();
        session.MsUntilStarts(before + 2);
        const qint64 ms = clock.elapsed() - 1000; // after the 1 s delay
        state.counters["latency_ms"] = double(ms);
        state.counters["bare_start_ms"] = double(bareMs);
        state.counters["latency_vs_bar_1000ms"] = double(ms) / 1000;
        QThread::msleep(300);
    }
}
BENCHMARK(ShowStartLatency)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void Cycles(benchmark::State& state) {
    TSession session;
    session.StartIdle("1s");
    for (auto _ : state) {
        session.Input();
        session.MsUntilStarts(1);
        QThread::msleep(500);
        const int fds0 = OpenFds(session.IdlePid());
        const double rss0 = RssMb(session.IdlePid());
        for (int i = 0; i < state.range(0); ++i) {
            session.Input();
            session.MsUntilStarts(session.Starts() + 1);
        }
        QThread::msleep(500);
        state.counters["shows"] = session.Starts();
        state.counters["fd_growth"] = OpenFds(session.IdlePid()) - fds0;
        state.counters["rss_growth_mb"] = RssMb(session.IdlePid()) - rss0;
        state.counters["children_left"] = Children(session.IdlePid());
    }
}
BENCHMARK(Cycles)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
