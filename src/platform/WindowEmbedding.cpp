#include "platform/WindowEmbedding.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

xcb_connection_t* X11Connection() {
    if (!qGuiApp) return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

std::optional<TRect> ForeignWindowRect(uint32_t window) {
    xcb_connection_t* c = X11Connection();
    if (!c || window == 0) return std::nullopt;
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (!g) return std::nullopt;
    TRect r{0, 0, g->width, g->height};
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, g->root, 0, 0), nullptr);
    if (t) {
        r = r.Offset(t->dst_x, t->dst_y);
        std::free(t);
    }
    std::free(g);
    return r;
}

TForeignWindowWatch::TForeignWindowWatch(uint32_t window, std::function<void()> onDestroyed)
    : FWindow(window), FOnDestroyed(std::move(onDestroyed)) {
    xcb_connection_t* c = X11Connection();
    if (c && window != 0) {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
        // Asked after the selection, so a window destroyed in between is not missed: either
        // the geometry request fails or the DestroyNotify arrives.
        FExisted = ForeignWindowRect(window).has_value();
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installNativeEventFilter(this);
        if (!FExisted) QTimer::singleShot(0, app, [this] { Fire(); });
    }
}

TForeignWindowWatch::~TForeignWindowWatch() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool TForeignWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    if ((ev->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    auto* d = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
    if (d->window == FWindow) Fire();
    return false;
}

void TForeignWindowWatch::Fire() {
    if (FFired) return;
    FFired = true;
    if (FOnDestroyed) FOnDestroyed();
}
