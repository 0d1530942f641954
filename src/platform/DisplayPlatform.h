// Which Qt platform a program with windows starts on, decided before the QApplication exists:
// Qt ends the process with an abort when the platform it picks cannot start, so a missing or
// silent display is found here first and reported in one line. The saver and the maker both
// start through TQtStart.
#pragma once

#include "platform/SaverMode.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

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
    // Not empty: the mode cannot run here, and this says why in one line ("needs a display
    // (...)"), for the program's name to precede.
    QString Error;
};

// Modes 3 and 4 draw into X11 windows (the show, the preview, XScreenSaver's window) and
// run on the X server only; the dialog (modes 1 and 2) runs on whichever display answers,
// the session's own kind first. A platform the user set is kept unless its display is
// known not to answer.
TPlatformChoice ChoosePlatform(TSaverMode mode, const TDisplaySetup& setup);

// Reads the environment and tries each display that is named there.
TDisplaySetup ReadDisplaySetup();

// The start of a program with windows, made before its QApplication and kept as long as that:
// reads the environment and chooses the platform for `mode` (the saver's run modes; the
// maker runs as the settings dialog, TSaverMode::Default). When no display serves, it prints
// "PROGRAM: needs a display (...)" to stderr and Ready() is false: the program ends with
// status 1 before Qt could abort it. Else Argc() and Argv() are the program's arguments with
// Qt's own "-platform NAME" option put in after the program's name (Qt takes it out again;
// the environment stays as it was, so that programs started from here choose their own).
class TQtStart {
public:
    TQtStart(const char* program, TSaverMode mode, int argc, char** argv);
    bool Ready() const { return FReady; }
    int& Argc() { return FArgc; }
    char** Argv() { return FArgv.data(); }
    // Qt has its own connection now: the check's may go without the server resetting.
    void QtConnected() { FDisplay.XConnection.reset(); }

private:
    TDisplaySetup FDisplay;
    bool FReady = false;
    QByteArray FPlatform;
    std::vector<char*> FArgv;
    int FArgc = 0;
};
