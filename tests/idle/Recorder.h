// A stand-in saver for the idle program's tests: a script that notes each start ("/s") in
// its log and stays a while (RECORDER_STAYS seconds, 1 by default).
#pragma once

#include "support/Xvfb.h" // WaitUntil

#include <QFile>
#include <QString>

class TRecorder {
public:
    // The script goes into `folder`.
    explicit TRecorder(const QString& folder) : FPath(folder + "/recorder") {
        QFile script(FPath);
        if (!script.open(QIODevice::WriteOnly)) return;
        script.write(
            "#!/bin/sh\necho \"$@\" >> \"$0.log\"\nexec sleep \"${RECORDER_STAYS:-1}\"\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    QString Path() const { return FPath; }
    int Starts() const {
        QFile log(FPath + ".log");
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("/s\n")) : 0;
    }
    bool StartsReach(int count, int timeoutMs) const {
        return WaitUntil([&] { return Starts() >= count; }, timeoutMs, 100);
    }
    // No new start for the whole time.
    bool StartsStay(int count, int ms) const {
        return !WaitUntil([&] { return Starts() != count; }, ms, 100);
    }

private:
    QString FPath;
};
