// The session's lock as logind tells it on the system bus: Lock when the session is to lock
// (its lock screen comes), Unlock when it is unlocked. The session is logind's "auto" one: the
// caller's, or the user's graphical session for a program outside it (a systemd user unit).
// Without a system bus or logind nothing comes, and Followed() says so.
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

private:
    QDBusConnection FBus;
    QString FSession; // the session's object path; empty when not followed
    QString FWhy;     // why it is not followed
    bool FLocked = false;
};
