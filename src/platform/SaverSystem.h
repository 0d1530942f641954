// The system-wide side effects of a running screen saver that exist on Windows and have no
// counterpart on a Linux desktop: the "a screen saver is running" flag and the application's
// hidden taskbar-button window. The calls stay here, in one place, so that a port to a
// system that has them fills these two functions and nothing else.
#pragma once

// Tells the system whether a screen saver runs. Nothing to do on Linux (the X server and the
// screen-saver daemon keep their own state).
void SetSystemSaverRunning(bool running);
// Hides the application's taskbar-button window. Qt creates none; nothing to do.
void HideApplicationTopWindow();
