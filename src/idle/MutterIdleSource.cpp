/*
 * Follows Mutter's IdleMonitor over the session bus. Open makes a source only when the bus is
 * connected and the service is registered. Watch drops both current watches and adds one idle
 * watch of the delay. When that watch fires, OnWatchFired adds a user-active watch and emits
 * Idle(); when the active watch fires, it emits Active(). FIdle keeps either signal from
 * repeating. If Mutter leaves the bus, the ids are cleared and Failed() is emitted.
 */
#include "idle/MutterIdleSource.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString kInterface = QStringLiteral("org.gnome.Mutter.IdleMonitor");

QDBusMessage Call(const QString& method, const QVariantList& args = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(args);
    return call;
}

} // namespace

std::unique_ptr<TIdleSource> TMutterIdleSource::Open(QString* why) {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        *why = QStringLiteral("no session bus");
        return nullptr;
    }
    if (!bus.interface()->isServiceRegistered(kService).value()) {
        *why = QStringLiteral("no %1 on the session bus (not a GNOME session)").arg(kService);
        return nullptr;
    }
    return std::unique_ptr<TIdleSource>(new TMutterIdleSource(bus));
}

TMutterIdleSource::TMutterIdleSource(const QDBusConnection& bus)
    : FBus(bus), FOwner(kService, bus, QDBusServiceWatcher::WatchForUnregistration) {
    FBus.connect(kService, kPath, kInterface, QStringLiteral("WatchFired"), this,
                 SLOT(OnWatchFired(uint)));
    connect(&FOwner, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        FIdleWatch = FActiveWatch = 0;
        emit Failed(QStringLiteral("Mutter's idle monitor left the session bus"));
    });
}

qint64 TMutterIdleSource::IdleMs() {
    const QDBusReply<qulonglong> idle = FBus.call(Call(QStringLiteral("GetIdletime")));
    // A blocking call; any D-Bus error yields -1.
    return idle.isValid() ? qint64(idle.value()) : -1;
}

uint TMutterIdleSource::AddWatch(const QString& method, const QVariantList& args) {
    const QDBusReply<uint> id = FBus.call(Call(method, args));
    return id.isValid() ? id.value() : 0;
}

void TMutterIdleSource::RemoveWatch(uint& id) {
    // The removal is sent without waiting for a reply, and the id is cleared even when it was
    // already 0.
    if (id) FBus.call(Call(QStringLiteral("RemoveWatch"), {id}), QDBus::NoBlock);
    id = 0;
}

void TMutterIdleSource::Watch(qint64 delayMs) {
    RemoveWatch(FIdleWatch);
    RemoveWatch(FActiveWatch);
    FIdle = false;
    FIdleWatch = AddWatch(QStringLiteral("AddIdleWatch"),
                          {QVariant::fromValue(qulonglong(std::max<qint64>(delayMs, 1)))});
    if (!FIdleWatch) emit Failed(QStringLiteral("Mutter's idle monitor refused the idle watch"));
}

void TMutterIdleSource::OnWatchFired(uint id) {
    // 0 is the id of no watch, so a fired id of 0 could otherwise match a cleared FIdleWatch or
    // FActiveWatch.
    if (id == 0) return;
    // The idle watch can fire again while still idle; FIdle ignores it until Active() has come.
    if (id == FIdleWatch && !FIdle) {
        FIdle = true;
        // One-shot: Mutter removes it once it fired.
        FActiveWatch = AddWatch(QStringLiteral("AddUserActiveWatch"), {});
        emit Idle();
    } else if (id == FActiveWatch && FIdle) {
        // The user-active watch fires only once, so its id is cleared rather than removed.
        FActiveWatch = 0;
        FIdle = false;
        emit Active();
    }
}
