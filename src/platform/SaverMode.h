// The run mode the command line chooses. The numbers are the modes' own (1..5): the program
// entry's rules and messages count them so.
#pragma once

#include <cstdint>

enum class TSaverMode : int32_t {
    Default = 1,        // the settings dialog: no argument, or "/a" or "/p" without a window
    Configure = 2,      // "/c": the settings dialog
    FullScreen = 3,     // "/s" and any other first argument: the full-screen show
    Preview = 4,        // "/p WINDOW": the preview inside WINDOW
    PasswordChange = 5, // "/a WINDOW": the password change, owned by WINDOW
};
