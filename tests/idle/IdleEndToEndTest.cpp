// The real imagesaver-idle on an X server and a session bus of the test's own: when it starts
// a show (the X server's IDLETIME), what holds the show back (org.freedesktop.ScreenSaver
// inhibitions, a player's XResetScreenSaver heartbeat), what --status says, and the real
// saver's show ending on input and coming again.
#include "BusStandIn.h"
#include "IdleRun.h"
#include "Recorder.h"
#include "SessionBus.h"
#include "support/TestSaver.h"
#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QSize kScreen(320, 240);
constexpr int kDelayS = 2;
constexpr int kDelayMs = kDelayS * 1000;
// How long a show may take to come once it is due (a loaded machine starts processes slowly).
constexpr int kDueMs = kDelayMs + 6000;

class IdleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Server.Started()) << Server.Error().toStdString();
        ASSERT_FALSE(Bus.Address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(QFile::exists(Recorder()));
        Input();
    }
    void TearDown() override {
        if (Idle.state() != QProcess::NotRunning) {
            Idle.kill();
            Idle.waitForFinished(5000);
        }
    }

    QString Recorder() const { return Saver.Path(); }
    int Starts() const { return Saver.Starts(); }
    bool StartsReach(int count, int timeoutMs) const { return Saver.StartsReach(count, timeoutMs); }
    bool StartsStay(int count, int ms) const { return Saver.StartsStay(count, ms); }
    void Input() const { Server.XdoTool({"mousemove_relative", "--", "1", "1"}); }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = Server.Environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", Bus.Address());
        env.remove("WAYLAND_DISPLAY");
        env.remove("XDG_SESSION_TYPE");
        env.insert("XDG_CONFIG_HOME", Dir.filePath("config")); // where idle.ini is looked for
        return env;
    }
    void StartIdle(const QString& saver, const QProcessEnvironment& env) {
        Idle.setProcessEnvironment(env);
        // No saver: the one idle.ini names.
        Idle.start(BuildDir() + "/imagesaver-idle",
                   saver.isEmpty() ? QStringList{}
                                   : QStringList{saver, "--after", QString::number(kDelayS) + "s"});
        ASSERT_TRUE(Idle.waitForStarted(5000));
        ASSERT_TRUE(Idle.waitForReadyRead(10000)) << "imagesaver-idle said nothing at start: "
                                                  << Idle.readAllStandardError().toStdString();
    }
    void StartIdle() { StartIdle(Recorder(), Environment()); }

    // A connection of the test's own to the test's bus (a client that may hold inhibitions).
    QDBusConnection Client(const QString& name) const {
        return QDBusConnection::connectToBus(Bus.Address(), name);
    }

    TXvfb Server{kScreen}; // each test's own, so that no test's idle time reaches the next
    TSessionBus Bus;
    QTemporaryDir Dir;
    TRecorder Saver{Dir.path()}; // a saver that only notes each start
    QProcess Idle;
};

uint Inhibit(QDBusConnection& client) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver",
                                                       "/org/freedesktop/ScreenSaver",
                                                       "org.freedesktop.ScreenSaver", "Inhibit");
    call << QString("test player") << QString("playing a video");
    const QDBusReply<uint> cookie = client.call(call);
    EXPECT_TRUE(cookie.isValid()) << cookie.error().message().toStdString();
    return cookie.isValid() ? cookie.value() : 0;
}

TEST_F(IdleEndToEnd, ShowStartsAfterTheDelayAndNotBefore) {
    StartIdle();
    Input(); // the idle period begins now, whatever the program's start took
    EXPECT_TRUE(StartsStay(0, kDelayMs * 3 / 4)) << "a show started before the delay";
    EXPECT_TRUE(StartsReach(1, kDueMs));
}

