/*
 * Turns lock signals into SessionLocked and SessionUnlocked. The desktop screen saver names'
 * ActiveChanged arrives on the session bus, and logind's Lock and Unlock for this process's
 * session arrive on the system bus. Both kinds lead to OnLock and OnUnlock. FWhy keeps the reason
 * logind could not be followed, and StatusLine reports it.
 */
#include "idle/SessionLock.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kSessionInterface = QStringLiteral("org.freedesktop.login1.Session");

} // namespace

TSessionLock::TSessionLock(QObject* parent)
    : QObject(parent), FBus(QDBusConnection::systemBus()) {
    QDBusConnection sessionBus = QDBusConnection::sessionBus();
    // The session bus subscriptions come before any system bus check, so the desktop's lock still
    // works without logind; an empty path matches the signal from any object path.
    for (const QString& saver :
         {QStringLiteral("org.gnome.ScreenSaver"), QStringLiteral("org.freedesktop.ScreenSaver")})
        sessionBus.connect(saver, QString(), saver, QStringLiteral("ActiveChanged"), this,
                        SLOT(OnActiveChanged(bool)));
    if (!FBus.isConnected()) {
        FWhy = QStringLiteral("no system bus");
        return;
    }
    const QDBusReply<QDBusObjectPath> session = FBus.call(
        QDBusMessage::createMethodCall(kLogin1, QStringLiteral("/org/freedesktop/login1"),
                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                       QStringLiteral("GetSession"))
        << QStringLiteral("auto"));
    if (!session.isValid()) {
        FWhy = QStringLiteral("logind knows no session of this user (%1)")
                   .arg(session.error().message());
        return;
    }
    FSession = session.value().path();
    FBus.connect(kLogin1, FSession, kSessionInterface, QStringLiteral("Lock"), this,
                 SLOT(OnLock()));
    FBus.connect(kLogin1, FSession, kSessionInterface, QStringLiteral("Unlock"), this,
                 SLOT(OnUnlock()));
}

QString TSessionLock::StatusLine() const {
    return Followed() ? QStringLiteral("session lock: logind's Lock or the desktop's screen saver "
                                       "ends the show")
                      : QStringLiteral("session lock: the desktop's screen saver ends the show; "
                                       "logind's Lock is not followed (%1)")
                            .arg(FWhy);
}

void TSessionLock::OnActiveChanged(bool active) {
    if (active)
        OnLock();
    else
        OnUnlock();
}

void TSessionLock::OnLock() {
    FLocked = true;
    emit SessionLocked();
}

void TSessionLock::OnUnlock() {
    // Unlock without a lock first emits nothing, so a second unlock signal from the other source
    // gives no second SessionUnlocked; OnLock has no such guard and emits on each lock signal.
    if (!FLocked) return;
    FLocked = false;
    emit SessionUnlocked();
}
