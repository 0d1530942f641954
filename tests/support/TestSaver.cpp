/*
 * Builds a saver folder for one test and runs the saver in it. The constructor links or copies the
 * built imagesaver into the temporary folder under the given name and makes the home's .config and
 * system folders; WriteSettings and AddPicture fill the folder, and Environment points a process
 * at the home. TSaverRun starts that executable in the folder with such an environment and keeps
 * track of whether it started and whether it exited, so the destructor kills only a process that
 * still runs.
 */
#include "support/TestSaver.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <unistd.h>

TTestSaver::TTestSaver(const QString& name) : FName(name) {
    // When either temporary folder could not be made, FValid stays false and nothing is created.
    if (!FDir.isValid() || !FHome.isValid()) return;
    const QString built = BuildDir() + QStringLiteral("/imagesaver");
    const QByteArray from = QFile::encodeName(built);
    const QByteArray to = QFile::encodeName(Executable());
    // A hard link fails across file systems, and then the file is copied; FValid is true when
    // either of the two worked.
    FValid = link(from.constData(), to.constData()) == 0 || QFile::copy(built, Executable());
    QDir(Home()).mkpath(QStringLiteral(".config"));
    QDir(Home()).mkpath(QStringLiteral("system"));
}

void TTestSaver::WriteSettings(const QByteArray& bytes) const {
    // The file replaces any earlier one; when it cannot be opened, nothing is written and nothing
    // is reported.
    QFile f(Folder() + FName + QStringLiteral(".002"));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QString TTestSaver::AddPicture(const QString& fileName, QSize size, const QColor& colour) const {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = Folder() + fileName;
    // A failed save is not reported; the path is returned either way.
    image.save(path);
    return path;
}

QProcessEnvironment TTestSaver::Environment(const QProcessEnvironment& base) const {
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("HOME"), Home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("IMAGESAVER_SYSTEM_DIR"), Home() + QStringLiteral("/system"));
    // Under the sanitizer build: libxkbcommon-x11 (loaded by Qt's xcb platform) copies
    // strings with strndup past their end, which strict string checks stop at start-up.
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    // Only strict_string_checks=1 is changed; every other option passes through untouched.
    if (asan.contains(QStringLiteral("strict_string_checks=1"))) {
        asan.replace(QStringLiteral("strict_string_checks=1"),
                     QStringLiteral("strict_string_checks=0"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), asan);
    }
    return env;
}

TSaverRun::TSaverRun(const TTestSaver& saver, const QProcessEnvironment& env,
                     const QStringList& args) {
    FProcess.setProcessEnvironment(env);
    FProcess.setWorkingDirectory(saver.Folder());
    FProcess.start(saver.Executable(), args);
    // When this is false, WaitForExit answers true at once and the destructor does nothing.
    FStarted = FProcess.waitForStarted(10000);
}

TSaverRun::~TSaverRun() {
    if (FStarted && !FExited && FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

bool TSaverRun::WaitForExit(int timeoutMs) {
    // A run that never started, or was already seen ending, counts as exited, so the answer stays
    // true after the first success.
    if (!FStarted || FExited) return true;
    if (FProcess.state() == QProcess::NotRunning || FProcess.waitForFinished(timeoutMs))
        FExited = true;
    return FExited;
}

QString TSaverRun::ErrorText() {
    return QString::fromLocal8Bit(FProcess.readAllStandardError());
}
