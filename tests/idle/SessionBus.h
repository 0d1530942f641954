// A session bus of the test's own: a dbus-daemon started on construction, killed at the end.
#pragma once

#include <QProcess>
#include <QString>

class TSessionBus {
public:
    TSessionBus() {
        FDaemon.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        if (!FDaemon.waitForStarted(5000)) return;
        while (!FDaemon.canReadLine() && FDaemon.waitForReadyRead(5000)) {
        }
        FAddress = QString::fromUtf8(FDaemon.readLine()).trimmed();
    }
    ~TSessionBus() {
        FDaemon.kill();
        FDaemon.waitForFinished(5000);
    }
    TSessionBus(const TSessionBus&) = delete;
    TSessionBus& operator=(const TSessionBus&) = delete;

    // Empty when the daemon did not start.
    QString Address() const { return FAddress; }

private:
    QProcess FDaemon;
    QString FAddress;
};