TEST_F(IdleEndToEnd, NoSecondShowWhileTheFirstRunsNextAfterItEnded) {
    QProcessEnvironment env = Environment();
    env.insert("RECORDER_STAYS", QString::number(3 * kDelayS));
    StartIdle(Recorder(), env);
    ASSERT_TRUE(StartsReach(1, kDueMs));
    Input(); // a new idle period begins while the show still runs
    EXPECT_TRUE(StartsStay(1, kDelayMs + 1500)) << "a second show beside the first";
    // The recorder ends after 3 delays; the idle period that follows input brings the next.
    QThread::msleep(3 * kDelayMs);
    Input();
    EXPECT_TRUE(StartsReach(2, kDueMs));
}

TEST_F(IdleEndToEnd, InhibitionHoldsTheShowBackUntilUnInhibitOrTheCallerLeaves) {
    for (const bool leave : {false, true}) {
        SCOPED_TRACE(leave ? "the caller leaves the bus" : "UnInhibit");
        const QString name = leave ? "leaving" : "uninhibiting";
        {
            QDBusConnection client = Client(name);
            ASSERT_TRUE(client.isConnected());
            if (Idle.state() == QProcess::NotRunning) StartIdle();
            ASSERT_TRUE(WaitUntil(
                [&] {
                    return client.interface()
                        ->isServiceRegistered("org.freedesktop.ScreenSaver")
                        .value();
                },
                5000));
            Input();
            const int before = Starts();
            const uint cookie = Inhibit(client);
            ASSERT_NE(cookie, 0u);
            EXPECT_TRUE(StartsStay(before, 2 * kDelayMs + 1000)) << "a show while inhibited";
            if (!leave) {
                client.call(QDBusMessage::createMethodCall(
                                "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                "org.freedesktop.ScreenSaver", "UnInhibit")
                            << cookie);
            }
        }
        if (leave) QDBusConnection::disconnectFromBus(name);
        EXPECT_TRUE(StartsReach(Starts() + 1, kDueMs)) << "no show after the inhibition went";
        QThread::msleep(1500); // the recorder ends
    }
}

TEST_F(IdleEndToEnd, HeartbeatOfAPlayerHoldsTheShowBack) {
    StartIdle();
    QProcess heartbeat;
    heartbeat.setProcessEnvironment(Environment());
    heartbeat.start("sh", {"-c", "while :; do xset s reset; sleep 0.3; done"});
    ASSERT_TRUE(heartbeat.waitForStarted(5000));
    EXPECT_TRUE(StartsStay(0, 2 * kDelayMs + 1000)) << "a show during the heartbeat";
    heartbeat.kill();
    heartbeat.waitForFinished(5000);
    EXPECT_TRUE(StartsReach(1, kDueMs));
}

// Each inhibition counts on its own: one UnInhibit leaves the other held, an unknown cookie
// changes nothing.
TEST_F(IdleEndToEnd, StatusSaysSourceIdleTimeAndInhibitions) {
    StartIdle();
    QDBusConnection client = Client("status");
    ASSERT_TRUE(WaitUntil(
        [&] {
            return client.interface()->isServiceRegistered("org.freedesktop.ScreenSaver").value();
        },
        5000));
    const uint first = Inhibit(client);
    const uint second = Inhibit(client);
    EXPECT_NE(first, second);
    const auto status = [&] { return RunIdleProgram({"--status"}, Environment()); };
    const auto held = [](int count) {
        return QString(
                   "org.freedesktop.ScreenSaver: owned by imagesaver-idle; inhibitions held: %1\n")
            .arg(count);
    };
    TRun run = status();
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains("idle source: X11 XSync IDLETIME")) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QRegularExpression("idle time: [0-9]+\\.[0-9] s")))
        << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(held(2))) << run.Out.toStdString();
    for (const uint cookie : {first, first + second + 100}) {
        client.call(QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/ScreenSaver",
                                                   "org.freedesktop.ScreenSaver", "UnInhibit")
                    << cookie);
    }
    run = status();
    EXPECT_TRUE(run.Out.contains(held(1))) << run.Out.toStdString();
    client = QDBusConnection(QString()); // the last reference goes with the disconnection
    QDBusConnection::disconnectFromBus("status");
    EXPECT_TRUE(WaitUntil([&] { return status().Out.contains(held(0)); }, 5000));
}

