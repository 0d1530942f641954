// The desktop's own blanking and locking times, which come whatever the saver does: when one
// comes before the saver's delay the show never gets its turn, and --status warns. Read only,
// nothing of the desktop's is changed.
//   GNOME (XDG_CURRENT_DESKTOP names it): org.gnome.desktop.session idle-delay, through
//     gsettings (seconds, 0: never);
//   KDE: kscreenlockerrc [Daemon] Autolock (default true) and Timeout (minutes, default 5);
//   X11: the X server's own screen saver timeout (xset s).
#pragma once

#include <QString>
#include <QStringList>

struct TDesktopTimeout {
    QString What;   // "GNOME's screen blanking (org.gnome.desktop.session idle-delay)"
    qint64 Ms;      // after this much idle time; 0: never
    QString Change; // what the user does to let the saver come first
};

QList<TDesktopTimeout> DesktopTimeouts();

// A line per timeout that comes no later than `delayMs`: "warning: ...".
QStringList EarlierTimeoutWarnings(const QList<TDesktopTimeout>& timeouts, qint64 delayMs);
