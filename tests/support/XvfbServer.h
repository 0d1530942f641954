// An X server of a test's own: Xvfb on a display number it picks itself (-displayfd), ended
// when this object goes. Display() is empty when Xvfb is missing or did not start.
#pragma once

#include <QProcess>
#include <QString>

class TXvfbServer {
public:
    explicit TXvfbServer(const QString& screen = QStringLiteral("640x480x24"));
    ~TXvfbServer();
    TXvfbServer(const TXvfbServer&) = delete;
    TXvfbServer& operator=(const TXvfbServer&) = delete;

    const QString& Display() const { return FDisplay; }

private:
    QProcess FProcess;
    QString FDisplay;
};
