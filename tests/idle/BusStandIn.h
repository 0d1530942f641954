// Small stand-ins for a desktop's services on a test's bus: one object that owns a name and
// answers the calls its table names; anything else gets UnknownMethod. It answers on a thread
// of its own, so that calls are answered while the test's thread waits (a compositor may call
// it while it serves the test's own calls).
//   GnomeSessionStandIn: org.gnome.SessionManager as Mutter reads it: the InhibitedActions
//     flags (8: idle) with PropertiesChanged when they change, IsInhibited, Inhibit, Uninhibit.
//   Login1StandIn: org.freedesktop.login1 as a session program reads it: GetSession("auto")
//     gives one session, whose Lock and Unlock signals the test sends.
#pragma once

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <map>

class TBusStandIn : public QDBusVirtualObject {
public:
    // A method's answer: its reply's arguments.
    using TMethod = std::function<QVariantList(const QVariantList& args)>;

    TBusStandIn(const QString& address, const QString& name, const QString& path,
                std::map<QString, TMethod> methods)
        : FBus(QDBusConnection::connectToBus(address, "stand-in " + name)), FName(name),
          FPath(path), FMethods(std::move(methods)) {
        TestApplication(); // the thread's event loop needs one
        FThread.start();
        moveToThread(&FThread);
        FBus.registerVirtualObject(path, this, QDBusConnection::SingleNode);
        FOwned = FBus.registerService(name);
    }
    ~TBusStandIn() override {
        FBus.unregisterObject(FPath);
        QDBusConnection::disconnectFromBus("stand-in " + FName);
        FThread.quit();
        FThread.wait();
    }
    bool Owned() const { return FOwned; }

    void Emit(const QString& path, const QString& interface, const QString& signal,
              const QVariantList& args) {
        QDBusMessage message = QDBusMessage::createSignal(path, interface, signal);
        message.setArguments(args);
        FBus.send(message);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const auto method = FMethods.find(message.member());
        connection.send(method == FMethods.end()
                            ? message.createErrorReply(QDBusError::UnknownMethod,
                                                       message.member())
                            : message.createReply(method->second(message.arguments())));
        return true;
    }

private:
    QDBusConnection FBus;
    QString FName;
    QString FPath;
    std::map<QString, TMethod> FMethods;
    bool FOwned = false;
    QThread FThread;
};

class TGnomeSessionStandIn {
public:
    static constexpr uint kIdleFlag = 8;

    explicit TGnomeSessionStandIn(const QString& address)
        : FService(address, "org.gnome.SessionManager", kPath,
                   {{"GetAll", [this](const QVariantList&) -> QVariantList {
                         return {QVariantMap{{"InhibitedActions", FFlags.load()}}};
                     }},
                    {"Get", [this](const QVariantList&) -> QVariantList {
                         return {QVariant::fromValue(QDBusVariant(FFlags.load()))};
                     }},
                    {"IsInhibited", [this](const QVariantList& args) -> QVariantList {
                         return {(FFlags & args.value(0).toUInt()) != 0};
                     }},
                    {"Inhibit", [this](const QVariantList&) -> QVariantList {
                         return {++FCookies};
                     }},
                    {"Uninhibit", [](const QVariantList&) { return QVariantList{}; }}}) {}
    bool Owned() const { return FService.Owned(); }

    void SetInhibitedActions(uint flags) {
        FFlags = flags;
        FService.Emit(kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                      {QString("org.gnome.SessionManager"),
                       QVariantMap{{"InhibitedActions", flags}}, QStringList{}});
    }

private:
    static constexpr const char* kPath = "/org/gnome/SessionManager";
    std::atomic<uint> FFlags = 0;
    std::atomic<uint> FCookies = 0;
    TBusStandIn FService; // last: its thread answers from the members above
};

class TLogin1StandIn {
public:
    static constexpr const char* kSession = "/org/freedesktop/login1/session/_31";

    explicit TLogin1StandIn(const QString& address)
        : FService(address, "org.freedesktop.login1", "/org/freedesktop/login1",
                   {{"GetSession", [](const QVariantList&) -> QVariantList {
                         return {QVariant::fromValue(QDBusObjectPath(kSession))};
                     }}}) {}
    bool Owned() const { return FService.Owned(); }

    // "Lock" or "Unlock", as logind sends it to the session's programs.
    void Send(const QString& signal) {
        FService.Emit(kSession, "org.freedesktop.login1.Session", signal, {});
    }

private:
    TBusStandIn FService;
};
