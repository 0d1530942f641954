/*
 * Starts Xvfb through QProcess with -displayfd 1, so the server writes its chosen display number
 * to its standard output; the constructor reads that up to a newline and keeps it as ":N". The
 * destructor terminates the server and kills it when it has not ended within 5 seconds.
 */
#include "support/XvfbServer.h"

#include <QStandardPaths>

TXvfbServer::TXvfbServer(const QString& screen) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return;
    // -noreset: the server keeps its state when the last client leaves (tests connect and
    // disconnect often).
    FProcess.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                    QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                    QStringLiteral("0"), screen});
    if (!FProcess.waitForStarted(5000)) return;
    QByteArray out;
    // Stops at the newline, or when 10 seconds pass with no output; when the text does not parse,
    // Display() stays empty.
    while (!out.contains('\n') && FProcess.waitForReadyRead(10000))
        out += FProcess.readAllStandardOutput();
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (ok) FDisplay = QStringLiteral(":%1").arg(number);
}

TXvfbServer::~TXvfbServer() {
    if (FProcess.state() == QProcess::NotRunning) return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
    // After a kill, waits once more so the process is reaped before the QProcess goes.
    FProcess.waitForFinished(2000);
}
