/*
 * Reads the geometry of windows owned by other X clients over Qt's own XCB connection, places a
 * widget's native window inside such a window, and watches that window for destruction and size
 * changes through a native event filter. The watch selects structure events before reading the
 * starting size, then compares each ConfigureNotify with the last size it saw. Fire runs the
 * destroy callback at most once, either from a DestroyNotify or from a zero-delay timer when the
 * window was already gone.
 */
#include "platform/WindowEmbedding.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

// Null when there is no QGuiApplication or Qt is not running on X11, so every caller falls back to
// its "no window" result.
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
    // The geometry reply's x and y are relative to the parent, so the rectangle starts at 0,0 and
    // is moved to root coordinates. For example, a 200 x 100 window whose origin translates to
    // (50,30) gives {50,30,250,130}; if the translation fails, the origin stays 0,0.
    TRect r{0, 0, g->width, g->height};
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, g->root, 0, 0), nullptr);
    if (t) {
        r = r.Offset(t->dst_x, t->dst_y);
        // XCB replies are allocated with malloc and belong to the caller.
        std::free(t);
    }
    std::free(g);
    return r;
}

std::unique_ptr<TForeignEmbedding> EmbedInForeignWindow(QWidget* widget, uint32_t host) {
    if (!widget || host == 0) return nullptr;
    widget->setAttribute(Qt::WA_NativeWindow);
    // Calling winId() creates the native window, without which windowHandle() returns null.
    widget->winId();
    QWindow* window = widget->windowHandle();
    if (!window) return nullptr;
    QWindow* foreign = QWindow::fromWinId(WId(host));
    window->setParent(foreign);
    return std::make_unique<TForeignEmbedding>(widget, foreign);
}

TForeignEmbedding::~TForeignEmbedding() {
    QWindow* window = FWidget ? FWidget->windowHandle() : nullptr;
    if (window && window->parent() == FHost.get()) {
        FWidget->hide(); // unmapped before it leaves the host: it never shows on the desktop
        window->setParent(nullptr);
    }
}

TForeignWindowWatch::TForeignWindowWatch(uint32_t window, std::function<void()> onDestroyed,
                                         std::function<void(QSize)> onResized)
    : FWindow(window), FOnDestroyed(std::move(onDestroyed)), FOnResized(std::move(onResized)) {
    xcb_connection_t* c = X11Connection();
    if (c && window != 0) {
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
        // Asked after the selection, so a window destroyed or resized in between is not
        // missed: either the geometry request fails or the event arrives.
        const std::optional<TRect> r = ForeignWindowRect(window);
        FExisted = r.has_value();
        if (r) FSize = QSize(r->Width(), r->Height());
    }
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installNativeEventFilter(this);
        // A zero-delay timer makes the callback run from the event loop, after the constructor has
        // returned.
        if (!FExisted) QTimer::singleShot(0, app, [this] { Fire(); });
    }
}

TForeignWindowWatch::~TForeignWindowWatch() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
}

bool TForeignWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t" || !message) return false;
    auto* ev = static_cast<xcb_generic_event_t*>(message);
    // Clearing bit 0x80 lets events sent through SendEvent match as well.
    switch (ev->response_type & 0x7F) {
    case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window == FWindow) Fire();
        break;
    case XCB_CONFIGURE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
        // Our selection on the host reports its own configures (event == window); its
        // children's come only to those who select substructure events.
        if (e->window != FWindow || FFired) break;
        const QSize size(e->width, e->height);
        // Moves keep the size, so they end here.
        if (size == FSize) break;
        FSize = size;
        if (FOnResized) FOnResized(size);
        break;
    }
    default:
        break;
    }
    // Returning false passes every event on to Qt unchanged.
    return false;
}

void TForeignWindowWatch::Fire() {
    if (FFired) return;
    FFired = true;
    if (FOnDestroyed) FOnDestroyed();
}
