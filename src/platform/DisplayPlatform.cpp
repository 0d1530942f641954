#include "platform/DisplayPlatform.h"

#include "platform/XScreenSaver.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

const QString kX = QStringLiteral("xcb");
const QString kWayland = QStringLiteral("wayland");

QString NeedsDisplay(const QString& why) {
    return QStringLiteral("needs a display (%1)").arg(why);
}

QString XSilent(const TDisplaySetup& s) {
    return NeedsDisplay(QStringLiteral("no X server answers on DISPLAY=%1").arg(s.XDisplay));
}

QString WaylandSilent(const TDisplaySetup& s) {
    return NeedsDisplay(QStringLiteral("Qt reaches no Wayland compositor on WAYLAND_DISPLAY=%1")
                            .arg(s.WaylandDisplay));
}

// The plugin name that a QT_QPA_PLATFORM value tries first ("xcb:option=1;offscreen" -> xcb).
QString FirstPlatform(const QString& value) {
    return value.section(u';', 0, 0).section(u':', 0, 0).trimmed();
}

// A connection to the display when an X server answers there, else null.
std::shared_ptr<xcb_connection_t> ConnectX(const QString& display) {
    if (display.isEmpty()) return nullptr;
    std::shared_ptr<xcb_connection_t> c(xcb_connect(display.toLocal8Bit().constData(), nullptr),
                                        xcb_disconnect);
    if (xcb_connection_has_error(c.get())) return nullptr;
    return c;
}

// The compositor's socket as libwayland-client finds it: an absolute WAYLAND_DISPLAY, or
// that name in XDG_RUNTIME_DIR.
bool WaylandCompositorAnswers(const QString& display) {
    if (display.isEmpty()) return false;
    const QString path = display.startsWith(u'/')
                             ? display
                             : qEnvironmentVariable("XDG_RUNTIME_DIR") + u'/' + display;
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= qsizetype(sizeof address.sun_path)) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

bool QtHasWaylandPlugin() {
    const QDir platforms(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                         QStringLiteral("/platforms"));
    return !platforms.entryList({QStringLiteral("libqwayland*")}, QDir::Files).isEmpty();
}

TPlatformChoice UsersPlatform(const TDisplaySetup& s) {
    const QString first = FirstPlatform(s.Platform);
    if (first == kX && !s.XAnswers) return {{}, XSilent(s)};
    if (first == kWayland && !s.WaylandAnswers) return {{}, WaylandSilent(s)};
    return {};
}

TPlatformChoice XOnly(const TDisplaySetup& s) {
    if (s.XDisplay.isEmpty())
        return {{}, NeedsDisplay(QStringLiteral(
                        "DISPLAY is not set; an X11 window given by its id needs an X server"))};
    if (!s.XAnswers) return {{}, XSilent(s)};
    return {kX, {}};
}

TPlatformChoice AnyDisplay(const TDisplaySetup& s) {
    QStringList platforms;
    if (s.WaylandAnswers) platforms << kWayland;
    if (s.XAnswers) platforms.insert(s.WaylandSession ? platforms.size() : 0, kX);
    if (!platforms.isEmpty()) return {platforms.join(u';'), {}};
    if (s.XDisplay.isEmpty() && s.WaylandDisplay.isEmpty())
        return {{}, NeedsDisplay(QStringLiteral("neither DISPLAY nor WAYLAND_DISPLAY is set"))};
    return {{}, s.XDisplay.isEmpty() ? WaylandSilent(s) : XSilent(s)};
}

// The compositor's own client first: through XWayland the show's windows would depend on
// the compositor's X window manager for covering each output and for the keyboard focus,
// and XWayland need not run at all. X remains where no compositor answers.
TPlatformChoice NativeFirst(const TDisplaySetup& s) {
    if (!s.WaylandAnswers) return AnyDisplay(s);
    return {s.XAnswers ? kWayland + u';' + kX : kWayland, {}};
}

// The program's arguments after its name.
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return args;
}

} // namespace

TDisplayUse DisplayUseOf(TSaverMode mode, const QStringList& args) {
    if (mode == TSaverMode::Preview) return TDisplayUse::XWindow;
    if (mode != TSaverMode::FullScreen) return TDisplayUse::Dialog;
    return XScreenSaverWindow(args) != 0 || XScreenSaverPreviewWindow(args) != 0
               ? TDisplayUse::XWindow
               : TDisplayUse::FullScreen;
}

TPlatformChoice ChoosePlatform(TDisplayUse use, const TDisplaySetup& setup) {
    // A Wayland client cannot draw into an X11 window: only X's own platform can.
    const bool usersOwn =
        !setup.Platform.isEmpty() &&
        !(use == TDisplayUse::XWindow && FirstPlatform(setup.Platform) == kWayland);
    if (usersOwn) return UsersPlatform(setup);
    switch (use) {
    case TDisplayUse::Dialog:
        return AnyDisplay(setup);
    case TDisplayUse::FullScreen:
        return NativeFirst(setup);
    case TDisplayUse::XWindow:
        return XOnly(setup);
    }
    return XOnly(setup);
}

TDisplaySetup ReadDisplaySetup(TDisplayUse use) {
    TDisplaySetup s;
    s.Platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    s.XDisplay = qEnvironmentVariable("DISPLAY");
    s.WaylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    s.WaylandAnswers = WaylandCompositorAnswers(s.WaylandDisplay) && QtHasWaylandPlugin();
    s.WaylandSession =
        qEnvironmentVariable("XDG_SESSION_TYPE").compare(u"wayland", Qt::CaseInsensitive) == 0;
    // A show that goes to the compositor leaves the X server unasked: where XWayland starts
    // on demand (GNOME), the first X client starts it.
    const QString first = FirstPlatform(s.Platform);
    const bool xUnneeded = use == TDisplayUse::FullScreen && s.WaylandAnswers &&
                           (first.isEmpty() || first == kWayland);
    if (!xUnneeded) s.XConnection = ConnectX(s.XDisplay);
    s.XAnswers = s.XConnection != nullptr;
    return s;
}

TQtStart::TQtStart(const char* program, TSaverMode mode, int argc, char** argv)
    : FUse(DisplayUseOf(mode, ArgumentsOf(argc, argv))), FDisplay(ReadDisplaySetup(FUse)),
      FArgv(argv, argv + argc) {
    const TPlatformChoice choice = ChoosePlatform(FUse, FDisplay);
    FReady = choice.Error.isEmpty();
    if (!FReady) std::fprintf(stderr, "%s: %s\n", program, qPrintable(choice.Error));
    FPlatform = choice.Platform.toLatin1();
    static char platformOption[] = "-platform";
    if (FReady && !FPlatform.isEmpty())
        FArgv.insert(FArgv.begin() + 1, {platformOption, FPlatform.data()});
    FArgc = int(FArgv.size());
    FArgv.push_back(nullptr);
}
