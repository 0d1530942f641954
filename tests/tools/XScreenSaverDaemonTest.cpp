// The real XScreenSaver daemon, under an Xvfb of the test's own, starts a saver that
// install-xscreensaver put in its programs list, in the window it made, and ends it with
// SIGTERM.
//
// The daemon runs no hacks as root ("running as root: not launching hacks"), so a root test
// run starts it as the user nobody. The saver executable here is a shell script that notes
// its arguments and window: what runs behind it is the show's business.
#include "tools/ToolTestSupport.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kNobody = 65534;

bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        QThread::msleep(50);
    }
    return true;
}

// Stops a child process: politely first, then for good.
void Stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

class XScreenSaverDaemonTest : public ToolTest {
protected:
    void TearDown() override {
        if (!display_.isEmpty()) Command({"-exit"});
        Stop(daemon_);
        Stop(xvfb_);
    }

    // Starts Xvfb on a free display; it says which on the descriptor -displayfd names.
    // -noreset: by default the server resets when its last client leaves, and a daemon that
    // connects during that reset fails to open the display (seen here when the first
    // xscreensaver-command came and went just before the daemon connected).
    bool StartXvfb() {
        xvfb_.start("Xvfb", {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0",
                             "640x480x24"});
        if (!xvfb_.waitForStarted()) return false;
        WaitFor(
            [&] {
                xvfb_.waitForReadyRead(100); // QProcess reads only when asked without a loop
                return xvfb_.canReadLine() || xvfb_.state() != QProcess::Running;
            },
            10000);
        const QString number = QString::fromLatin1(xvfb_.readLine()).trimmed();
        if (number.isEmpty()) return false;
        display_ = ":" + number;
        return true;
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display_);
        env.insert("HOME", home_.path());
        return env;
    }

    int Command(const QStringList& args) {
        QProcess command;
        command.setProcessEnvironment(Environment());
        command.start("xscreensaver-command", args);
        if (!command.waitForFinished(10000)) {
            command.kill();
            command.waitForFinished();
            return -1;
        }
        return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    }

    QString display_;
    QProcess xvfb_;
    QProcess daemon_;
};

TEST_F(XScreenSaverDaemonTest, DaemonStartsTheInstalledSaverInItsWindowAndEndsIt) {
    for (const char* program : {"xscreensaver", "xscreensaver-command", "Xvfb", "setpriv"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << program << " is not installed (the xscreensaver package)";
    const bool root = getuid() == 0;

    // Everything the daemon reads or the saver writes must be open to the daemon's user.
    QTemporaryDir notes;
    ASSERT_TRUE(notes.isValid());
    for (const QString& dir : {home_.path(), savers_.path(), notes.path()})
        ASSERT_EQ(chmod(QFile::encodeName(dir).constData(), 0777), 0);
    const QString folder = MakeSaver("Saver Folder", {"Demo"}); // a blank to quote
    const QString started = notes.filePath("started"), ended = notes.filePath("ended");
    WriteBytes(folder + "/Demo",
               QString("#!/bin/sh\n"
                       "trap 'kill $!; echo ended > \"%2\"; exit 0' TERM\n"
                       "printf '%s\\n' \"$*\" \"$XSCREENSAVER_WINDOW\" > \"%1.tmp\"\n"
                       "mv \"%1.tmp\" \"%1\"\n"
                       "sleep 60 & wait\n")
                   .arg(started, ended)
                   .toUtf8());
    ASSERT_TRUE(QFile::setPermissions(folder + "/Demo", QFile::ReadOwner | QFile::WriteOwner |
                                                            QFile::ExeOwner | QFile::ReadOther |
                                                            QFile::ExeOther));
    // No fading or splash to wait for; only the first hack of the list, never cycled.
    WriteSettings("fade:\t\tFalse\nunfade:\t\tFalse\nsplash:\t\tFalse\nlock:\t\tFalse\n"
                  "mode:\t\tone\nselected:\t0\n");
    const TToolRun install = RunInstall({folder});
    ASSERT_EQ(install.Status, 0) << qPrintable(install.Err);
    ASSERT_EQ(ProgramsEntries(ReadSettings()).size(), 1);
    if (root) {
        for (const QString& path : {home_.path(), SettingsPath()})
            ASSERT_EQ(chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    }

    ASSERT_TRUE(StartXvfb()) << "Xvfb did not start";
    daemon_.setProcessEnvironment(Environment());
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList daemonArgs{"-no-splash", "-verbose", "-log", notes.filePath("daemon.log")};
    if (root)
        daemon_.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                             "xscreensaver"} +
                                     daemonArgs);
    else
        daemon_.start("xscreensaver", daemonArgs);
    ASSERT_TRUE(daemon_.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return Command({"-version"}) == 0; }, 15000))
        << "the daemon on " << display_.toStdString() << " did not answer (state "
        << daemon_.state() << ", exit " << daemon_.exitStatus() << " " << daemon_.exitCode()
        << "):\n"
        << daemon_.readAll().toStdString() << ReadBytes(notes.filePath("daemon.log")).toStdString();

    ASSERT_EQ(Command({"-select", "1"}), 0);
    const bool ran = WaitFor([&] { return QFileInfo::exists(started); }, 15000);
    ASSERT_TRUE(ran) << "the saver did not start; daemon log:\n"
                     << ReadBytes(notes.filePath("daemon.log")).toStdString();
    const QList<QByteArray> noted = ReadBytes(started).split('\n');
    ASSERT_GE(noted.size(), 2);
    // XScreenSaver 6 spells the programs line's "-root" as "--root" when it runs the hack;
    // older daemons pass it as written.
    EXPECT_TRUE(noted[0] == "--root" || noted[0] == "-root") << noted[0].toStdString();
    if (::testing::Test::HasFailure())
        std::fprintf(stderr, "%s", ReadBytes(notes.filePath("daemon.log")).constData());
    EXPECT_TRUE(noted[1].startsWith("0x")) << noted[1].toStdString();
    EXPECT_NE(noted[1].mid(2).toUInt(nullptr, 16), 0u);

    ASSERT_EQ(Command({"-deactivate"}), 0);
    EXPECT_TRUE(WaitFor([&] { return QFileInfo::exists(ended); }, 10000))
        << "the saver was not ended with SIGTERM";
}
