#include "idle/XSyncIdleSource.h"

#include <QSocketNotifier>
#include <QTimer>
#include <cstdlib>
#include <cstring>
#include <xcb/sync.h>
#include <xcb/xcb.h>

namespace {

xcb_sync_int64_t SyncValue(qint64 value) {
    return {int32_t(value >> 32), uint32_t(value & 0xffffffffu)};
}

qint64 FromSyncValue(const xcb_sync_int64_t& value) {
    return (qint64(value.hi) << 32) | qint64(value.lo);
}

// A system counter's name follows its 14 bytes of fixed fields on the wire; libxcb's
// xcb_sync_systemcounter_name() looks 2 bytes further (it counts the struct's padding), so
// the name is read at its wire offset.
constexpr std::size_t kCounterNameOffset = 14;

// The IDLETIME counter of the server, 0 (no counter has id 0) when it has none.
uint32_t FindIdleCounter(xcb_connection_t* connection) {
    xcb_sync_list_system_counters_reply_t* list = xcb_sync_list_system_counters_reply(
        connection, xcb_sync_list_system_counters(connection), nullptr);
    if (!list) return 0;
    uint32_t counter = 0;
    for (auto it = xcb_sync_list_system_counters_counters_iterator(list); it.rem && !counter;
         xcb_sync_systemcounter_next(&it)) {
        const QByteArray name(reinterpret_cast<const char*>(it.data) + kCounterNameOffset,
                              xcb_sync_systemcounter_name_length(it.data));
        if (name == "IDLETIME") counter = it.data->counter;
    }
    std::free(list);
    return counter;
}

} // namespace

std::unique_ptr<TIdleSource> TXSyncIdleSource::Open(QString* why) {
    // Under a Wayland compositor the X server is XWayland, which sees only the input that goes
    // to X windows: its idle time grows while the user types into Wayland windows.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland") {
        *why = QStringLiteral("a Wayland session, whose X server does not see the input of "
                              "Wayland windows");
        return nullptr;
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        *why = QStringLiteral("no X display (DISPLAY is not set)");
        return nullptr;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const auto fail = [&](const QString& reason) -> std::unique_ptr<TIdleSource> {
        *why = reason;
        xcb_disconnect(connection);
        return nullptr;
    };
    if (xcb_connection_has_error(connection))
        return fail(QStringLiteral("cannot connect to the X display %1")
                        .arg(qEnvironmentVariable("DISPLAY")));
    const xcb_query_extension_reply_t* sync = xcb_get_extension_data(connection, &xcb_sync_id);
    if (!sync || !sync->present) return fail(QStringLiteral("the X server has no SYNC extension"));
    xcb_sync_initialize_reply_t* version = xcb_sync_initialize_reply(
        connection, xcb_sync_initialize(connection, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION),
        nullptr);
    std::free(version);
    const uint32_t counter = FindIdleCounter(connection);
    if (!counter)
        return fail(QStringLiteral("the X server's SYNC extension has no IDLETIME counter"));
    return std::unique_ptr<TIdleSource>(new TXSyncIdleSource(
        connection, counter, uint8_t(sync->first_event + XCB_SYNC_ALARM_NOTIFY)));
}

TXSyncIdleSource::TXSyncIdleSource(xcb_connection_t* connection, uint32_t counter,
                                   uint8_t alarmNotify)
    : FConnection(connection), FCounter(counter), FAlarmNotify(alarmNotify) {
    FNotifier =
        new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TXSyncIdleSource::ReadEvents);
}

TXSyncIdleSource::~TXSyncIdleSource() {
    delete FNotifier;
    xcb_disconnect(FConnection); // the server frees the alarms with the connection
}

QString TXSyncIdleSource::Name() const {
    return QLatin1String(kXSyncSourceName);
}

qint64 TXSyncIdleSource::IdleMs() {
    xcb_sync_query_counter_reply_t* reply = xcb_sync_query_counter_reply(
        FConnection, xcb_sync_query_counter(FConnection, FCounter), nullptr);
    ReadEventsSoon();
    if (!reply) return -1;
    const qint64 value = FromSyncValue(reply->counter_value);
    std::free(reply);
    return value;
}

void TXSyncIdleSource::Watch(qint64 delayMs) {
    FDelayMs = std::max<qint64>(delayMs, 1);
    FIdle = false;
    if (!FIdleAlarm) {
        FIdleAlarm = xcb_generate_id(FConnection);
        FActiveAlarm = xcb_generate_id(FConnection);
        const xcb_sync_create_alarm_value_list_t off{};
        // Both made inactive (no counter) until armed.
        xcb_sync_create_alarm_aux(FConnection, FIdleAlarm, XCB_SYNC_CA_EVENTS, &off);
        xcb_sync_create_alarm_aux(FConnection, FActiveAlarm, XCB_SYNC_CA_EVENTS, &off);
    }
    ArmIdle();
}

void TXSyncIdleSource::Arm(uint32_t alarm, uint32_t test, qint64 valueMs) {
    xcb_sync_change_alarm_value_list_t values{};
    values.counter = FCounter;
    values.valueType = XCB_SYNC_VALUETYPE_ABSOLUTE;
    values.value = SyncValue(valueMs);
    values.testType = test;
    values.delta = SyncValue(0); // fire once, then go inactive
    values.events = 1;
    xcb_sync_change_alarm_aux(FConnection, alarm,
                              XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE | XCB_SYNC_CA_VALUE |
                                  XCB_SYNC_CA_TEST_TYPE | XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS,
                              &values);
    xcb_flush(FConnection);
}

// A comparison (not a transition) alarm fires at once when the counter is past its value
// already, so input that came between one alarm and arming the next is not missed.
void TXSyncIdleSource::ArmIdle() {
    Arm(FIdleAlarm, XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON, FDelayMs);
}

void TXSyncIdleSource::ArmActive() {
    Arm(FActiveAlarm, XCB_SYNC_TESTTYPE_NEGATIVE_COMPARISON, FDelayMs - 1);
}

void TXSyncIdleSource::ReadEventsSoon() {
    QTimer::singleShot(0, this, &TXSyncIdleSource::ReadEvents);
}

void TXSyncIdleSource::ReadEvents() {
    while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
        const auto* alarm = reinterpret_cast<const xcb_sync_alarm_notify_event_t*>(event);
        const bool notify = (event->response_type & 0x7f) == FAlarmNotify;
        const uint32_t which = notify ? alarm->alarm : 0;
        // Only a notification whose counter value passed the test counts: a change of an
        // alarm may report it too.
        const bool reached = notify && FromSyncValue(alarm->counter_value) >= FDelayMs;
        std::free(event);
        if (which == FIdleAlarm && reached && !FIdle) {
            FIdle = true;
            ArmActive();
            emit Idle();
        } else if (which == FActiveAlarm && !reached && FIdle) {
            FIdle = false;
            ArmIdle();
            emit Active();
        }
    }
    if (xcb_connection_has_error(FConnection) && FNotifier->isEnabled()) {
        FNotifier->setEnabled(false);
        emit Failed(QStringLiteral("the connection to the X server was lost"));
    }
}
