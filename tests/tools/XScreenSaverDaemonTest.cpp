// The real XScreenSaver daemon, under an Xvfb of the test's own, starts the real saver that
// install-xscreensaver placed in a saver folder and put in its programs list: the show runs in
// the daemon's window, and the daemon ends it.
//
// The daemon runs no hacks as root ("running as root: not launching hacks"), so a root test
// run starts it as the user nobody.
#include "tools/ToolTestSupport.h"

#include "support/Xvfb.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QStandardPaths>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

constexpr uid_t kNobody = 65534;
const QColor kRed(255, 0, 0), kGreen(0, 255, 0);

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

// A running process of an executable file, as /proc shows it.
struct TProcessInfo {
    qint64 Pid = 0;                // 0: none
    QStringList Arguments;         // without the program name
    QByteArray XScreenSaverWindow; // its XSCREENSAVER_WINDOW
};

QList<QByteArray> NulSeparated(const QString& path) {
    QList<QByteArray> parts = ReadBytes(path).split('\0');
    if (!parts.isEmpty() && parts.last().isEmpty()) parts.removeLast();
    return parts;
}

// The first live process whose executable is Executable (/proc/PID/exe names the path it was
// started by, so a hard link is told from the file it links to).
TProcessInfo ProcessOf(const QString& executable) {
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        const QString proc = "/proc/" + entry;
        if (QFileInfo(proc + "/exe").symLinkTarget() != wanted) continue;
        const QByteArray stat = ReadBytes(proc + "/stat");
        if (stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z") continue; // ended, not yet reaped
        TProcessInfo info{pid, {}, {}};
        const QList<QByteArray> args = NulSeparated(proc + "/cmdline");
        for (qsizetype i = 1; i < args.size(); ++i)
            info.Arguments << QString::fromLocal8Bit(args[i]);
        for (const QByteArray& variable : NulSeparated(proc + "/environ"))
            if (variable.startsWith("XSCREENSAVER_WINDOW="))
                info.XScreenSaverWindow = variable.mid(variable.indexOf('=') + 1);
        return info;
    }
    return {};
}

// The process ids (_NET_WM_PID) of the child windows of Window on Display: a hack draws in a
// window of its own only as a child of the daemon's.
QList<qint64> ChildWindowPids(const QString& display, uint32_t window) {
    QList<qint64> pids;
    xcb_connection_t* c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return pids;
    }
    const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr);
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (atom && tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
            xcb_get_property_reply_t* pid = xcb_get_property_reply(
                c, xcb_get_property(c, 0, children[i], atom->atom, XCB_ATOM_CARDINAL, 0, 1),
                nullptr);
            if (pid && xcb_get_property_value_length(pid) == 4)
                pids << *static_cast<const uint32_t*>(xcb_get_property_value(pid));
            std::free(pid);
        }
    }
    std::free(tree);
    std::free(atom);
    xcb_disconnect(c);
    return pids;
}

} // namespace

class XScreenSaverDaemonTest : public ToolTest {
protected:
    void TearDown() override {
        if (xvfb_) Command({"-exit"});
        Stop(daemon_);
        xvfb_.reset();
    }

    // The X server's environment (Qt on xcb, whatever platform the test itself runs on).
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = xvfb_->Environment();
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

    // The server holds the fixture's own connection open while it lives, so it never resets
    // when the last other client leaves (a daemon connecting during a reset would fail).
    std::unique_ptr<TXvfb> xvfb_;
    QProcess daemon_;
};

