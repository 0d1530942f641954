// The one window of each run mode, created (and shown) as the application's main window.
// The program entry deletes it on close and ends the process with it.
#pragma once

#include <QWidget>
#include <cstdint>

// Modes 1 and 2: the settings dialog; 3: the full-screen show; 4: the preview inside
// ParentWindow. Any other mode has no window (nullptr).
QWidget* CreateModeWindow(int32_t mode);

QWidget* CreateSettingsDialog();
QWidget* CreateFullscreenShow();
QWidget* CreatePreviewWindow();
