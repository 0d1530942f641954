/*
 * Checks GetForegroundWindow and SetForegroundWindow against the X server that DISPLAY names. With
 * no DISPLAY, both give nothing. On a private X server with no window manager, the foreground is
 * read from the root window's _NET_ACTIVE_WINDOW property, which SetActiveWindowProperty writes as
 * a window manager would. Once WAYLAND_DISPLAY is also set, both give nothing although the
 * property is still there. Each TEnv holds its variable for the rest of the test, so the order of
 * the TEnv lines decides what each call sees.
 */
#include "platform/ForegroundWindow.h"

#include "support/TestSupport.h"
#include "support/Xvfb.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {


// What a window manager does when a window becomes active.
bool SetActiveWindowProperty(uint32_t window) {
    // A null display name connects to whatever DISPLAY names at this moment, so a test sets
    // DISPLAY through TEnv before calling this.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool ok = !xcb_connection_has_error(c);
    if (ok) {
        // The first screen's root window, which carries _NET_ACTIVE_WINDOW.
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const char* name = "_NET_ACTIVE_WINDOW";
        // With only_if_exists set to 0, the server creates the atom if it does not have it yet; a
        // null reply makes the call return false.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        ok = atom != nullptr;
        if (ok)
            ok = !xcb_request_check(c, xcb_change_property_checked(c, XCB_PROP_MODE_REPLACE, root,
                                                                   atom->atom, XCB_ATOM_WINDOW, 32,
                                                                   1, &window));
        // free of a null pointer does nothing, so the reply is released on both paths.
        std::free(atom);
    }
    xcb_disconnect(c);
    return ok;
}

} // namespace

TEST(ForegroundWindowTest, NothingWithoutADisplay) {
    TEnv display("DISPLAY", QByteArray());
    EXPECT_EQ(GetForegroundWindow(), 0u);
    EXPECT_FALSE(SetForegroundWindow(0x1234));
}

TEST(ForegroundWindowTest, ReadsTheActiveWindowProperty) {
    TXvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << qPrintable(xvfb.Error());
    TEnv display("DISPLAY", xvfb.Display().toUtf8());
    EXPECT_EQ(GetForegroundWindow(), 0u) << "no window manager: no property";
    ASSERT_TRUE(SetActiveWindowProperty(0x1e00007u));
    EXPECT_EQ(GetForegroundWindow(), 0x1e00007u);
    EXPECT_TRUE(SetForegroundWindow(0x1e00007u)) << "the request is sent";
}

// Under a Wayland session the X server is XWayland, which knows only its own windows' focus
// (and connecting to it can start it): the foreground is the compositor's business.
TEST(ForegroundWindowTest, NothingUnderAWaylandSession) {
    TXvfb xvfb;
    ASSERT_TRUE(xvfb.Started()) << qPrintable(xvfb.Error());
    TEnv display("DISPLAY", xvfb.Display().toUtf8());
    ASSERT_TRUE(SetActiveWindowProperty(0x1e00007u));
    TEnv wayland("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_EQ(GetForegroundWindow(), 0u);
    EXPECT_FALSE(SetForegroundWindow(0x1e00007u));
}