TEST_F(IdleEndToEnd, NameOwnedByAnotherProgramIsLeftAlone) {
    QDBusConnection desktop = Client("desktop");
    ASSERT_TRUE(desktop.registerService("org.freedesktop.ScreenSaver"));
    StartIdle();
    const TRun status = RunIdleProgram({"--status"}, Environment());
    EXPECT_TRUE(status.Out.contains("org.freedesktop.ScreenSaver: owned by another program (" +
                                    desktop.baseService() + "), left alone"))
        << status.Out.toStdString();
    EXPECT_EQ(desktop.interface()->serviceOwner("org.freedesktop.ScreenSaver").value(),
              desktop.baseService());
    QDBusConnection::disconnectFromBus("desktop");
}

// No X display, or an X server that is XWayland under a Wayland session (its idle time misses
// the input of Wayland windows), and no other source yet.
TEST_F(IdleEndToEnd, WithoutAnIdleSourceOneLineAndStatusOne) {
    struct TRow {
        const char* Variable;
        const char* Value; // nullptr: removed
        const char* Says;
    };
    const TRow rows[] = {
        {"DISPLAY", nullptr, "DISPLAY is not set"},
        {"WAYLAND_DISPLAY", "wayland-0", "a Wayland session"},
        {"XDG_SESSION_TYPE", "wayland", "a Wayland session"},
    };
    for (const TRow& row : rows) {
        QProcessEnvironment env = Environment();
        if (row.Value)
            env.insert(row.Variable, row.Value);
        else
            env.remove(row.Variable);
        for (const QStringList& args :
             {QStringList{Recorder(), "--after", "5m"}, QStringList{"--status"}}) {
            const TRun run = RunIdleProgram(args, env);
            SCOPED_TRACE(row.Variable + (": " + args.join(' ').toStdString()));
            EXPECT_EQ(run.Status, 1);
            EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
            EXPECT_TRUE(run.Err.contains("no idle source")) << run.Err.toStdString();
            EXPECT_TRUE(run.Err.contains(row.Says)) << run.Err.toStdString();
        }
    }
}

TEST_F(IdleEndToEnd, HelpVersionAndBadArguments) {
    struct TRow {
        QStringList Args;
        int Status;
        const char* Says;
    };
    // A saver folder with its settings file but no executable beside it.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("bare"));
    WriteBytes(Dir.filePath("bare/Bare.002"), "[Set]\n");
    const TRow rows[] = {
        {{"--help"}, 0, "Usage: imagesaver-idle"},
        {{"--version"}, 0, "imagesaver-idle " IMAGESAVER_VERSION_TEXT},
        {{}, 1, "no choice in"},
        {{Recorder(), "--after", "5"}, 2, "'5' is no duration"},
        {{Recorder()}, 2, "no --after DURATION"},
        {{"--after", "5m"}, 2, "no SAVER"},
        {{Dir.filePath("missing"), "--after", "5m"}, 1, "neither a saver folder"},
        {{Dir.path(), "--after", "5m"}, 1, "holds no saver settings file"},
        {{Dir.filePath("bare"), "--after", "5m"}, 1, "Bare is no executable file"},
    };
    for (const TRow& row : rows) {
        const TRun run = RunIdleProgram(row.Args, Environment());
        EXPECT_EQ(run.Status, row.Status) << row.Args.join(' ').toStdString();
        EXPECT_TRUE((run.Out + run.Err).contains(row.Says))
            << row.Args.join(' ').toStdString() << ": " << (run.Out + run.Err).toStdString();
    }
}

