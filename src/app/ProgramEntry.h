// The program entry: parse the command line into the run mode, load the settings in every
// mode, then change the password or open the mode's one window and run the event loop.
#pragma once

#include <QStringList>
#include <cstdint>

// 1 settings dialog, 2 settings dialog (/c), 3 full-screen show, 4 preview, 5 password change.
extern int32_t SaverMode;
// The X11 window id from the second argument (modes 4 and 5), 0 when absent or not a number.
extern uint32_t ParentWindow;
// The window that had the foreground when a full-screen show started (mode 3), or 0.
extern uint32_t PreviousForegroundWindow;

int RunProgram(int argc, char** argv);
