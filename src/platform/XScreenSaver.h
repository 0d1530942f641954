// What a saver needs to run as an XScreenSaver hack: the window the daemon gives it, and
// the lock that lets only one of the daemon's per-monitor processes play the music.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// An X11 window id written in decimal or as 0x hexadecimal (the form XScreenSaver passes),
// blanks around it allowed. 0 when the text is empty, not a number, negative, has trailing
// characters or does not fit in 32 bits (0 is never a window).
uint32_t ParseWindowId(const QString& text);

// The window a hack must draw into: $XSCREENSAVER_WINDOW when it holds a window id, else the
// id after "--window-id" (or "-window-id") in `args`, the form the settings program appends
// for its preview. 0 when neither names a window.
uint32_t XScreenSaverWindow(const QStringList& args);

// The settings program's preview window: the id after "--window-id" (or "-window-id") in
// `args`, whatever $XSCREENSAVER_WINDOW says (the daemon never passes the option). 0 when the
// command line names no window.
uint32_t XScreenSaverPreviewWindow(const QStringList& args);

// The lock file shared by the hack processes of one saver folder:
// $XDG_RUNTIME_DIR/imagesaver-music-<uid>-<hash>.lock, or the same name in /tmp when the
// runtime folder is not set. The hash is over the folder's canonical path, so two spellings
// of one folder share one lock.
QString MusicLockPath(const QString& saverFolder);

// True when this process is to play the saver's music: it took (or already holds) the
// exclusive lock of MusicLockPath, which it keeps until it ends (the kernel drops it then,
// even on a crash). False when another process holds it. When no lock can be had at all
// (the file cannot be opened or belongs to another user) it also returns true: every
// monitor playing is better than silence on a single monitor.
bool TakeMusicLock(const QString& saverFolder);
