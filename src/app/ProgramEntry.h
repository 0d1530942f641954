// The program entry: parse the command line into the run mode, load the settings in every
// mode, then change the password or open the mode's one window and run the event loop.
#pragma once

#include "platform/SaverMode.h"

#include <QStringList>
#include <cstdint>

extern TSaverMode SaverMode;
// The X11 window id from the second argument (modes 4 and 5), 0 when absent or not a number.
extern uint32_t ParentWindow;
// The window that had the foreground when a full-screen show started (mode 3), or 0.
extern uint32_t PreviousForegroundWindow;

// What a first argument of exactly "--help" or "--version" asks for: the usage or the version
// on standard output, before (and instead of) the mode rules. Nothing else matches, not even
// "--HELP" or "--help=x": those keep their modes.
enum class TInfoRequest { None, Help, Version };
TInfoRequest InfoRequest(const QStringList& arguments);

// Sets the three values above from the arguments (program name excluded). Only the first
// argument's second character counts, upper-cased: 'A' + a second argument gives 5, 'C'
// gives 2, 'P' + a second argument gives 4, no argument or a lone 'A' or 'P' gives 1, any
// other character gives 3. A first argument of one character has no second character: it
// gives 3 as well (the full-screen show).
void ParseCommandLine(const QStringList& arguments);
// ParentWindow := the second argument as a decimal, "0x" or "$" hexadecimal 32-bit number
// (an X11 window id), 0 when it is not a number.
void ReadParentWindow(const QStringList& arguments);
// Calls PwdChangePasswordA of the system folder's "MPR.DLL" module (platform/SystemFolder.h)
// with "SCRSAVE", ParentWindow, 0, 0 and returns its result; -1 when the module or its export
// is missing. Never throws.
int32_t ChangeSaverPassword();

// Whether the located settings file belongs to no saver: the program runs under its own name
// ("imagesaver", as installed in bin/) and no "imagesaver.002" lies beside it. Such a run is
// not a saver: it writes nothing beside itself and tells what to do instead (BareProgramAdvice).
bool IsBareProgram();
// What to do instead, several lines: make a saver with the maker or `imagesaver-tool new`, or
// make one from the installed demo.
QString BareProgramAdvice();

int RunProgram(int argc, char** argv);
