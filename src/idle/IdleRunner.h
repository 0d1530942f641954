// Starts the saver's show when the session has been idle for the delay. It starts nothing
// while a show it started runs or while something inhibits idleness, and ends nothing itself:
// the show ends on input as its own settings say. After the show the source's next Idle()
// (after input and a full delay) starts the next one.
//
// When the last inhibition goes while the session is idle, the delay counts from then, so a
// video that ends does not bring the show at once.
#pragma once

#include "idle/IdleSource.h"

#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <functional>

struct TShowCommand {
    QString Program;       // the saver's executable
    QStringList Arguments; // {"/s"}
};

class TIdleRunner : public QObject {
    Q_OBJECT
public:
    // Inhibited says whether anything holds idleness back now.
    TIdleRunner(TIdleSource& source, TShowCommand show, qint64 delayMs,
                std::function<bool()> inhibited, QObject* parent = nullptr);

    // Begins watching the source.
    void Start();
    // The last inhibition went.
    void InhibitionsReleased();
    // Ends the show it started, if one runs (the session locks: its lock screen comes).
    void EndShow();
    bool ShowRunning() const { return FShow.state() != QProcess::NotRunning; }

signals:
    void ShowStarted();
    void ShowEnded();

private:
    void OnIdle();
    void OnActive();
    void StartShowIfFree();

    TIdleSource& FSource;
    TShowCommand FCommand;
    qint64 FDelayMs;
    std::function<bool()> FInhibited;
    QProcess FShow;
    QTimer FAfterRelease; // single shot: the delay counted from the last release
    bool FIdle = false;   // the source said Idle() and not Active() since
};
