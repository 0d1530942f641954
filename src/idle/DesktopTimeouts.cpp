/*
 * Collects the blanking and locking times the desktop applies by itself, one TDesktopTimeout per
 * source it can read. GNOME's comes from a gsettings subprocess, KDE's from its locker file, and
 * under X11 it reads the X server's screen saver timeout and, when a window of the XScreenSaver
 * daemon is found over xcb, the ~/.xscreensaver file. XScreenSaverTimeoutMs turns that file's text
 * into milliseconds. EarlierTimeoutWarnings then compares the list with the saver's delay. Each
 * source is only read; nothing is written.
 */
#include "idle/DesktopTimeouts.h"

#include "idle/IdleSetup.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <xcb/xcb.h>

namespace {

// XDG_CURRENT_DESKTOP may list several names joined by colons, such as "ubuntu:GNOME", so each
// entry is compared without case. When it is unset, the empty value matches no name.
bool DesktopIs(const QString& name) {
    return qEnvironmentVariable("XDG_CURRENT_DESKTOP")
        .split(u':')
        .contains(name, Qt::CaseInsensitive);
}

// "uint32 300" as gsettings prints it; -1 when it cannot be read.
qint64 GnomeIdleDelayS() {
    // Without a gsettings program no process is started, and -1 makes DesktopTimeouts leave GNOME
    // out.
    if (QStandardPaths::findExecutable(QStringLiteral("gsettings")).isEmpty()) return -1;
    QProcess gsettings;
    gsettings.start(QStringLiteral("gsettings"),
                    {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.session"),
                     QStringLiteral("idle-delay")});
    // The wait is bounded at 5 s. A timeout or a nonzero exit also gives -1.
    if (!gsettings.waitForFinished(5000) || gsettings.exitCode() != 0) return -1;
    bool number = false;
    const qint64 seconds =
        QString::fromUtf8(gsettings.readAllStandardOutput()).section(u' ', -1).toLongLong(&number);
    return number ? seconds : -1;
}

// What the X server says of its blanking.
struct TXBlanking {
    qint64 ServerTimeoutS = -1;   // its own screen saver's timeout; -1 without an X server
    bool XScreenSaverRuns = false; // XScreenSaver's daemon runs on it
};

// True when a child of the root window carries _SCREENSAVER_VERSION: the daemon's own window,
// by which xscreensaver-command finds it.
bool XScreenSaverDaemonRuns(xcb_connection_t* connection) {
    const char name[] = "_SCREENSAVER_VERSION";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    const xcb_atom_t version = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (version == XCB_ATOM_NONE) return false; // nobody ever named it
    // Only the first screen's root window is searched.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    bool runs = false;
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        // The search stops at the first child whose property has type STRING. Every reply is
        // freed, including a null one.
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !runs; ++i) {
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, children[i], version, XCB_ATOM_STRING, 0, 16),
                nullptr);
            runs = property && property->type == XCB_ATOM_STRING;
            std::free(property);
        }
    }
    std::free(tree);
    return runs;
}

// Nothing under a Wayland session, whose X server (XWayland) sees no Wayland input.
TXBlanking ReadXBlanking() {
    TXBlanking blanking;
    // With DISPLAY unset or WAYLAND_DISPLAY set, the defaults are returned: a timeout of -1 and no
    // daemon, so neither X entry is added.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return blanking;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (!xcb_connection_has_error(connection)) {
        xcb_get_screen_saver_reply_t* reply = xcb_get_screen_saver_reply(
            connection, xcb_get_screen_saver(connection), nullptr);
        // The timeout is in seconds. A value of 0 passes into Ms as 0, which
        // EarlierTimeoutWarnings treats as never.
        if (reply) blanking.ServerTimeoutS = reply->timeout;
        std::free(reply);
        blanking.XScreenSaverRuns = XScreenSaverDaemonRuns(connection);
    }
    // The connection is released even when it reported an error.
    xcb_disconnect(connection);
    return blanking;
}

