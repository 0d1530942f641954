/*
 * Works through the xcb connection that Qt's own platform holds, so it needs a QGuiApplication
 * running on X11. X11MonitorRect reads RandR's monitor list and compares each monitor's atom name
 * with the given name. PlaceX11Window configures a window straight in root coordinates.
 * TMonitorWatch selects RandR notifications on the root window and then installs itself as the
 * application's native event filter, calling its callback for RandR's screen-change and notify
 * events. It must therefore be built after the application exists.
 */
#include "platform/MonitorLayout.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <memory>
#include <xcb/randr.h>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* X11Connection() {
    // nativeInterface gives null under any platform other than xcb, which makes every entry point
    // here return nothing or false.
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootWindow(xcb_connection_t* c) {
    // Only the first root of the setup is used, whatever screen number the display name carries.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return screen ? screen->root : 0;
}

struct TFree {
    void operator()(void* p) const { std::free(p); }
};

QString AtomName(xcb_connection_t* c, xcb_atom_t atom) {
    std::unique_ptr<xcb_get_atom_name_reply_t, TFree> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    if (!reply) return {};
    return QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                               xcb_get_atom_name_name_length(reply.get()));
}

} // namespace

std::optional<QRect> X11MonitorRect(const QString& name) {
    xcb_connection_t* c = X11Connection();
    if (!c || name.isEmpty()) return std::nullopt;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present) return std::nullopt;
    std::unique_ptr<xcb_randr_get_monitors_reply_t, TFree> monitors(
        xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, RootWindow(c), 1), nullptr));
    if (!monitors) return std::nullopt;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* m = it.data;
        // Each monitor costs one round trip for its name; the first monitor whose name matches
        // wins.
        if (AtomName(c, m->name) == name) return QRect(m->x, m->y, m->width, m->height);
    }
    return std::nullopt;
}

bool PlaceX11Window(QWidget* window, const QRect& native) {
    xcb_connection_t* c = X11Connection();
    if (!c || !window || !window->isWindow() || native.isEmpty()) return false;
    const uint32_t values[] = {uint32_t(native.x()), uint32_t(native.y()), uint32_t(native.width()),
                               uint32_t(native.height())};
    xcb_configure_window(c, xcb_window_t(window->winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    // Flushed so that the request reaches the server now, not with Qt's next write on the
    // connection.
    xcb_flush(c);
    return true;
}

TMonitorWatch::TMonitorWatch(std::function<void()> changed) : FChanged(std::move(changed)) {
    xcb_connection_t* c = X11Connection();
    if (!c) return;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    if (!randr || !randr->present) return;
    // Set only when RandR is present; otherwise it stays -1, and the filter ignores every event.
    FFirstEvent = randr->first_event;
    // The same mask Qt selects on this connection, so its own screen handling keeps its events.
    xcb_randr_select_input(
        c, RootWindow(c),
        XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE |
            XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE | XCB_RANDR_NOTIFY_MASK_OUTPUT_PROPERTY);
    xcb_flush(c);
    if (QCoreApplication* app = QCoreApplication::instance()) app->installNativeEventFilter(this);
}

TMonitorWatch::~TMonitorWatch() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool TMonitorWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (FFirstEvent < 0 || eventType != "xcb_generic_event_t" || !message) return false;
    // The top bit marks an event delivered through SendEvent; masking it off lets such copies
    // count as well.
    const int type = static_cast<xcb_generic_event_t*>(message)->response_type & ~0x80;
    if (type == FFirstEvent + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
        type == FFirstEvent + XCB_RANDR_NOTIFY)
        FChanged();
    return false; // Qt's own screen handling sees it too
}
