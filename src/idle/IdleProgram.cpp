/*
 * Entry point of the idle watcher. RunIdleProgram sends the first argument to help, version, a
 * status query or watching. Watching takes the saver and the delay from the arguments or from the
 * stored choice, then opens the idle source and takes its own name on the session bus. It then
 * tries to claim org.freedesktop.ScreenSaver and wires the inhibitions, the session lock and the
 * source's failure into a TIdleRunner, which starts the saver's executable with "/s". Exit codes
 * are 0 for success, 1 for errors and 2 for usage errors.
 */
#include "idle/IdleProgram.h"

#include "idle/DesktopTimeouts.h"
#include "idle/Duration.h"
#include "idle/IdleRunner.h"
#include "idle/IdleSetup.h"
#include "idle/IdleSource.h"
#include "idle/ScreenSaverService.h"
#include "idle/SessionLock.h"
#include "install/SaverFiles.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFileInfo>
#include <cstdio>

namespace {

constexpr const char* kUsage =
    "Usage: imagesaver-idle [SAVER --after DURATION] | --status | --help | --version\n"
    "Starts the saver's full-screen show (\"/s\") when the session has been idle for DURATION.\n"
    "It starts none while something inhibits idleness, ends none itself, and is ready again\n"
    "after the show once there was input.\n"
    "\n"
    "  (nothing)          the saver and delay that imagesaver-tool idle wrote in\n"
    "                     ${XDG_CONFIG_HOME:-~/.config}/imagesaver/idle.ini\n"
    "  SAVER              a saver folder (its one NAME.002) or the saver's executable\n"
    "  --after DURATION   90s, 5m, 1h: a whole number and s, m or h\n"
    "  --status           the idle source, the idle time it sees and the inhibitions held\n"
    "  --help             this text\n"
    "  --version          the version\n";

int UsageError(const QString& why) {
    std::fprintf(stderr, "imagesaver-idle: %s\n%s", qPrintable(why), kUsage);
    return 2;
}

int Error(const QString& why) {
    std::fprintf(stderr, "imagesaver-idle: %s\n", qPrintable(why));
    return 1;
}

QString Seconds(qint64 ms) {
    // A negative idle time prints "unknown". Otherwise one decimal is kept, so 1234 ms prints "1.2
    // s".
    return ms < 0 ? QStringLiteral("unknown")
                  : QStringLiteral("%1 s").arg(double(ms) / 1000, 0, 'f', 1);
}

// What --status says of org.freedesktop.ScreenSaver where no imagesaver-idle answers.
QString ScreenSaverOwnerLine(const QDBusConnection& bus) {
    // An empty owner name is taken as nobody owning the service.
    const QString owner = bus.interface()->serviceOwner(QLatin1String(kScreenSaverName));
    return owner.isEmpty()
               ? QStringLiteral("org.freedesktop.ScreenSaver: not owned")
               : QStringLiteral(
                     "org.freedesktop.ScreenSaver: owned by another program (%1), left alone")
                     .arg(owner);
}

int RunStatus() {
    QString why;
    std::unique_ptr<TIdleSource> source = OpenIdleSource(&why);
    // A source that cannot be opened ends the query with exit code 1 and the reason.
    if (!source) return Error(why);
    std::printf("idle source: %s\nidle time: %s\n", qPrintable(source->Name()),
                qPrintable(Seconds(source->IdleMs())));
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::printf("session bus: none (no org.freedesktop.ScreenSaver inhibitions)\n");
        return 0;
    }
    QDBusInterface running{QLatin1String(kIdleServiceName), QLatin1String(kIdleServicePath),
                           QLatin1String(kIdleServiceName), bus};
    // The Status call asks an instance already running on this bus. An invalid reply falls back to
    // what this process sees itself, and the exit code is still 0.
    const QDBusReply<QString> status = running.call(QStringLiteral("Status"));
    if (status.isValid()) {
        std::fputs(qPrintable(status.value()), stdout);
        return 0;
    }
    std::printf("imagesaver-idle: not running on this session bus\n%s\n",
                qPrintable(ScreenSaverOwnerLine(bus)));
    return 0;
}

struct TWatchArguments {
    QString Saver;
    QString After;
};

// SAVER and --after DURATION in either order; an empty Saver with the reason else.
TWatchArguments ReadWatchArguments(const QStringList& args, QString* why) {
    TWatchArguments read;
    // Example: "DIR --after 5m" and "--after 5m DIR" read alike. A second SAVER, or any dash
    // argument other than --after, is refused, and a repeated --after keeps the last value.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == u"--after") {
            if (i + 1 == args.size()) {
                *why = QStringLiteral("--after needs a duration");
                return {};
            }
            read.After = args[++i];
        } else if (read.Saver.isEmpty() && !args[i].startsWith(u'-')) {
            read.Saver = args[i];
        } else {
            *why = QStringLiteral("unexpected argument '%1'").arg(args[i]);
            return {};
        }
    }
    if (read.Saver.isEmpty())
        *why = QStringLiteral("no SAVER given");
    else if (read.After.isEmpty())
        *why = QStringLiteral("no --after DURATION given");
    // Success is judged by `why` staying empty, so callers pass an empty string. An empty value
    // after --after ends as "no --after DURATION given".
    return why->isEmpty() ? read : TWatchArguments{};
}

