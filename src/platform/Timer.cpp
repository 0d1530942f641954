#include "platform/Timer.h"

TTimer::TTimer(QObject* owner) : QObject(owner) {
    FTimer.setTimerType(Qt::CoarseTimer);
    connect(&FTimer, &QTimer::timeout, this, [this] {
        if (OnTimer) OnTimer();
    });
    Rearm();
}

void TTimer::SetEnabled(bool enabled) {
    if (enabled == FEnabled) return;
    FEnabled = enabled;
    Rearm();
}

void TTimer::SetInterval(int milliseconds) {
    if (milliseconds == FInterval) return;
    FInterval = milliseconds;
    Rearm();
}

// The one place that decides whether the QTimer runs. Changing the interval of an enabled
// timer restarts the count, as the class library's timer does.
void TTimer::Rearm() {
    FTimer.stop();
    if (FEnabled && FInterval > 0) FTimer.start(FInterval);
}