TEST_F(XScreenSaverDaemonTest, DaemonRunsTheInstalledSaverInItsWindowAndEndsIt) {
    for (const char* program : {"xscreensaver", "xscreensaver-command", "Xvfb", "setpriv"})
        if (QStandardPaths::findExecutable(program).isEmpty())
            GTEST_SKIP() << program << " is not installed (the xscreensaver package)";
    const bool root = getuid() == 0;

    // Everything the daemon reads and the saver reads must be open to the daemon's user.
    QTemporaryDir notes;
    ASSERT_TRUE(notes.isValid());
    for (const QString& dir : {home_.path(), savers_.path(), notes.path()})
        ASSERT_EQ(chmod(QFile::encodeName(dir).constData(), 0777), 0);
    const QString folder = MakeSaver("Saver Folder", {"Demo"}); // a blank to quote
    // One red picture on green: the green fills whatever window the show runs in.
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(kRed);
    ASSERT_TRUE(picture.save(folder + "/red.bmp"));
    WriteBytes(folder + "/Demo.002", "[Set]\nImageInterval=100\nEffectSpeed=1\n"
                                     "BackgroundColor=65280\n[Pictures]\nred.bmp=1\n");
    // No fading or splash to wait for; only the first hack of the list, never cycled.
    WriteSettings("fade:\t\tFalse\nunfade:\t\tFalse\nsplash:\t\tFalse\nlock:\t\tFalse\n"
                  "mode:\t\tone\nselected:\t0\n");
    const TToolRun install = RunInstall({folder});
    ASSERT_EQ(install.Status, 0) << qPrintable(install.Err);
    const QString saver = folder + "/Demo";
    ASSERT_TRUE(QFileInfo(saver).isExecutable()) << "the tool placed the real saver";
    ASSERT_EQ(ProgramsEntries(ReadSettings()).size(), 1);
    // The saver links to the built program; a tree cloned into a private folder (mktemp -d
    // makes it 0700) keeps that program from the daemon's user, who then cannot run it.
    const QString program = QFileInfo(saver).canonicalFilePath();
    if (root && QProcess::execute("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                                              "test", "-x", program}) != 0)
        GTEST_SKIP() << "the daemon's user (nobody) cannot reach " << program.toStdString();
    if (root) {
        for (const QString& path : {home_.path(), SettingsPath()})
            ASSERT_EQ(chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    }

    // Not Qt's default window size (640 x 480), which a window left unsized would keep.
    xvfb_ = std::make_unique<TXvfb>(QSize(800, 600));
    ASSERT_TRUE(xvfb_->Started()) << xvfb_->Error().toStdString();
    daemon_.setProcessEnvironment(Environment());
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    const QString log = notes.filePath("daemon.log");
    const QStringList daemonArgs{"-no-splash", "-verbose", "-log", log};
    if (root)
        daemon_.start("setpriv", QStringList{"--reuid=65534", "--regid=65534", "--clear-groups",
                                             "xscreensaver"} +
                                     daemonArgs);
    else
        daemon_.start("xscreensaver", daemonArgs);
    ASSERT_TRUE(daemon_.waitForStarted());
    ASSERT_TRUE(WaitFor([&] { return Command({"-version"}) == 0; }, 15000))
        << "the daemon on " << xvfb_->Display().toStdString() << " did not answer (state "
        << daemon_.state() << ", exit " << daemon_.exitStatus() << " " << daemon_.exitCode()
        << "):\n"
        << daemon_.readAll().toStdString() << ReadBytes(log).toStdString();

    ASSERT_EQ(Command({"-select", "1"}), 0);
    TProcessInfo show;
    ASSERT_TRUE(WaitFor([&] { return (show = ProcessOf(saver)).Pid != 0; }, 15000))
        << "the saver did not start; daemon log:\n"
        << ReadBytes(log).toStdString();
    // XScreenSaver 6 spells the programs line's "-root" as "--root" when it runs the hack;
    // older daemons pass it as written.
    ASSERT_FALSE(show.Arguments.isEmpty());
    EXPECT_TRUE(show.Arguments[0] == "--root" || show.Arguments[0] == "-root")
        << show.Arguments.join(' ').toStdString();
    EXPECT_TRUE(show.XScreenSaverWindow.startsWith("0x")) << show.XScreenSaverWindow.data();
    EXPECT_NE(show.XScreenSaverWindow.mid(2).toUInt(nullptr, 16), 0u);

    // The daemon's window covers the screen; the show fills it, the picture in its middle.
    const QRect centre(340, 255, 120, 90);
    const bool drawn = WaitFor(
        [&] {
            const QImage shot = xvfb_->Screenshot();
            return ColourShare(shot, centre, kRed, 0) == 1.0 &&
                   QColor(shot.pixel(0, 0)) == kGreen && QColor(shot.pixel(799, 599)) == kGreen;
        },
        15000);
    EXPECT_TRUE(drawn) << "the show is not in the daemon's window; daemon log:\n"
                       << ReadBytes(log).toStdString();
    EXPECT_EQ(ChildWindowPids(xvfb_->Display(), show.XScreenSaverWindow.mid(2).toUInt(nullptr, 16)),
              QList<qint64>{show.Pid})
        << "the show draws in a child of the daemon's window, not in a window of its own";
    EXPECT_EQ(ProcessOf(saver).Pid, show.Pid) << "still the same process";

    ASSERT_EQ(Command({"-deactivate"}), 0);
    EXPECT_TRUE(WaitFor([&] { return ProcessOf(saver).Pid == 0; }, 5000))
        << "the saver did not end when the daemon deactivated";
    if (::testing::Test::HasFailure()) std::fprintf(stderr, "%s", ReadBytes(log).constData());
}