int RunWatch(const QStringList& args) {
    QString why;
    TWatchArguments read;
    if (args.isEmpty()) {
        // With no arguments, the saver and the delay come from the stored choice, and a failure to
        // read it is an error (1) rather than a usage error.
        const std::optional<TIdleChoice> choice = ReadIdleChoice(&why);
        if (!choice) return Error(why);
        read = {choice->Saver, choice->After};
    } else {
        read = ReadWatchArguments(args, &why);
        // An empty Saver is how ReadWatchArguments reports failure.
        if (read.Saver.isEmpty()) return UsageError(why);
    }
    // The duration is checked before the saver is looked up, so a bad duration gives exit code 2
    // even when the saver is also wrong.
    const std::optional<qint64> delayMs = ParseDuration(read.After);
    if (!delayMs)
        return UsageError(NoDurationWhy(read.After));
    const std::optional<QString> executable = SaverExecutable(read.Saver, &why);
    if (!executable) return Error(why);
    std::unique_ptr<TIdleSource> source = OpenIdleSource(&why);
    if (!source) return Error(why);

    QDBusConnection bus = QDBusConnection::sessionBus();
    TScreenSaverService inhibitions(bus);
    QString screenSaverLine = QStringLiteral("org.freedesktop.ScreenSaver: no session bus");
    if (bus.isConnected()) {
        // The own name is taken first, so a second instance stops here with exit code 1 before it
        // touches org.freedesktop.ScreenSaver. Without a bus, watching goes on with no inhibitions
        // and no status object.
        if (!bus.registerService(QLatin1String(kIdleServiceName)))
            return Error(QStringLiteral("another imagesaver-idle runs on this session bus"));
        // Losing the claim is not fatal. The owner line goes to stderr and is kept for the Status
        // text.
        if (!inhibitions.Claim()) {
            screenSaverLine = ScreenSaverOwnerLine(bus);
            std::fprintf(stderr, "imagesaver-idle: %s\n", qPrintable(screenSaverLine));
        }
    }
    const TSessionLock lock;
    // The runner calls this test to learn whether a show may start. It captures inhibitions and
    // lock by reference, and both live on this stack until exec returns.
    TIdleRunner runner(*source, {*executable, {QStringLiteral("/s")}}, *delayMs,
                       [&] { return inhibitions.Count() > 0 || lock.Locked(); });
    // Released inhibitions and an unlocked session both go to InhibitionsReleased, while locking
    // the session ends a running show.
    QObject::connect(&inhibitions, &TScreenSaverService::Released, &runner,
                     &TIdleRunner::InhibitionsReleased);
    QObject::connect(&lock, &TSessionLock::SessionLocked, &runner, &TIdleRunner::EndShow);
    QObject::connect(&lock, &TSessionLock::SessionUnlocked, &runner,
                     &TIdleRunner::InhibitionsReleased);
    // A failing idle source prints its reason and leaves the event loop with exit code 1.
    QObject::connect(source.get(), &TIdleSource::Failed, [](const QString& failure) {
        Error(failure);
        QCoreApplication::exit(1);
    });
    // The text is built anew on each Status call, so the desktop timeouts, including the gsettings
    // run, are read again every time.
    TIdleStatusService status([&] {
        const QString held = inhibitions.Owned()
                                 ? QStringLiteral("org.freedesktop.ScreenSaver: owned by "
                                                  "imagesaver-idle; inhibitions held: %1")
                                       .arg(inhibitions.Count())
                                 : screenSaverLine;
        QStringList lines{
            QStringLiteral("saver: %1").arg(*executable),
            QStringLiteral("after: %1").arg(read.After),
            QStringLiteral("show: %1").arg(runner.ShowRunning() ? QStringLiteral("running")
                                                               : QStringLiteral("not running")),
            held, lock.StatusLine()};
        lines << EarlierTimeoutWarnings(DesktopTimeouts(), *delayMs);
        return lines.join(u'\n') + u'\n';
    });
    if (bus.isConnected())
        bus.registerObject(QLatin1String(kIdleServicePath), &status,
                           QDBusConnection::ExportScriptableSlots);
    std::printf("imagesaver-idle: %s, show of %s after %s idle\n", qPrintable(source->Name()),
                qPrintable(*executable), qPrintable(read.After));
    // The flush makes the start line appear before the event loop even when stdout is a pipe.
    std::fflush(stdout);
    runner.Start();
    return QCoreApplication::exec();
}

} // namespace

std::optional<QString> SaverExecutable(const QString& saver, QString* why) {
    const QFileInfo info(saver);
    // A file path becomes absolute. A folder is replaced by the executable that FindSaver reports,
    // and either result must then be an executable file.
    QString executable = info.absoluteFilePath();
    if (info.isDir()) {
        TSaverLocation location;
        if (!FindSaver(saver, QString(), true, &location, why)) return std::nullopt;
        executable = location.Executable;
    } else if (!info.exists()) {
        *why = QStringLiteral("%1 is neither a saver folder nor a saver's executable").arg(saver);
        return std::nullopt;
    }
    const QFileInfo program(executable);
    if (!program.isFile() || !program.isExecutable()) {
        *why = QStringLiteral("%1 is no executable file (imagesaver-tool new or "
                              "install-xscreensaver puts the saver's executable there)")
                   .arg(executable);
        return std::nullopt;
    }
    return executable;
}

int RunIdleProgram(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The program name is dropped. With no arguments, value(0) is empty and the dispatch falls
    // through to RunWatch with an empty list.
    const QStringList args = app.arguments().mid(1);
    const QString first = args.value(0);
    // --help and --version are matched only as the first argument, and anything after them is
    // ignored.
    if (first == u"--help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (first == u"--version") {
        std::printf("imagesaver-idle %s\n", IMAGESAVER_VERSION);
        return 0;
    }
    if (first == u"--status")
        return args.size() == 1 ? RunStatus()
                                : UsageError(QStringLiteral("--status takes nothing else"));
    return RunWatch(args);
}
