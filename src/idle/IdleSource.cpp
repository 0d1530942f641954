#include "idle/IdleSource.h"

#include "idle/MutterIdleSource.h"
#include "idle/WaylandIdleSource.h"
#include "idle/XSyncIdleSource.h"

#include <QStringList>

namespace {

// GNOME's own monitor first (on X11 too: it obeys GNOME's session inhibitors), then a Wayland
// compositor's own protocols (ext-idle-notify-v1 is the newer one); the X server's counter
// only outside a Wayland session, where it misses Wayland windows' input.
const TIdleSourceKind kKinds[] = {
    {kMutterSourceName, TMutterIdleSource::Open},
    {kExtIdleNotifySourceName, TWaylandIdleSource::OpenExtIdleNotify},
    {kKdeIdleSourceName, TWaylandIdleSource::OpenKdeIdle},
    {kXSyncSourceName, TXSyncIdleSource::Open},
};

} // namespace

std::span<const TIdleSourceKind> IdleSourceKinds() {
    return kKinds;
}

std::unique_ptr<TIdleSource> OpenIdleSource(QString* why) {
    QStringList reasons;
    for (const TIdleSourceKind& kind : IdleSourceKinds()) {
        QString reason;
        if (std::unique_ptr<TIdleSource> source = kind.Open(&reason)) return source;
        reasons << QStringLiteral("%1: %2").arg(QLatin1String(kind.Name), reason);
    }
    *why = QStringLiteral("no idle source in this session (%1)")
               .arg(reasons.join(QStringLiteral("; ")));
    return nullptr;
}
