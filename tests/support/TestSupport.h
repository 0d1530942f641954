// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// The folder with the checked-in fixtures (tests/data).
inline QString TestDataDir() {
    return QStringLiteral(IMAGESAVER_TEST_DATA);
}
// The build folder (executables, libmpegdll.so).
inline QString BuildDir() {
    return QStringLiteral(IMAGESAVER_BUILD_DIR);
}

// The one QApplication of a test program (offscreen unless QT_QPA_PLATFORM says otherwise),
// made on first use.
class QApplication;
QApplication& TestApplication();

// What a run of a program gave: its exit status (-1 when it crashed, did not start or did not
// end in time) and what it printed.
struct TToolRun {
    int Status = -1;
    QString Out;
    QString Err;
};

// Runs `imagesaver-tool COMMAND ARGS...` from the build folder with no display (the tool needs
// none), the variables of `extra` set on top of this process's environment.
TToolRun RunImagesaverTool(const QString& command, const QStringList& args,
                           const QProcessEnvironment& extra = {}, const QString& workingDir = {},
                           int timeoutMs = 120000);

// A file's bytes, empty when it cannot be read; writing fails the calling test when it can't.
QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// Sets (or, with a null value, unsets) an environment variable for the life of the object.
class TEnv {
public:
    TEnv(const char* name, const QByteArray& value);
    ~TEnv();
    TEnv(const TEnv&) = delete;
    TEnv& operator=(const TEnv&) = delete;

private:
    const char* FName;
    QByteArray FOld;
};
