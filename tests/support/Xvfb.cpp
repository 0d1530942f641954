/*
 * Runs private X servers as child processes, either Xvfb with one screen or Xorg with the dummy
 * driver and two RandR monitors, and talks to each through one xcb connection of the test's own.
 * Launch forks and execs the server with a pipe's write end as -displayfd, reads the display
 * number the server writes there, connects, and reads the root size. The derived constructors call
 * Launch, and TDummyXorg then drives xrandr through RunClient; ReadRootSize must run again after
 * every RandR change, because Screenshot clips to the cached size. The destructor closes the
 * connection and ends and reaps the child.
 */
#include "support/Xvfb.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {

// Reads the display number Xvfb writes on Fd, up to its newline; -1 on timeout or error.
int ReadDisplayNumber(int fd, int timeoutMs) {
    // Reads one byte at a time so nothing after the newline is taken from the pipe; each poll
    // waits only for the time that is left, and a poll that times out or is interrupted just goes
    // round the loop again until the clock runs out.
    QByteArray text;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        const int left = int(timeoutMs - clock.elapsed());
        if (poll(&p, 1, left > 0 ? left : 0) <= 0) continue;
        char c;
        const ssize_t n = read(fd, &c, 1);
        // Zero means every write end is closed: the server exited, or exec failed, before it wrote
        // a number.
        if (n <= 0) return -1;
        if (c == '\n') break;
        text.append(c);
    }
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : -1;
}

// Polls waitpid without blocking every 10 ms; the do-while checks at least once even for a zero
// timeout, and reaping keeps the ended server from staying a zombie.
bool Reap(pid_t pid, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    do {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        QThread::msleep(10);
    } while (clock.elapsed() < timeoutMs);
    return false;
}

} // namespace

// The child is only signalled when a fork succeeded (FPid stays -1 otherwise): SIGTERM first, then
// SIGKILL if it has not gone within 5 seconds, each followed by a wait of up to 5 seconds.
TXServer::~TXServer() {
    if (FConnection) xcb_disconnect(FConnection);
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        if (!Reap(FPid, 5000)) {
            kill(FPid, SIGKILL);
            Reap(FPid, 5000);
        }
    }
}

void TXServer::Launch(const QList<QByteArray>& argv, const QString& hint) {
    int fds[2];
    if (pipe(fds) != 0) {
        FError = QStringLiteral("pipe failed");
        return;
    }
    // Only the read end is close-on-exec; the write end must survive execvp, because the server
    // writes its display number to that descriptor, whose number is passed after -displayfd.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    QList<QByteArray> args = argv;
    args << "-displayfd" << QByteArray::number(fds[1]);
    std::vector<char*> pointers;
    // The pointers point into the buffers of args, so args must stay alive until execvp; they are
    // built before fork so the child only calls async-signal-safe functions.
    for (QByteArray& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    // Taken before fork so the child can tell whether the test program died before prctl took
    // effect: then getppid no longer matches and the child exits instead of starting an orphaned
    // server.
    const pid_t parent = getpid();
    FPid = fork();
    if (FPid == 0) {
        // The server goes with the test program, however that ends.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        // The server's standard streams go to /dev/null so its output does not mix into the
        // test's.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execvp(pointers[0], pointers.data());
        // Reached only when exec failed; status 127 and the closed pipe make the parent's read see
        // end of file.
        _exit(127);
    }
    // The parent drops its copy of the write end; otherwise the read would never see end of file
    // when the child dies without writing.
    close(fds[1]);
    if (FPid < 0) {
        close(fds[0]);
        FError = QStringLiteral("fork failed");
        return;
    }
    // Waits up to 15 seconds; the server may take a while to pick a display and start.
    const int number = ReadDisplayNumber(fds[0], 15000);
    close(fds[0]);
    if (number < 0) {
        FError =
            QString::fromLatin1(argv.first()) + QStringLiteral(" did not report a display") + hint;
        return;
    }
    FDisplay = QStringLiteral(":%1").arg(number);
    // For example number 1 gives ":1". xcb_connect returns a connection object even on failure,
    // which is why it is checked and disconnected below; the server process stays recorded in FPid
    // and the destructor still ends it.
    FConnection = xcb_connect(FDisplay.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(FConnection)) {
        xcb_disconnect(FConnection);
        FConnection = nullptr;
        FError = QStringLiteral("cannot connect to ") + FDisplay;
        return;
    }
    // The first screen's root is the window every screenshot and test window uses.
    FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
    ReadRootSize();
}

void TXServer::ReadRootSize() {
    if (!FConnection) return;
    // A blocking round trip; a null reply leaves FScreen as it was, and freeing a null reply does
    // nothing.
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, FRoot), nullptr);
    if (g) FScreen = QSize(g->width, g->height);
    std::free(g);
}

