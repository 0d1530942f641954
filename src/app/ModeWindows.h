// The one window of each run mode, created (and shown) as the application's main window.
// The program entry deletes it on close and ends the process with it.
#pragma once

#include "platform/SaverMode.h"

#include <QWidget>
#include <cstdint>

// Default and Configure: the settings dialog; FullScreen: the full-screen show (the preview
// inside the window XScreenSaverPreviewWindow names, else the hack inside the window
// XScreenSaverWindow names, when either does); Preview: the preview inside parentWindow. Any
// other mode has no window (nullptr).
QWidget* CreateModeWindow(TSaverMode mode, uint32_t parentWindow);

// CreateSettingsDialog is the settings dialog's own, dialog/ImageConfigFormP.h.
QWidget* CreateFullscreenShow();
// The show as a hack inside the screen-saver daemon's window.
QWidget* CreateHackWindow(uint32_t window);
// The preview inside Window (0: an ordinary window of its own).
QWidget* CreatePreviewWindowIn(uint32_t window);
