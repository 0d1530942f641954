// The class library's interval timer on top of QTimer. It differs from QTimer in one rule:
// an interval of 0 (or less) means "never fires", where QTimer would fire on every pass of
// the event loop. Enabled and Interval are kept apart, and callers set them one at a time:
// the timer runs exactly while Enabled is true and Interval is positive.
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* owner = nullptr);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled);
    // Milliseconds; 0 or less stops the timer until a positive interval is set.
    int Interval() const { return FInterval; }
    void SetInterval(int milliseconds);
    // True while the underlying timer will actually fire.
    bool Running() const { return FTimer.isActive(); }

    std::function<void()> OnTimer;

private:
    void Rearm();

    QTimer FTimer;
    bool FEnabled = true;
    int FInterval = 1000;
};