QProcessEnvironment TXServer::Environment() const {
    // Starts from this process's own environment; XSCREENSAVER_WINDOW and WAYLAND_DISPLAY are
    // dropped so the client sees nothing of an outer session, only this server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QImage TXServer::Screenshot() const {
    if (!FConnection) return {};
    // Reads every plane of the root over the cached FScreen size, so a stale size after a RandR
    // change gives a wrong-sized picture.
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        FConnection,
        xcb_get_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FRoot, 0, 0,
                      uint16_t(FScreen.width()), uint16_t(FScreen.height()), ~0u),
        nullptr);
    if (!reply) return {};
    // Depth 24: 32 bits a pixel, little-endian 0x00RRGGBB, as Format_RGB32 holds it.
    QImage image(xcb_get_image_data(reply), FScreen.width(), FScreen.height(), FScreen.width() * 4,
                 QImage::Format_RGB32);
    // The QImage only wraps the reply's buffer, which is freed next, so a deep copy is returned.
    QImage copy = image.copy();
    std::free(reply);
    return copy;
}

uint32_t TXServer::CreateWindow(const QRect& geometry, const QColor& background) {
    if (!FConnection) return 0;
    const uint32_t window = xcb_generate_id(FConnection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    // The pixel value is the colour's 24 RGB bits, as in a depth-24 TrueColor visual: red 0x12,
    // green 0x34, blue 0x56 give 0x123456.
    const uint32_t values[] = {uint32_t(background.rgb() & 0xFFFFFF)};
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, window, FRoot, int16_t(geometry.x()),
                      int16_t(geometry.y()), uint16_t(geometry.width()),
                      uint16_t(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(FConnection, window);
    // Flushes so the create and map requests reach the server before the id is returned; there is
    // no wait for the window to appear.
    xcb_flush(FConnection);
    return window;
}

void TXServer::DestroyWindow(uint32_t window) {
    if (!FConnection) return;
    xcb_destroy_window(FConnection, window);
    xcb_flush(FConnection);
}

bool TXServer::WindowExists(uint32_t window) const {
    if (!FConnection) return false;
    // A destroyed or unknown id makes the server answer with an error, and the reply is then null;
    // only whether it was null is used.
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, window), nullptr);
    std::free(g);
    return g != nullptr;
}

bool TXServer::XdoTool(const QStringList& args) const {
    return RunClient(QStringLiteral("xdotool"), args);
}

bool TXServer::RunClient(const QString& program, const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start(program, args);
    // False when the program does not start, crashes, exits non-zero, or is still running after 10
    // seconds.
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

std::optional<bool> TXServer::CursorBlank() const {
    if (!FConnection) return std::nullopt;
    // The extension must be announced before its requests are answered.
    xcb_xfixes_query_version_reply_t* version = xcb_xfixes_query_version_reply(
        FConnection, xcb_xfixes_query_version(FConnection, 4, 0), nullptr);
    if (!version) return std::nullopt;
    std::free(version);
    xcb_xfixes_get_cursor_image_reply_t* image = xcb_xfixes_get_cursor_image_reply(
        FConnection, xcb_xfixes_get_cursor_image(FConnection), nullptr);
    if (!image) return std::nullopt;
    const uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(image);
    const int count = xcb_xfixes_get_cursor_image_cursor_image_length(image);
    bool blank = true;
    // The first pixel with a non-zero alpha ends the loop; a cursor image with no pixels counts as
    // blank.
    for (int i = 0; i < count && blank; ++i) blank = (pixels[i] >> 24) == 0; // ARGB: alpha 0
    std::free(image);
    return blank;
}

TXvfb::TXvfb(QSize screen) {
    // For example QSize(640, 480) gives "640x480x24"; -noreset keeps the server up when its last
    // client leaves.
    const QByteArray size =
        QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    Launch({"Xvfb", "-screen", "0", size, "-nolisten", "tcp", "-noreset"},
           QStringLiteral(" (is the xvfb package installed?)"));
}

namespace {

// One screen as large as two monitors may need; RandR then switches the monitors on. No
// input devices of the machine are taken (xdotool's XTEST devices are always there), and
// no virtual terminal is switched.
constexpr char kDummyConfig[] = R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoEnableDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0 - 1000.0
    VertRefresh 5.0 - 200.0
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Virtual 3840 2160
    EndSubSection
EndSection
)";

// The dummy driver's outputs: the first monitor and the second.
const QString kFirstOutput = QStringLiteral("DUMMY0"), kSecondOutput = QStringLiteral("DUMMY1");

QString ModeName(QSize size) {
    // For example QSize(800, 600) gives "800x600", the form xrandr takes for a mode.
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The last lines of a log file, for an error message.
QString LogTail(const QString& path) {
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly)) return {};
    const QList<QByteArray> lines = log.readAll().split('\n');
    // Keeps at most the last 15 elements of the split; a log ending in a newline gives an empty
    // last element, so it shows 14 lines.
    return QString::fromLocal8Bit(lines.mid(std::max<qsizetype>(0, lines.size() - 15)).join('\n'));
}

} // namespace

