// A saver folder made by a test: the real imagesaver executable under the saver's name (a
// hard link, or a copy where linking fails), its settings file and pictures, plus a home and
// a system folder of its own so nothing of the developer's leaks in.
#pragma once

#include <QColor>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TTestSaver {
public:
    explicit TTestSaver(const QString& name = QStringLiteral("Show"));

    // False when the folder or the executable could not be made.
    bool Valid() const { return FValid; }
    QString Folder() const { return FDir.path() + '/'; }
    QString Executable() const { return Folder() + FName; }
    QString Home() const { return FHome.path(); }

    // Writes <name>.002 with the given text.
    void WriteSettings(const QString& text) const { WriteSettings(text.toUtf8()); }
    void WriteSettings(const QByteArray& bytes) const;
    // Writes a picture of one colour (format from the extension); its full path.
    QString AddPicture(const QString& fileName, QSize size, const QColor& colour) const;

    // Base plus HOME, XDG_CONFIG_HOME and IMAGESAVER_SYSTEM_DIR inside the test's folders.
    QProcessEnvironment Environment(const QProcessEnvironment& base) const;

private:
    QString FName;
    QTemporaryDir FDir;
    QTemporaryDir FHome;
    bool FValid = false;
};

// A saver process: started on construction, killed (SIGKILL) if still running at the end.
class TSaverRun {
public:
    TSaverRun(const TTestSaver& saver, const QProcessEnvironment& env, const QStringList& args);
    ~TSaverRun();
    QProcess& Process() { return FProcess; }
    bool Started() const { return FStarted; }
    // True when the process ended within TimeoutMs.
    bool WaitForExit(int timeoutMs);
    bool Running() { return !WaitForExit(0); }
    qint64 Pid() const { return FProcess.processId(); }
    // What it wrote on standard error so far.
    QString ErrorText();

private:
    QProcess FProcess;
    bool FStarted = false;
    bool FExited = false;
};
