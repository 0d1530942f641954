// Which Qt platform a run mode starts on, decided before the QApplication exists: Qt ends the
// process with an abort when the platform it picks cannot start, so a missing or silent
// display is found here first and reported in one line.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

struct xcb_connection_t;

// What the environment offers. `Platform` is QT_QPA_PLATFORM as set by the user (empty when
// not set); the Answers flags say that a server was actually reached.
struct TDisplaySetup {
    QString Platform;
    QString XDisplay; // DISPLAY, empty when not set
    bool XAnswers = false;
    // The connection that found the X server answering, held until Qt has its own: a server
    // with no other client resets when its last client leaves and refuses the next one (Qt)
    // until it has. Null when none was made.
    std::shared_ptr<xcb_connection_t> XConnection;
    QString WaylandDisplay;      // WAYLAND_DISPLAY, empty when not set
    bool WaylandAnswers = false; // a compositor answers and Qt has its Wayland plugin
    bool WaylandSession = false; // XDG_SESSION_TYPE is "wayland"
};

struct TPlatformChoice {
    // The platform Qt is to start (a ';'-separated list it tries in order), in the form of
    // QT_QPA_PLATFORM; empty: the user's own setting stands.
    QString Platform;
    // Not empty: the mode cannot run here, and this is the one line that says why.
    QString Error;
};

// Modes 3 and 4 draw into X11 windows (the show, the preview, XScreenSaver's window) and
// run on the X server only; the dialog (modes 1 and 2) runs on whichever display answers,
// the session's own kind first. A platform the user set is kept unless its display is
// known not to answer.
TPlatformChoice ChoosePlatform(int32_t mode, const TDisplaySetup& setup);

// Reads the environment and tries each display that is named there.
TDisplaySetup ReadDisplaySetup();