TDummyXorg::TDummyXorg(QSize first, QSize second) {
    // FDir holds the config file, an empty config folder passed as -configdir, and the log.
    if (!FDir.isValid()) {
        FError = QStringLiteral("no temporary folder");
        return;
    }
    const QString config = FDir.filePath(QStringLiteral("xorg.conf"));
    const QString configDir = FDir.filePath(QStringLiteral("xorg.conf.d"));
    const QString log = FDir.filePath(QStringLiteral("Xorg.log"));
    QDir().mkpath(configDir);
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) || file.write(kDummyConfig) < 0) {
        FError = QStringLiteral("cannot write ") + config;
        return;
    }
    file.close();
    Launch({"Xorg", "-config", QFile::encodeName(config), "-configdir",
            QFile::encodeName(configDir), "-logfile", QFile::encodeName(log), "-nolisten", "tcp",
            "-noreset", "-novtswitch", "-sharevts", "-keeptty"},
           {});
    // Launch's own error gets the package hint and the end of the Xorg log appended here.
    if (!Started()) {
        FError += QStringLiteral(" (xserver-xorg-core and xserver-xorg-video-dummy installed, "
                                 "run as root?) ") +
                  LogTail(log);
        return;
    }
    const QString &firstOutput = kFirstOutput, &secondOutput = kSecondOutput;
    // The order matters: the first output gets its mode and becomes primary, the mode is added to
    // the second output before that output can use it, and only then is the second output placed
    // to the right of the first; && stops at the first xrandr that fails.
    const bool switched =
        RunClient("xrandr", {"--output", firstOutput, "--mode", ModeName(first), "--primary"}) &&
        RunClient("xrandr", {"--addmode", secondOutput, ModeName(second)}) &&
        RunClient("xrandr", {"--output", secondOutput, "--mode", ModeName(second), "--right-of",
                             firstOutput});
    if (!switched) {
        FError = QStringLiteral("xrandr could not set up two monitors (x11-xserver-utils)");
        return;
    }
    // The root grew to hold both monitors, so the cached size is read again.
    ReadRootSize();
    FSecond = second;
    // Recorded from the requested sizes and not queried from the server: for example first 800x600
    // and second 640x480 give (0,0,800,600) and (800,0,640,480).
    FMonitors = {QRect(QPoint(0, 0), first), QRect(QPoint(first.width(), 0), second)};
}

bool TDummyXorg::SwitchSecond(bool on) {
    const QStringList args = on ? QStringList{"--output",        kSecondOutput, "--mode",
                                              ModeName(FSecond), "--right-of",  kFirstOutput}
                                : QStringList{"--output", kSecondOutput, "--off"};
    const bool done = RunClient(QStringLiteral("xrandr"), args);
    // The size is read again even when xrandr failed; FMonitors is left unchanged in both cases.
    ReadRootSize();
    return done;
}

bool TDummyXorg::Arrange(const QRect& first, const std::optional<QRect>& second) {
    auto place = [](const QString& output, const QRect& r) {
        // xrandr takes the position as "XxY": QRect(800, 0, 640, 480) gives "--mode 640x480 --pos
        // 800x0".
        return QStringList{"--output", output,
                           "--mode",   ModeName(r.size()),
                           "--pos",    QStringLiteral("%1x%2").arg(r.x()).arg(r.y())};
    };
    // A mode the second output has not had yet is added first (adding it again does nothing).
    if (second && !RunClient(QStringLiteral("xrandr"),
                             {"--addmode", kSecondOutput, ModeName(second->size())}))
        return false;
    const QStringList args =
        place(kFirstOutput, first) + QStringList{"--primary"} +
        (second ? place(kSecondOutput, *second) : QStringList{"--output", kSecondOutput, "--off"});
    // A single xrandr call changes both outputs together, so there is no moment with only one of
    // them moved.
    if (!RunClient(QStringLiteral("xrandr"), args)) return false;
    ReadRootSize();
    // FMonitors changes only after xrandr succeeded; on failure it keeps the old arrangement.
    FMonitors = {first};
    if (second) FMonitors << *second;
    return true;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        // The condition is tested before the deadline is checked, so it runs at least once and
        // once more after the last sleep; nothing else is served on this thread meanwhile.
        if (condition()) return true;
        if (clock.elapsed() >= timeoutMs) return false;
        QThread::msleep(pollMs);
    }
}

double ColourShare(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    const QRect r = area.intersected(image.rect());
    if (r.isEmpty()) return 0;
    // Converting the whole image makes each scan line an array of QRgb whatever the input format;
    // alpha is ignored in the comparison.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    qint64 hits = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = line[x];
            if (std::abs(qRed(p) - colour.red()) <= tolerance &&
                std::abs(qGreen(p) - colour.green()) <= tolerance &&
                std::abs(qBlue(p) - colour.blue()) <= tolerance)
                ++hits;
        }
    }
    // The bounds are inclusive, and the pixel count is taken in 64 bits: for example 25 matching
    // pixels of a 10x10 area give 0.25.
    return double(hits) / double(qint64(r.width()) * r.height());
}

TXvfb* StartApplicationServer(QSize size) {
    auto* server = new TXvfb(size);
    // A server that failed is still returned so the caller can read Error().
    if (!server->Started()) return server;
    // DISPLAY and QT_QPA_PLATFORM must be set before TestApplication creates the application,
    // because Qt picks its platform then; an application the program already made keeps its own.
    qputenv("DISPLAY", server->Display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    TestApplication();
    return server;
}
