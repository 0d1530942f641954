// Which Qt platform a program with windows starts on, decided before the QApplication exists:
// Qt ends the process with an abort when the platform it picks cannot start, so a missing or
// silent display is found here first and reported in one line. The saver and the maker both
// start through TQtStart.
#pragma once

#include "platform/SaverMode.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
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

// What the windows of a run mode need of the display.
enum class TDisplayUse {
    // Ordinary windows (the dialog, the maker): any display that answers, the session's own
    // kind first.
    Dialog,
    // The full-screen show: a native Wayland client wherever a compositor answers on
    // WAYLAND_DISPLAY (not XWayland, whose windows a compositor may not put over every
    // output), else the X server.
    FullScreen,
    // Drawing into a window named by its X11 id (the preview in a host window, XScreenSaver's
    // window): the X server only, even where the user set Wayland, which cannot reach such a
    // window.
    XWindow,
};

// The use of the saver's run mode with these arguments (those after the program's name):
// Default and Configure are the dialog, Preview an X window; FullScreen is the show unless
// the arguments or the environment name XScreenSaver's window.
TDisplayUse DisplayUseOf(TSaverMode mode, const QStringList& args);

// The platform for that use. A platform the user set is kept unless its display is known
// not to answer, or it is Wayland and the use XWindow.
TPlatformChoice ChoosePlatform(TDisplayUse use, const TDisplaySetup& setup);

// Reads the environment and tries each display named there that `use` may take: the X
// server is left unasked for a full-screen show where a compositor answers (and the user
// named no other platform first).
TDisplaySetup ReadDisplaySetup(TDisplayUse use);

// The start of a program with windows, made before its QApplication and kept as long as that:
// reads the environment and chooses the platform for `mode` with the program's arguments
// (DisplayUseOf: the saver's run modes; the maker runs as the settings dialog, TSaverMode::Default). When
// no display serves, it prints "PROGRAM: needs a display (...)" to stderr and Ready() is
// false: the program ends with status 1 before Qt could abort it. Else Argc() and Argv() are
// the program's arguments with Qt's own "-platform NAME" option put in after the program's
// name (Qt takes it out again; the environment stays as it was, so that programs started from
// here choose their own).
class TQtStart {
public:
    TQtStart(const char* program, TSaverMode mode, int argc, char** argv);
    bool Ready() const { return FReady; }
    int& Argc() { return FArgc; }
    char** Argv() { return FArgv.data(); }
    // Qt has its own connection now: the check's may go without the server resetting.
    void QtConnected() { FDisplay.XConnection.reset(); }

private:
    TDisplayUse FUse;
    TDisplaySetup FDisplay;
    bool FReady = false;
    QByteArray FPlatform;
    std::vector<char*> FArgv;
    int FArgc = 0;
};
