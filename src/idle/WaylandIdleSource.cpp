/*
 * Connects to the Wayland compositor, finds the first seat and one idle protocol's manager in its
 * registry, binds both, and wraps them in a source that turns the compositor's idled and resumed
 * events into Idle() and Active(). The two protocols differ only in a constant
 * TWaylandIdleProtocol table of function pointers, which Open, Watch and the destructor call
 * through. Events come in on the display's socket: a QSocketNotifier calls ReadEvents, whose
 * dispatch runs the listeners, and these reach OnIdled or OnResumed through the source pointer
 * given as listener data. Each Watch replaces the previous notification object with one for the
 * new delay, and FIdle drops repeated events.
 */
#include "idle/WaylandIdleSource.h"

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <cstring>
#include <limits>
#include <wayland-client.h>

// Each table is a constant at namespace scope, and a source keeps only a reference to it, so the
// reference stays valid for the whole run.
struct TWaylandIdleProtocol {
    const char* SourceName; // as --status shows it
    const wl_interface* Manager;
    // A notification of `ms` without input on `seat`, its events going to `source`.
    wl_proxy* (*Watch)(wl_proxy* manager, wl_seat* seat, uint32_t ms, TWaylandIdleSource* source);
    void (*Release)(wl_proxy* watch);
    void (*ReleaseManager)(wl_proxy* manager);
};

namespace {

// The listener data is the source that Watch handed to the protocol's Watch function.
TWaylandIdleSource* SourceOf(void* data) {
    return static_cast<TWaylandIdleSource*>(data);
}

// The first slot answers "idled" and the second answers "resumed", in the order the protocol
// declares its events.
const ext_idle_notification_v1_listener kExtListener = {
    [](void* data, ext_idle_notification_v1*) { SourceOf(data)->OnIdled(); },
    [](void* data, ext_idle_notification_v1*) { SourceOf(data)->OnResumed(); },
};

const org_kde_kwin_idle_timeout_listener kKdeListener = {
    [](void* data, org_kde_kwin_idle_timeout*) { SourceOf(data)->OnIdled(); },
    [](void* data, org_kde_kwin_idle_timeout*) { SourceOf(data)->OnResumed(); },
};

const TWaylandIdleProtocol kExtIdleNotify = {
    kExtIdleNotifySourceName,
    &ext_idle_notifier_v1_interface,
    [](wl_proxy* manager, wl_seat* seat, uint32_t ms, TWaylandIdleSource* source) {
        // The ext request takes the timeout before the seat, while the KDE request below takes the
        // seat first.
        ext_idle_notification_v1* watch = ext_idle_notifier_v1_get_idle_notification(
            reinterpret_cast<ext_idle_notifier_v1*>(manager), ms, seat);
        ext_idle_notification_v1_add_listener(watch, &kExtListener, source);
        return reinterpret_cast<wl_proxy*>(watch);
    },
    [](wl_proxy* watch) {
        ext_idle_notification_v1_destroy(reinterpret_cast<ext_idle_notification_v1*>(watch));
    },
    [](wl_proxy* manager) {
        ext_idle_notifier_v1_destroy(reinterpret_cast<ext_idle_notifier_v1*>(manager));
    },
};

const TWaylandIdleProtocol kKdeIdle = {
    kKdeIdleSourceName,
    &org_kde_kwin_idle_interface,
    [](wl_proxy* manager, wl_seat* seat, uint32_t ms, TWaylandIdleSource* source) {
        org_kde_kwin_idle_timeout* watch = org_kde_kwin_idle_get_idle_timeout(
            reinterpret_cast<org_kde_kwin_idle*>(manager), seat, ms);
        org_kde_kwin_idle_timeout_add_listener(watch, &kKdeListener, source);
        return reinterpret_cast<wl_proxy*>(watch);
    },
    [](wl_proxy* watch) {
        // The KDE timeout object is freed with its release request, and the ext notification with
        // destroy.
        org_kde_kwin_idle_timeout_release(reinterpret_cast<org_kde_kwin_idle_timeout*>(watch));
    },
    [](wl_proxy* manager) {
        org_kde_kwin_idle_destroy(reinterpret_cast<org_kde_kwin_idle*>(manager));
    },
};

// The globals Open looks for: the first seat and the protocol's manager (0: not offered).
struct TGlobals {
    const wl_interface* Manager;
    uint32_t ManagerName = 0;
    uint32_t SeatName = 0;
};

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry*, uint32_t name, const char* interface, uint32_t) {
        auto* globals = static_cast<TGlobals*>(data);
        // Only the first announcement of each interface is kept: once a name is nonzero, later
        // globals of that interface are ignored.
        if (std::strcmp(interface, globals->Manager->name) == 0 && !globals->ManagerName)
            globals->ManagerName = name;
        if (std::strcmp(interface, wl_seat_interface.name) == 0 && !globals->SeatName)
            globals->SeatName = name;
    },
    [](void*, wl_registry*, uint32_t) {},
};

// The compositor's socket as libwayland finds it: WAYLAND_DISPLAY itself when it is a path,
// else under XDG_RUNTIME_DIR; empty without a runtime folder.
QString WaylandSocket() {
    // For example, "wayland-0" with XDG_RUNTIME_DIR "/run/user/1000" gives
    // "/run/user/1000/wayland-0", while "/tmp/wl" is used as it stands.
    const QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.startsWith(u'/')) return display;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + u'/' + display;
}

} // namespace

