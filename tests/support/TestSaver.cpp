#include "support/TestSaver.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <unistd.h>

TTestSaver::TTestSaver(const QString& name) : FName(name) {
    if (!FDir.isValid() || !FHome.isValid()) return;
    const QString built = BuildDir() + QStringLiteral("/imagesaver");
    const QByteArray from = QFile::encodeName(built);
    const QByteArray to = QFile::encodeName(Executable());
    FValid = link(from.constData(), to.constData()) == 0 || QFile::copy(built, Executable());
    QDir(Home()).mkpath(QStringLiteral(".config"));
    QDir(Home()).mkpath(QStringLiteral("system"));
}

void TTestSaver::WriteSettings(const QByteArray& bytes) const {
    QFile f(Folder() + FName + QStringLiteral(".002"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QString TTestSaver::AddPicture(const QString& fileName, QSize size, const QColor& colour) const {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = Folder() + fileName;
    image.save(path);
    return path;
}

QProcessEnvironment TTestSaver::Environment(const QProcessEnvironment& base) const {
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("HOME"), Home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("IMAGESAVER_SYSTEM_DIR"), Home() + QStringLiteral("/system"));
    return env;
}

TSaverRun::TSaverRun(const TTestSaver& saver, const QProcessEnvironment& env,
                     const QStringList& args) {
    FProcess.setProcessEnvironment(env);
    FProcess.setWorkingDirectory(saver.Folder());
    FProcess.start(saver.Executable(), args);
    FStarted = FProcess.waitForStarted(10000);
}

TSaverRun::~TSaverRun() {
    if (FStarted && !FExited && FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

bool TSaverRun::WaitForExit(int timeoutMs) {
    if (!FStarted || FExited) return true;
    if (FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(timeoutMs))
        FExited = true;
    return FExited;
}

QString TSaverRun::ErrorText() {
    return QString::fromLocal8Bit(FProcess.readAllStandardError());
}
