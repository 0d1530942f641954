#include "idle/DesktopTimeouts.h"

#include "idle/IdleSetup.h"

#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <cstdlib>
#include <xcb/xcb.h>

namespace {

bool DesktopIs(const QString& name) {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
        .split(u':')
        .contains(name, Qt::CaseInsensitive);
}

// "uint32 300" as gsettings prints it; -1 when it cannot be read.
qint64 GnomeIdleDelayS() {
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) return -1;
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.session"),
                     QStringLiteral("idle-delay")});
    if (!gsettings.waitForFinished(5000) || gsettings.exitCode() != 0) return -1;
    bool number = false;
    const qint64 seconds =
        QString::fromUtf8(gsettings.readAllStandardOutput()).section(u' ', -1).toLongLong(&number);
    return number ? seconds : -1;
}

// The X server's screen saver timeout in seconds; -1 without an X server.
qint64 XServerTimeoutS() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return -1;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    qint64 seconds = -1;
    if (!xcb_connection_has_error(connection)) {
        xcb_get_screen_saver_reply_t* reply = xcb_get_screen_saver_reply(
            connection, xcb_get_screen_saver(connection), nullptr);
        if (reply) seconds = reply->timeout;
        std::free(reply);
    }
    xcb_disconnect(connection);
    return seconds;
}

} // namespace

QList<TDesktopTimeout> DesktopTimeouts() {
    QList<TDesktopTimeout> timeouts;
    if (DesktopIs(QStringLiteral("GNOME"))) {
        const qint64 seconds = GnomeIdleDelayS();
        if (seconds >= 0)
            timeouts << TDesktopTimeout{
                QStringLiteral("GNOME's screen blanking (org.gnome.desktop.session idle-delay)"),
                seconds * 1000,
                QStringLiteral("Settings > Power > Screen Blank, or gsettings set "
                               "org.gnome.desktop.session idle-delay 0")};
    }
    if (DesktopIs(QStringLiteral("KDE"))) {
        const QSettings locker(UserConfigHome() + QStringLiteral("/kscreenlockerrc"),
                               QSettings::IniFormat);
        const bool autolock = locker.value(QStringLiteral("Daemon/Autolock"), true).toBool();
        const qint64 minutes = locker.value(QStringLiteral("Daemon/Timeout"), 5).toLongLong();
        timeouts << TDesktopTimeout{
            QStringLiteral("KDE's screen locking (kscreenlockerrc [Daemon] Timeout)"),
            autolock ? minutes * 60 * 1000 : 0,
            QStringLiteral("System Settings > Screen Locking: lock automatically later, or not")};
    }
    const qint64 xSeconds = XServerTimeoutS();
    if (xSeconds >= 0)
        timeouts << TDesktopTimeout{QStringLiteral("the X server's screen saver (xset q)"),
                                    xSeconds * 1000, QStringLiteral("xset s off")};
    return timeouts;
}

QStringList EarlierTimeoutWarnings(const QList<TDesktopTimeout>& timeouts, qint64 delayMs) {
    QStringList warnings;
    for (const TDesktopTimeout& timeout : timeouts) {
        if (timeout.Ms <= 0 || timeout.Ms > delayMs) continue;
        warnings << QStringLiteral("warning: %1 comes after %2 s idle, before the saver's delay "
                                   "of %3 s: %4")
                        .arg(timeout.What)
                        .arg(timeout.Ms / 1000)
                        .arg(delayMs / 1000)
                        .arg(timeout.Change);
    }
    return warnings;
}
