// imagesaver-idle: the session program that starts a saver's show when the session is idle.
//   imagesaver-idle SAVER --after DURATION   watch and start SAVER's "/s"
//   imagesaver-idle                          the same with the saver and delay of idle.ini
//   imagesaver-idle --status                 the source, the idle time, the inhibitions
// A running instance owns the bus name org.imagesaver.Idle, which --status asks; a second one
// on the same session bus refuses to start.
#pragma once

#include <QDBusContext>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

inline constexpr const char* kIdleServiceName = "org.imagesaver.Idle";
inline constexpr const char* kIdleServicePath = "/org/imagesaver/Idle";

// The saver's executable that SAVER names: a saver folder's (its one NAME.002, the executable
// under NAME beside it) or an executable file itself; nothing with the reason else.
std::optional<QString> SaverExecutable(const QString& saver, QString* why);

// What a running instance answers --status with.
class TIdleStatusService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.imagesaver.Idle")
public:
    explicit TIdleStatusService(std::function<QString()> status, QObject* parent = nullptr)
        : QObject(parent), FStatus(std::move(status)) {}
public slots:
    // Lines about the running instance: the saver, the delay, the show, the inhibitions.
    Q_SCRIPTABLE QString Status() const { return FStatus(); }

private:
    std::function<QString()> FStatus;
};

int RunIdleProgram(int argc, char** argv);