// The session locks: logind's Lock, or the desktop's own screen saver going active (GNOME
// Shell's org.gnome.ScreenSaver, KDE's org.freedesktop.ScreenSaver: ActiveChanged). The show
// ends and none starts until the unlock; then the next comes a full delay later.
struct TLocker {
    const char* Name;
    bool SystemBus;      // logind, on the system bus
    const char* Service; // the stand-in's name
    const char* Path;    // where its signals come from
    const char* Interface;
};

void PrintTo(const TLocker& locker, std::ostream* os) {
    *os << locker.Name;
}

const TLocker kLockers[] = {
    {"logind", true, "org.freedesktop.login1", TLogin1StandIn::kSession,
     "org.freedesktop.login1.Session"},
    {"gnome", false, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver"},
    {"kde", false, "org.freedesktop.ScreenSaver", "/ScreenSaver", "org.freedesktop.ScreenSaver"},
};

class IdleLock : public IdleEndToEnd, public ::testing::WithParamInterface<TLocker> {};

TEST_P(IdleLock, SessionLockEndsTheShowAndHoldsTheNextBackUntilUnlock) {
    const TLocker& row = GetParam();
    TSessionBus system;
    ASSERT_FALSE(system.Address().isEmpty()) << "dbus-daemon did not start";
    TLogin1StandIn login1(system.Address());
    ASSERT_TRUE(login1.Owned());
    std::unique_ptr<TBusStandIn> desktop;
    if (!row.SystemBus) {
        desktop = std::make_unique<TBusStandIn>(Bus.Address(), row.Service, row.Path,
                                                std::map<QString, TBusStandIn::TMethod>{});
        ASSERT_TRUE(desktop->Owned());
    }
    const auto send = [&](bool lock) {
        if (row.SystemBus)
            login1.Send(lock ? "Lock" : "Unlock");
        else
            desktop->Emit(row.Path, row.Interface, "ActiveChanged", {lock});
    };
    QProcessEnvironment env = Environment();
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", system.Address());
    env.insert("RECORDER_STAYS", "60");
    StartIdle(Recorder(), env);
    Input();
    ASSERT_TRUE(StartsReach(1, kDueMs)) << Idle.readAllStandardError().toStdString();
    const auto status = [&] { return RunIdleProgram({"--status"}, env).Out; };
    EXPECT_TRUE(status().contains("show: running\n")) << status().toStdString();
    EXPECT_TRUE(status().contains(
        "session lock: logind's Lock or the desktop's screen saver ends the show\n"))
        << status().toStdString();
    send(true);
    EXPECT_TRUE(WaitUntil([&] { return status().contains("show: not running\n"); }, 5000, 100))
        << "the show did not end on the lock";
    Input();
    EXPECT_TRUE(StartsStay(1, 2 * kDelayMs + 1000)) << "a show while locked";
    send(false);
    EXPECT_TRUE(StartsStay(1, kDelayMs * 3 / 4)) << "a show before the delay after the unlock";
    EXPECT_TRUE(StartsReach(2, kDueMs)) << "no show after the unlock";
    send(true); // ends that show too
    EXPECT_TRUE(WaitUntil([&] { return status().contains("show: not running\n"); }, 5000, 100));
}

INSTANTIATE_TEST_SUITE_P(Lockers, IdleLock, ::testing::ValuesIn(kLockers),
                         [](const auto& info) { return std::string(info.param.Name); });

// --status warns of a desktop whose own blanking or locking comes no later than the saver's
// delay, and says what to change; it changes nothing itself.
TEST_F(IdleEndToEnd, StatusWarnsOfADesktopThatBlanksOrLocksFirst) {
    struct TRow {
        const char* Name;
        const char* XSet;          // the X server's screen saver timeout: "60" or "off"
        const char* Desktop;       // XDG_CURRENT_DESKTOP
        QByteArray KdeLocker;      // kscreenlockerrc, when not empty
        const char* GnomeDelay;    // idle-delay set with gsettings; nullptr: its default, 300
        const char* Warns;         // nullptr: no warning
        QByteArray XScreenSaver = {}; // ~/.xscreensaver, when not empty
        bool XScreenSaverRuns = false; // its daemon runs on the display
    };
    const TRow rows[] = {
        {"X server at 60 s", "60", "", {}, nullptr, "the X server's screen saver (xset q) comes "
                                                    "after 60 s idle, before the saver's delay "
                                                    "of 300 s: xset s off"},
        {"X server off", "off", "", {}, nullptr, nullptr},
        {"KDE locks at 2 min", "off", "KDE", "[Daemon]\nTimeout=2\n", nullptr,
         "KDE's screen locking"},
        {"KDE locks not at all", "off", "KDE", "[Daemon]\nAutolock=false\nTimeout=2\n", nullptr,
         nullptr},
        {"GNOME blanks at its default 300 s", "off", "GNOME", {}, nullptr,
         "GNOME's screen blanking (org.gnome.desktop.session idle-delay) comes after 300 s"},
        {"GNOME blanks never", "off", "GNOME", {}, "0", nullptr},
        {"XScreenSaver blanks at 1 min", "off", "", {}, nullptr,
         "XScreenSaver's blanking (~/.xscreensaver timeout) comes after 60 s idle",
         "timeout:\t0:01:00\nsplash:\tFalse\n", true},
        {"XScreenSaver blanks at 10 min", "off", "", {}, nullptr, nullptr,
         "timeout:\t0:10:00\nsplash:\tFalse\n", true},
        {"XScreenSaver's daemon does not run", "off", "", {}, nullptr, nullptr,
         "timeout:\t0:01:00\nsplash:\tFalse\n", false},
    };
    // The daemon refuses root: as root it runs as nobody, who must reach its settings file.
    const bool root = getuid() == 0;
    ASSERT_EQ(chmod(QFile::encodeName(Dir.path()).constData(), 0755), 0);
    int n = 0;
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        ASSERT_TRUE(Server.RunClient("xset", {"s", row.XSet}));
        QProcessEnvironment env = Environment();
        const QString config = Dir.filePath(QString("desktop-%1").arg(++n));
        QDir().mkpath(config);
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("XDG_CURRENT_DESKTOP", row.Desktop);
        env.insert("GSETTINGS_BACKEND", "keyfile"); // GNOME's settings in XDG_CONFIG_HOME
        if (!row.KdeLocker.isEmpty()) WriteBytes(config + "/kscreenlockerrc", row.KdeLocker);
        env.insert("HOME", config);
        if (!row.XScreenSaver.isEmpty()) WriteBytes(config + "/.xscreensaver", row.XScreenSaver);
        QProcess daemon;
        if (row.XScreenSaverRuns) {
            ASSERT_EQ(chmod(QFile::encodeName(config).constData(), 0777), 0);
            daemon.setProcessEnvironment(env);
            daemon.setProcessChannelMode(QProcess::MergedChannels);
            const QStringList args{"-no-splash"};
            if (root)
                daemon.start("setpriv", QStringList{"--reuid=65534", "--regid=65534",
                                                    "--clear-groups", "xscreensaver"} + args);
            else
                daemon.start("xscreensaver", args);
            ASSERT_TRUE(daemon.waitForStarted());
            ASSERT_TRUE(WaitUntil(
                [&] {
                    QProcess command;
                    command.setProcessEnvironment(env);
                    command.start("xscreensaver-command", {"-time"});
                    return command.waitForFinished(5000) && command.exitCode() == 0;
                },
                15000, 200))
                << "XScreenSaver's daemon did not answer: " << daemon.readAll().toStdString();
        }
        if (row.GnomeDelay) {
            QProcess gsettings;
            gsettings.setProcessEnvironment(env);
            gsettings.start("gsettings",
                            {"set", "org.gnome.desktop.session", "idle-delay", row.GnomeDelay});
            ASSERT_TRUE(gsettings.waitForFinished(10000) && gsettings.exitCode() == 0);
        }
        Idle.setProcessEnvironment(env);
        Idle.start(BuildDir() + "/imagesaver-idle", {Recorder(), "--after", "5m"});
        ASSERT_TRUE(Idle.waitForReadyRead(10000));
        const QString out = RunIdleProgram({"--status"}, env).Out;
        if (row.Warns)
            EXPECT_TRUE(out.contains(QString("\nwarning: ") + row.Warns)) << out.toStdString();
        else
            EXPECT_FALSE(out.contains("warning:")) << out.toStdString();
        Idle.kill();
        Idle.waitForFinished(5000);
        daemon.kill();
        daemon.waitForFinished(5000);
    }
}