// "H:MM:SS", "M:SS" or whole minutes, as XScreenSaver writes times; nothing for anything else.
std::optional<qint64> ClockSeconds(const QString& text) {
    const QStringList parts = text.split(u':');
    if (parts.size() > 3) return std::nullopt;
    qint64 seconds = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // At most nine digits per part keeps the hours, minutes and seconds arithmetic far from
        // qint64 overflow. An empty part passes this test but fails toLongLong, so a missing
        // timeout yields nothing.
        bool number = part.size() <= 9 && std::all_of(part.begin(), part.end(),
                                                       [](QChar c) { return c.isDigit(); });
        const qint64 value = number ? part.toLongLong(&number) : 0;
        if (!number || (i > 0 && value >= 60)) return std::nullopt;
        seconds = seconds * 60 + value;
    }
    // Examples: "1:30:00" gives (1*60+30)*60 = 5400 s, "5:00" gives 300 s, and the single part
    // "15" counts as minutes and gives 900 s.
    return parts.size() == 1 ? seconds * 60 : seconds;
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
        // A missing file or missing key gives autolock on after 5 minutes, so under KDE this entry
        // is always added (300000 ms by default). With autolock off the time becomes 0, meaning
        // never.
        const bool autolock = locker.value(QStringLiteral("Daemon/Autolock"), true).toBool();
        const qint64 minutes = locker.value(QStringLiteral("Daemon/Timeout"), 5).toLongLong();
        timeouts << TDesktopTimeout{
            QStringLiteral("KDE's screen locking (kscreenlockerrc [Daemon] Timeout)"),
            autolock ? minutes * 60 * 1000 : 0,
            QStringLiteral("System Settings > Screen Locking: lock automatically later, or not")};
    }
    const TXBlanking x = ReadXBlanking();
    if (x.ServerTimeoutS >= 0)
        timeouts << TDesktopTimeout{QStringLiteral("the X server's screen saver (xset q)"),
                                    x.ServerTimeoutS * 1000, QStringLiteral("xset s off")};
    if (x.XScreenSaverRuns) {
        QFile settings(QDir::homePath() + QStringLiteral("/.xscreensaver"));
        timeouts << TDesktopTimeout{
            QStringLiteral("XScreenSaver's blanking (~/.xscreensaver timeout)"),
            XScreenSaverTimeoutMs(settings.open(QIODevice::ReadOnly) ? settings.read(1 << 20)
                                                                     : QByteArray()),
            QStringLiteral("xscreensaver-settings: Blank After, later (or Mode: Disable Screen "
                           "Saver), or stop the XScreenSaver daemon")};
    }
    return timeouts;
}

qint64 XScreenSaverTimeoutMs(const QByteArray& settings) {
    constexpr qint64 kDaemonDefaultMs = 10 * 60 * 1000;
    QString timeout;
    for (const QString& line : QString::fromUtf8(settings).split(u'\n')) {
        // The name is cut at the first colon and the value keeps everything after it, so "timeout:
        // 0:10:00" keeps its clock whole. Mode "off" returns at once; otherwise the last timeout
        // line wins.
        const QString name = line.section(u':', 0, 0).trimmed();
        const QString value = line.section(u':', 1).trimmed();
        if (name == u"mode" && value == u"off") return 0;
        if (name == u"timeout") timeout = value;
    }
    const std::optional<qint64> seconds = ClockSeconds(timeout);
    return seconds ? *seconds * 1000 : kDaemonDefaultMs;
}

QStringList EarlierTimeoutWarnings(const QList<TDesktopTimeout>& timeouts, qint64 delayMs) {
    QStringList warnings;
    for (const TDesktopTimeout& timeout : timeouts) {
        // A timeout of 0 (never) is skipped, and one equal to the delay still warns. Example:
        // GNOME at 300000 ms with a 5m delay warns "after 300 s idle, before the saver's delay of
        // 300 s".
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
