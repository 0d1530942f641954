#include "maker/SaverInstall.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

void InstallAsScreenSaver(const QString& folder, const QString& name, QObject* context,
                          std::function<void(const QString&)> say, std::function<void(bool)> done) {
    const QString tool =
        QCoreApplication::applicationDirPath() + QStringLiteral("/imagesaver-tool");
    if (!QFileInfo(tool).isExecutable()) {
        say(QStringLiteral("Cannot find %1").arg(tool));
        done(false);
        return;
    }
    auto* process = new QProcess(context);
    process->setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(process, &QProcess::readyRead, context, [process, say] {
        while (process->canReadLine()) say(QString::fromLocal8Bit(process->readLine()).trimmed());
    });
    QObject::connect(process, &QProcess::finished, context,
                     [process, say, done](int status, QProcess::ExitStatus how) {
                         const QString rest = QString::fromLocal8Bit(process->readAll()).trimmed();
                         if (!rest.isEmpty()) say(rest);
                         done(how == QProcess::NormalExit && status == 0);
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, context,
                     [process, say, done](QProcess::ProcessError e) {
                         if (e != QProcess::FailedToStart) return;
                         say(process->errorString());
                         done(false);
                         process->deleteLater();
                     });
    process->start(
        tool, {QStringLiteral("install-xscreensaver"), folder, QStringLiteral("--name"), name});
}
