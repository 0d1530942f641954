// The session's lock as logind tells it on the system bus: Lock when the session is to lock
// (its lock screen comes), Unlock when it is unlocked. The session is logind's "auto" one: the
// caller's, or the user's graphical session for a program outside it (a systemd user unit).
// Without a system bus or logind that part is missing, and Followed() says so. Besides, the
// desktop's own screen saver going active and inactive on the session bus counts as lock and
// unlock: GNOME Shell's org.gnome.ScreenSaver and KDE's org.freedesktop.ScreenSaver, each
// ActiveChanged(bool) (where imagesaver-idle owns the latter name itself, none comes).
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class TSessionLock : public QObject {
    Q_OBJECT
public:
    explicit TSessionLock(QObject* parent = nullptr);

    bool Followed() const { return !FSession.isEmpty(); }
    bool Locked() const { return FLocked; }
    // One line for --status.
    QString StatusLine() const;

signals:
    void SessionLocked();
    void SessionUnlocked();

private slots:
    void OnLock();
    void OnUnlock();
    void OnActiveChanged(bool active);

private:
    QDBusConnection FBus; // the system bus
    QString FSession; // the session's object path; empty when not followed
    QString FWhy;     // why it is not followed
    bool FLocked = false;
};
