// The compositor's own idle notification on a Wayland session: ext-idle-notify-v1 (KDE Plasma
// 6, newer wlroots, Hyprland, niri, COSMIC) or, where that is missing, org_kde_kwin_idle
// (KWin 5, wlroots 0.15 and sway 1.7). Both are one watch per delay on the first seat: the
// compositor says "idle" once the seat had no input for the delay and "resumed" at the next
// input, and holds "idle" back while a client inhibits idleness (a video player's idle
// inhibitor), so the program needs no inhibition of its own here. The compositor never tells
// the idle time itself.
#pragma once

#include "idle/IdleSource.h"

struct wl_display;
struct wl_proxy;
struct wl_seat;
class QSocketNotifier;

inline constexpr const char* kExtIdleNotifySourceName = "Wayland ext-idle-notify-v1";
inline constexpr const char* kKdeIdleSourceName = "Wayland org_kde_kwin_idle";

// One of the two protocols: its manager's interface name and how a watch is made and freed.
struct TWaylandIdleProtocol;

class TWaylandIdleSource : public TIdleSource {
    Q_OBJECT
public:
    static std::unique_ptr<TIdleSource> OpenExtIdleNotify(QString* why);
    static std::unique_ptr<TIdleSource> OpenKdeIdle(QString* why);
    ~TWaylandIdleSource() override;

    QString Name() const override;
    qint64 IdleMs() override { return -1; }
    void Watch(qint64 delayMs) override;

    // The compositor's events, from the protocols' listeners.
    void OnIdled();
    void OnResumed();

private:
    TWaylandIdleSource(const TWaylandIdleProtocol& protocol, wl_display* display,
                       wl_proxy* manager, wl_seat* seat);
    static std::unique_ptr<TIdleSource> Open(const TWaylandIdleProtocol& protocol,
                                             QString* why);
    void ReadEvents();
    void Flush();

    const TWaylandIdleProtocol& FProtocol;
    wl_display* FDisplay;
    wl_proxy* FManager;
    wl_seat* FSeat;
    wl_proxy* FWatch = nullptr; // the current delay's notification object
    bool FIdle = false;         // Idle() came and Active() not yet
    QSocketNotifier* FNotifier = nullptr;
};
