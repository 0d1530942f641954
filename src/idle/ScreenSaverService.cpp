/*
 * Serves inhibitions under org.freedesktop.ScreenSaver once Claim has taken the name, without
 * queueing and without allowing replacement. Inhibit stores each cookie together with the caller's
 * bus name and watches that name. UnInhibit drops one cookie; DropCaller drops every cookie of a
 * caller that left the bus. Both go through AfterDrop, which emits Released() only when the count
 * falls from above zero to zero. The destructor unregisters the name and paths only if Claim
 * succeeded.
 */
#include "idle/ScreenSaverService.h"

#include <QDBusConnectionInterface>
#include <algorithm>

namespace {

const char* const kPaths[] = {"/org/freedesktop/ScreenSaver", "/ScreenSaver"};

} // namespace

TScreenSaverService::TScreenSaverService(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), FBus(bus) {
    FCallers.setConnection(bus);
    FCallers.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&FCallers, &QDBusServiceWatcher::serviceUnregistered, this,
            &TScreenSaverService::DropCaller);
}

TScreenSaverService::~TScreenSaverService() {
    if (!FOwned) return;
    for (const char* path : kPaths) FBus.unregisterObject(QLatin1String(path));
    FBus.unregisterService(QLatin1String(kScreenSaverName));
}

bool TScreenSaverService::Claim() {
    QDBusConnectionInterface* bus = FBus.interface();
    if (!bus) return false;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus->registerService(
        QLatin1String(kScreenSaverName), QDBusConnectionInterface::DontQueueService,
        QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return false;
    for (const char* path : kPaths)
        FBus.registerObject(QLatin1String(path), this, QDBusConnection::ExportScriptableSlots);
    FOwned = true;
    return true;
}

uint TScreenSaverService::Inhibit(const QString& application, const QString& reason) {
    // Calls made directly from C++ have no caller name, so they are neither watched nor dropped
    // when a caller leaves.
    const QString caller = calledFromDBus() ? message().service() : QString();
    while (FNextCookie == 0 || FHeld.count(FNextCookie)) ++FNextCookie;
    const uint cookie = FNextCookie++;
    FHeld[cookie] = {caller, application, reason};
    if (!caller.isEmpty()) FCallers.addWatchedService(caller);
    return cookie;
}

void TScreenSaverService::UnInhibit(uint cookie) {
    const int before = Count();
    FHeld.erase(cookie);
    AfterDrop(before);
}

void TScreenSaverService::DropCaller(const QString& caller) {
    const int before = Count();
    std::erase_if(FHeld, [&](const auto& held) { return held.second.Caller == caller; });
    FCallers.removeWatchedService(caller);
    AfterDrop(before);
}

void TScreenSaverService::AfterDrop(int before) {
    // An unknown cookie with nothing held, or a drop that leaves other inhibitions, emits nothing.
    if (before > 0 && FHeld.empty()) emit Released();
}
