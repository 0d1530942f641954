// GNOME's idle time (on Wayland and on X11): Mutter's org.gnome.Mutter.IdleMonitor on the
// session bus. An idle watch of the delay fires each time the session has been idle that
// long; a user-active watch fires once at the next input. Mutter holds idle watches back
// while the session is inhibited for idleness (org.gnome.SessionManager's inhibitors, which
// video players and browsers take), so no inhibition of its own is needed here. Watches
// belong to the bus connection that added them and go with it.
#pragma once

#include "idle/IdleSource.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

inline constexpr const char* kMutterSourceName = "GNOME Mutter IdleMonitor";

class TMutterIdleSource : public TIdleSource {
    Q_OBJECT
public:
    static std::unique_ptr<TIdleSource> Open(QString* why);

    QString Name() const override { return QLatin1String(kMutterSourceName); }
    qint64 IdleMs() override;
    void Watch(qint64 delayMs) override;

private slots:
    void OnWatchFired(uint id);

private:
    explicit TMutterIdleSource(const QDBusConnection& bus);
    // The watch's id; 0 (Mutter's ids start at 1) when Mutter refused it.
    uint AddWatch(const QString& method, const QVariantList& args);
    void RemoveWatch(uint& id);

    QDBusConnection FBus;
    QDBusServiceWatcher FOwner; // Mutter leaving the bus ends the source
    uint FIdleWatch = 0;
    uint FActiveWatch = 0;
    bool FIdle = false; // Idle() came and Active() not yet
};
