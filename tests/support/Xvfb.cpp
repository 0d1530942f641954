#include "support/Xvfb.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// Reads the display number Xvfb writes on Fd, up to its newline; -1 on timeout or error.
int ReadDisplayNumber(int fd, int timeoutMs) {
    QByteArray text;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        pollfd p{fd, POLLIN, 0};
        const int left = int(timeoutMs - clock.elapsed());
        if (poll(&p, 1, left > 0 ? left : 0) <= 0) continue;
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0) return -1;
        if (c == '\n') break;
        text.append(c);
    }
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    return ok ? number : -1;
}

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

TXvfb::TXvfb(QSize screen) : FScreen(screen) {
    int fds[2];
    if (pipe(fds) != 0) {
        FError = QStringLiteral("pipe failed");
        return;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const QByteArray fdText = QByteArray::number(fds[1]);
    const QByteArray size =
        QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    FPid = fork();
    if (FPid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fdText.constData(), "-screen", "0", size.constData(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    if (FPid < 0) {
        close(fds[0]);
        FError = QStringLiteral("fork failed");
        return;
    }
    const int number = ReadDisplayNumber(fds[0], 15000);
    close(fds[0]);
    if (number < 0) {
        FError = QStringLiteral("Xvfb did not report a display (is the xvfb package installed?)");
        return;
    }
    FDisplay = QStringLiteral(":%1").arg(number);
    FConnection = xcb_connect(FDisplay.toLatin1().constData(), nullptr);
    if (xcb_connection_has_error(FConnection)) {
        xcb_disconnect(FConnection);
        FConnection = nullptr;
        FError = QStringLiteral("cannot connect to ") + FDisplay;
        return;
    }
    FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
}

TXvfb::~TXvfb() {
    if (FConnection) xcb_disconnect(FConnection);
    if (FPid > 0) {
        kill(FPid, SIGTERM);
        if (!Reap(FPid, 5000)) {
            kill(FPid, SIGKILL);
            Reap(FPid, 5000);
        }
    }
}

QProcessEnvironment TXvfb::Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), FDisplay);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("XSCREENSAVER_WINDOW"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

QImage TXvfb::Screenshot() const {
    if (!FConnection) return {};
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        FConnection,
        xcb_get_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FRoot, 0, 0,
                      uint16_t(FScreen.width()), uint16_t(FScreen.height()), ~0u),
        nullptr);
    if (!reply) return {};
    // Depth 24 on Xvfb: 32 bits a pixel, little-endian 0x00RRGGBB, as Format_RGB32 holds it.
    QImage image(xcb_get_image_data(reply), FScreen.width(), FScreen.height(), FScreen.width() * 4,
                 QImage::Format_RGB32);
    QImage copy = image.copy();
    std::free(reply);
    return copy;
}

uint32_t TXvfb::CreateWindow(const QRect& geometry, const QColor& background) {
    if (!FConnection) return 0;
    const uint32_t window = xcb_generate_id(FConnection);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data;
    const uint32_t values[] = {uint32_t(background.rgb() & 0xFFFFFF)};
    xcb_create_window(FConnection, XCB_COPY_FROM_PARENT, window, FRoot, int16_t(geometry.x()),
                      int16_t(geometry.y()), uint16_t(geometry.width()),
                      uint16_t(geometry.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_BACK_PIXEL, values);
    xcb_map_window(FConnection, window);
    xcb_flush(FConnection);
    return window;
}

void TXvfb::DestroyWindow(uint32_t window) {
    if (!FConnection) return;
    xcb_destroy_window(FConnection, window);
    xcb_flush(FConnection);
}

bool TXvfb::WindowExists(uint32_t window) const {
    if (!FConnection) return false;
    xcb_get_geometry_reply_t* g =
        xcb_get_geometry_reply(FConnection, xcb_get_geometry(FConnection, window), nullptr);
    std::free(g);
    return g != nullptr;
}

bool TXvfb::XdoTool(const QStringList& args) const {
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.start(QStringLiteral("xdotool"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
    QElapsedTimer clock;
    clock.start();
    while (true) {
        if (condition()) return true;
        if (clock.elapsed() >= timeoutMs) return false;
        QThread::msleep(pollMs);
    }
}

double ColourShare(const QImage& image, const QRect& area, const QColor& colour, int tolerance) {
    const QRect r = area.intersected(image.rect());
    if (r.isEmpty()) return 0;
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
    return double(hits) / double(qint64(r.width()) * r.height());
}
