// The desktop's own blanking and locking times, which come whatever the saver does: when one
// comes before the saver's delay the show never gets its turn, and --status warns. Read only,
// nothing of the desktop's is changed.
//   GNOME (XDG_CURRENT_DESKTOP names it): org.gnome.desktop.session idle-delay, through
//     gsettings (seconds, 0: never);
//   KDE: kscreenlockerrc [Daemon] Autolock (default true) and Timeout (minutes, default 5);
//   X11: the X server's own screen saver timeout (xset s), and XScreenSaver's (the timeout of
//     ~/.xscreensaver) while its daemon runs on the display.
#pragma once

#include <QString>
#include <QStringList>

struct TDesktopTimeout {
    QString What;   // "GNOME's screen blanking (org.gnome.desktop.session idle-delay)"
    qint64 Ms;      // after this much idle time; 0: never
    QString Change; // what the user does to let the saver come first
};

QList<TDesktopTimeout> DesktopTimeouts();

// XScreenSaver's blanking time in the text of ~/.xscreensaver: its "timeout:" (H:MM:SS, M:SS
// or whole minutes), the daemon's 10 minutes when that is missing or unreadable, 0 (never)
// in mode "off".
qint64 XScreenSaverTimeoutMs(const QByteArray& settings);

// A line per timeout that comes no later than `delayMs`: "warning: ...".
QStringList EarlierTimeoutWarnings(const QList<TDesktopTimeout>& timeouts, qint64 delayMs);