// Without arguments it watches for what `imagesaver-tool idle` chose, as its autostart entry
// and its systemd user unit start it.
TEST_F(IdleEndToEnd, WithoutArgumentsTheToolsChoiceIsWatched) {
    QProcessEnvironment tool;
    tool.insert("XDG_CONFIG_HOME", Environment().value("XDG_CONFIG_HOME"));
    const TToolRun on =
        RunImagesaverTool("idle", {Recorder(), "--after", QString::number(kDelayS) + "s"}, tool);
    ASSERT_EQ(on.Status, 0) << on.Err.toStdString();
    StartIdle(QString(), Environment());
    Input();
    EXPECT_TRUE(StartsStay(0, kDelayMs * 3 / 4)) << "a show started before the delay";
    EXPECT_TRUE(StartsReach(1, kDueMs));
}

TEST_F(IdleEndToEnd, SecondInstanceOnTheSameSessionRefused) {
    StartIdle();
    const TRun second = RunIdleProgram({Recorder(), "--after", "5m"}, Environment());
    EXPECT_EQ(second.Status, 1);
    EXPECT_TRUE(second.Err.contains("another imagesaver-idle runs on this session bus"))
        << second.Err.toStdString();
    EXPECT_EQ(Idle.state(), QProcess::Running);
}

