// The foreground window on X11: the window manager's _NET_ACTIVE_WINDOW on the root window.
// Without an X server, under a Wayland session (WAYLAND_DISPLAY set: the compositor keeps the
// focus), or under a window manager that does not keep that property, there is no foreground
// window (0) and giving it back does nothing.
#pragma once

#include <cstdint>

// The X11 id of the active window, or 0.
uint32_t GetForegroundWindow();
// Asks the window manager to activate the window; false when that could not be asked.
bool SetForegroundWindow(uint32_t window);
