// Where the session's idle time comes from. A source tells, without polling, when the session
// has been idle for the delay it watches for and when input comes after that; while it waits
// it only sleeps in the event loop.
#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <span>

class TIdleSource : public QObject {
    Q_OBJECT
public:
    // Its name, as --status shows it.
    virtual QString Name() const = 0;
    // How long the session has been idle now, in milliseconds; -1 when the source cannot say.
    virtual qint64 IdleMs() = 0;
    // From now on: Idle() once the idle time reaches DelayMs (at once when it has already),
    // then Active() at the next input, then Idle() after the next full delay, and so on.
    virtual void Watch(qint64 delayMs) = 0;

signals:
    void Idle();
    void Active();
    // The source stopped working (its server went); no further Idle() or Active() comes.
    void Failed(const QString& why);
};

// One kind of source: Open returns it when the session offers it, else null with the reason.
struct TIdleSourceKind {
    const char* Name;
    std::unique_ptr<TIdleSource> (*Open)(QString* why);
};

// The kinds in the order they are tried: a desktop's own source before the X server's.
std::span<const TIdleSourceKind> IdleSourceKinds();

// The first source the session offers; null with each kind's reason, one line, when none does.
std::unique_ptr<TIdleSource> OpenIdleSource(QString* why);