// An X server that goes ends the program with a line, instead of leaving it waiting forever.
TEST_F(IdleEndToEnd, XServerGoneEndsTheProgram) {
    auto own = std::make_unique<TXvfb>(kScreen);
    ASSERT_TRUE(own->Started()) << own->Error().toStdString();
    QProcessEnvironment env = Environment();
    env.insert("DISPLAY", own->Display());
    StartIdle(Recorder(), env);
    own.reset();
    ASSERT_TRUE(Idle.waitForFinished(10000));
    EXPECT_EQ(Idle.exitCode(), 1);
    EXPECT_TRUE(Idle.readAllStandardError().contains("connection to the X server was lost"));
}

// The real saver's show: full screen in its picture's colour after the delay, ended by a key
// as its settings say, and again after the next idle period.
TEST_F(IdleEndToEnd, RealShowStartsEndsOnInputAndComesAgain) {
    TTestSaver saver;
    ASSERT_TRUE(saver.Valid());
    const QString picture = saver.AddPicture("a.bmp", kScreen, QColor(255, 0, 0));
    saver.WriteSettings("[Set]\nImageInterval=100\nKeyboardPress=1\n[Pictures]\n" + picture +
                        "=1\n");
    StartIdle(saver.Folder(), saver.Environment(Environment()));
    Input();
    const QRect all(QPoint(0, 0), kScreen);
    const auto red = [&] { return ColourShare(Server.Screenshot(), all, QColor(255, 0, 0)) > 0.9; };
    EXPECT_FALSE(WaitUntil(red, kDelayMs / 2, 100)) << "the show came before the delay";
    ASSERT_TRUE(WaitUntil(red, kDueMs, 100)) << "no show after the delay";
    Server.XdoTool({"key", "a"});
    EXPECT_TRUE(WaitUntil([&] { return !red(); }, 5000, 100)) << "the key did not end the show";
    EXPECT_TRUE(WaitUntil(red, kDueMs, 100)) << "no show at the next idle period";
    Server.XdoTool({"key", "a"});
    EXPECT_TRUE(WaitUntil([&] { return !red(); }, 5000, 100));
}

} // namespace
