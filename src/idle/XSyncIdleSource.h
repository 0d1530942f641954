// The X server's idle time: the SYNC extension's IDLETIME system counter (milliseconds since
// the last input, or since the last XResetScreenSaver: a video player's heartbeat holds it
// down by itself), watched with two alarms on a connection of its own. A PositiveComparison
// alarm at the delay fires once when the counter reaches it; a NegativeComparison alarm just
// under the delay then fires when input drops the counter below it. An alarm without delta
// fires once and goes inactive, so each is changed (re-armed) when it is needed next.
#pragma once

#include "idle/IdleSource.h"

#include <cstdint>

struct xcb_connection_t;
class QSocketNotifier;

inline constexpr const char* kXSyncSourceName = "X11 XSync IDLETIME";

class TXSyncIdleSource : public TIdleSource {
    Q_OBJECT
public:
    static std::unique_ptr<TIdleSource> Open(QString* why);
    ~TXSyncIdleSource() override;

    QString Name() const override;
    qint64 IdleMs() override;
    void Watch(qint64 delayMs) override;

private:
    TXSyncIdleSource(xcb_connection_t* connection, uint32_t counter, uint8_t alarmNotify);
    // Serves every event the connection holds; called when its socket is readable and after
    // each round trip (a reply may have brought events in behind it).
    void ReadEvents();
    void ReadEventsSoon();
    // Sets Alarm to fire once when the counter passes Test against ValueMs.
    void Arm(uint32_t alarm, uint32_t test, qint64 valueMs);
    void ArmIdle();
    void ArmActive();

    xcb_connection_t* FConnection;
    uint32_t FCounter;
    uint8_t FAlarmNotify; // the event code of an alarm notification
    uint32_t FIdleAlarm = 0;
    uint32_t FActiveAlarm = 0;
    qint64 FDelayMs = 0;
    bool FIdle = false; // Idle() came and Active() not yet
    QSocketNotifier* FNotifier = nullptr;
};
