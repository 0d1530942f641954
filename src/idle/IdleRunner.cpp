/*
 * Starts the saver's show process when the source reports idleness and nothing inhibits it. The
 * constructor sets the process's program, arguments and working folder once. OnIdle and OnActive
 * keep FIdle in step with the source. The source's Idle() and the release timer both lead to
 * StartShowIfFree, which rechecks idleness, a running show and inhibitions. EndShow cancels a
 * pending release delay and terminates a running show.
 */
#include "idle/IdleRunner.h"

#include <QFileInfo>
#include <climits>
#include <cstdio>

TIdleRunner::TIdleRunner(TIdleSource& source, TShowCommand show, qint64 delayMs,
                         std::function<bool()> inhibited, QObject* parent)
    : QObject(parent), FSource(source), FCommand(std::move(show)), FDelayMs(delayMs),
      FInhibited(std::move(inhibited)) {
    FShow.setProgram(FCommand.Program);
    FShow.setArguments(FCommand.Arguments);
    FShow.setWorkingDirectory(QFileInfo(FCommand.Program).absolutePath());
    FShow.setProcessChannelMode(QProcess::ForwardedChannels);
    connect(&FShow, &QProcess::started, this, &TIdleRunner::ShowStarted);
    connect(&FShow, &QProcess::finished, this, &TIdleRunner::ShowEnded);
    connect(&FShow, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failed start is reported; other process errors, such as a crash, pass silently.
        if (error != QProcess::FailedToStart) return;
        std::fprintf(stderr, "imagesaver-idle: cannot start %s: %s\n", qPrintable(FCommand.Program),
                     qPrintable(FShow.errorString()));
    });
    FAfterRelease.setSingleShot(true);
    connect(&FAfterRelease, &QTimer::timeout, this, &TIdleRunner::StartShowIfFree);
    connect(&FSource, &TIdleSource::Idle, this, &TIdleRunner::OnIdle);
    connect(&FSource, &TIdleSource::Active, this, &TIdleRunner::OnActive);
}

void TIdleRunner::Start() {
    FSource.Watch(FDelayMs);
}

void TIdleRunner::InhibitionsReleased() {
    // QTimer takes an int, so a delay above INT_MAX ms (about 24.8 days) is clamped; 5m is 300000
    // ms and passes unchanged.
    if (FIdle) FAfterRelease.start(int(std::min<qint64>(FDelayMs, INT_MAX)));
}

void TIdleRunner::EndShow() {
    FAfterRelease.stop();
    if (ShowRunning()) FShow.terminate();
}

void TIdleRunner::OnIdle() {
    FIdle = true;
    StartShowIfFree();
}

void TIdleRunner::OnActive() {
    FIdle = false;
    // Input cancels a delay counted from a release, so it cannot start the show after the user
    // came back.
    FAfterRelease.stop();
}

void TIdleRunner::StartShowIfFree() {
    if (!FIdle || ShowRunning() || FInhibited()) return;
    FShow.start();
}