std::unique_ptr<TIdleSource> TWaylandIdleSource::OpenExtIdleNotify(QString* why) {
    return Open(kExtIdleNotify, why);
}

std::unique_ptr<TIdleSource> TWaylandIdleSource::OpenKdeIdle(QString* why) {
    return Open(kKdeIdle, why);
}

std::unique_ptr<TIdleSource> TWaylandIdleSource::Open(const TWaylandIdleProtocol& protocol,
                                                      QString* why) {
    // The variables are checked before any connection is tried, so each missing piece gets its own
    // message.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        *why = QStringLiteral("no Wayland display (WAYLAND_DISPLAY is not set)");
        return nullptr;
    }
    // libwayland would print its own complaint about a missing runtime folder.
    const QString socket = WaylandSocket();
    if (socket.isEmpty()) {
        *why = QStringLiteral("no Wayland display (XDG_RUNTIME_DIR is not set)");
        return nullptr;
    }
    // Checking the socket first lets a missing compositor be reported with the path that was
    // tried.
    if (!QFileInfo::exists(socket)) {
        *why = QStringLiteral("no Wayland compositor at %1").arg(socket);
        return nullptr;
    }
    // With nullptr, libwayland resolves WAYLAND_DISPLAY itself, which is the same socket
    // WaylandSocket computed.
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        *why = QStringLiteral("cannot connect to the Wayland display %1")
                   .arg(qEnvironmentVariable("WAYLAND_DISPLAY"));
        return nullptr;
    }
    // The registry lives only for this round trip: its listener's data is on this stack.
    TGlobals globals{protocol.Manager};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &globals);
    // The round trip blocks until the compositor has sent every global; a negative result means
    // the connection failed.
    const bool answered = wl_display_roundtrip(display) >= 0;
    // The message names the first condition that failed, in the order answer, manager, seat.
    if (!answered || !globals.ManagerName || !globals.SeatName) {
        *why = !answered             ? QStringLiteral("the Wayland compositor did not answer")
               : !globals.ManagerName ? QStringLiteral("the compositor offers no %1")
                                           .arg(QLatin1String(protocol.Manager->name))
                                     : QStringLiteral("the compositor offers no seat");
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return nullptr;
    }
    auto* manager = static_cast<wl_proxy*>(
        wl_registry_bind(registry, globals.ManagerName, protocol.Manager, 1));
    auto* seat = static_cast<wl_seat*>(
        wl_registry_bind(registry, globals.SeatName, &wl_seat_interface, 1));
    // The bound proxies outlive the registry, so it can be freed once both are bound.
    wl_registry_destroy(registry);
    // The constructor is private, so the object is made with new rather than make_unique.
    return std::unique_ptr<TIdleSource>(
        new TWaylandIdleSource(protocol, display, manager, seat));
}

TWaylandIdleSource::TWaylandIdleSource(const TWaylandIdleProtocol& protocol,
                                       wl_display* display, wl_proxy* manager, wl_seat* seat)
    : FProtocol(protocol), FDisplay(display), FManager(manager), FSeat(seat) {
    // The notifier is a child of this, and the destructor deletes it first, before the display
    // whose descriptor it watches is disconnected.
    FNotifier = new QSocketNotifier(wl_display_get_fd(display), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TWaylandIdleSource::ReadEvents);
    // The two bind requests are still queued on the client side, and this sends them.
    Flush();
}

TWaylandIdleSource::~TWaylandIdleSource() {
    delete FNotifier;
    // FWatch stays null until the first Watch.
    if (FWatch) FProtocol.Release(FWatch);
    // Every proxy is freed before the display it belongs to is disconnected.
    FProtocol.ReleaseManager(FManager);
    wl_seat_destroy(FSeat);
    wl_display_disconnect(FDisplay);
}

QString TWaylandIdleSource::Name() const {
    return QLatin1String(FProtocol.SourceName);
}

void TWaylandIdleSource::Watch(qint64 delayMs) {
    // Releasing the old object stops its events, and clearing FIdle lets the new watch emit Idle
    // again.
    if (FWatch) FProtocol.Release(FWatch);
    FIdle = false;
    // A delay of 0 or less becomes 1 ms, and 5000000000 becomes 4294967295, the largest value the
    // request carries.
    const auto ms = uint32_t(std::clamp<qint64>(delayMs, 1, std::numeric_limits<uint32_t>::max()));
    FWatch = FProtocol.Watch(FManager, FSeat, ms, this);
    // Without the flush, the request could wait in the client's queue until some later dispatch.
    Flush();
}

void TWaylandIdleSource::OnIdled() {
    // Idle is emitted only on the change to idle, and Active only on the change back, so each Idle
    // is followed by at most one Active.
    if (FIdle) return;
    FIdle = true;
    emit Idle();
}

void TWaylandIdleSource::OnResumed() {
    if (!FIdle) return;
    FIdle = false;
    emit Active();
}

void TWaylandIdleSource::Flush() {
    wl_display_flush(FDisplay);
}

// Called when the socket is readable, so the read does not block.
void TWaylandIdleSource::ReadEvents() {
    // Dispatching reads and handles whatever is waiting. On error the notifier is disabled so the
    // dead socket does not fire again, and Failed is emitted once.
    if (wl_display_dispatch(FDisplay) >= 0) return;
    FNotifier->setEnabled(false);
    emit Failed(QStringLiteral("the connection to the Wayland compositor was lost"));
}
