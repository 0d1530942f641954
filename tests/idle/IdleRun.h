// Runs the built imagesaver-idle to its end with the given environment.
#pragma once

#include "support/TestSupport.h"

#include <QProcess>

struct TRun {
    int Status; // -1: it crashed or did not end within 20 s
    QString Out;
    QString Err;
};

inline TRun RunIdleProgram(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(BuildDir() + "/imagesaver-idle", args);
    if (!p.waitForFinished(20000)) p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}
