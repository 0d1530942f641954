#include "platform/ForegroundWindow.h"

#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

// A connection of our own to $DISPLAY for one request, so this works whatever Qt platform
// runs (or none). None under a Wayland session: its X server is XWayland, which knows only the
// focus among its own windows (and which a connection can start where it runs on demand).
class TConnection {
public:
    TConnection() {
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        if (!std::getenv("DISPLAY") || (wayland && *wayland)) return;
        int screenNumber = 0;
        FConnection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(FConnection)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(FConnection));
        for (int i = 0; it.rem && i < screenNumber; ++i) xcb_screen_next(&it);
        if (it.rem) FRoot = it.data->root;
    }
    ~TConnection() {
        if (FConnection) xcb_disconnect(FConnection);
    }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    bool Usable() const { return FRoot != 0; }
    xcb_connection_t* Get() const { return FConnection; }
    xcb_window_t Root() const { return FRoot; }

    xcb_atom_t Atom(const char* name) const {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            FConnection, xcb_intern_atom(FConnection, 1, uint16_t(std::strlen(name)), name),
            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return atom;
    }

private:
    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = 0;
};

} // namespace

uint32_t GetForegroundWindow() {
    TConnection c;
    if (!c.Usable()) return 0;
    const xcb_atom_t active = c.Atom("_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE) return 0;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c.Get(), xcb_get_property(c.Get(), 0, c.Root(), active, XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
        nullptr);
    uint32_t window = 0;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        std::memcpy(&window, xcb_get_property_value(reply), 4);
    std::free(reply);
    return window;
}

bool SetForegroundWindow(uint32_t window) {
    if (window == 0) return false;
    TConnection c;
    if (!c.Usable()) return false;
    const xcb_atom_t active = c.Atom("_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE) return false;
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = active;
    event.data.data32[0] = 2; // source indication: a pager, which window managers obey
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c.Get(), 0, c.Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    return xcb_flush(c.Get()) > 0;
}
