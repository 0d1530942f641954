// The monitors as the X server has them, read by the show itself. Qt 6.4 reads the RandR
// monitors at a screen-size change and can miss an output's own change that follows in the
// same reconfiguration, leaving that QScreen's geometry stale for good; a window placed from it
// would leave part of a monitor showing the desktop. Everything here is in the X server's
// pixels (root coordinates) and does nothing off X11.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The rectangle of the RandR monitor of that name (Qt names a screen after it), as the server
// has it now; nothing off X11, without RandR 1.5 or for an unknown name.
std::optional<QRect> X11MonitorRect(const QString& name);

// Moves and sizes a shown top-level window to Native at once; false off X11. Qt learns the
// new geometry from the server's notification, as it does for a window manager's move.
bool PlaceX11Window(QWidget* window, const QRect& native);

// Calls Changed on the GUI thread for every RandR notification of the screen (sizes, outputs,
// monitors), so a follower can read the layout again; several in a row come as several calls.
class TMonitorWatch : public QAbstractNativeEventFilter {
public:
    explicit TMonitorWatch(std::function<void()> changed);
    ~TMonitorWatch() override;
    TMonitorWatch(const TMonitorWatch&) = delete;
    TMonitorWatch& operator=(const TMonitorWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::function<void()> FChanged;
    int FFirstEvent = -1; // RandR's first event code; -1 off X11 or without RandR
};
