// A small stand-in for GNOME's org.gnome.SessionManager on a test's bus: only what Mutter reads
// of it, the InhibitedActions flags (8: idle), with PropertiesChanged when they change, and
// IsInhibited, Inhibit and Uninhibit (which answer and change nothing). Mutter holds its idle
// watches back while the idle flag is set. It answers on a thread of its own, so that Mutter's
// calls are answered while the test's thread waits (Mutter calls it while it serves the
// test's RemoteDesktop calls).
#pragma once

#include "support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QThread>
#include <atomic>

class TGnomeSessionStandIn : public QDBusVirtualObject {
public:
    static constexpr uint kIdleFlag = 8;

    // Owns the name on its own connection to the bus at `address`.
    explicit TGnomeSessionStandIn(const QString& address)
        : FBus(QDBusConnection::connectToBus(address, "gnome-session-stand-in")) {
        TestApplication(); // the thread's event loop needs one
        FThread.start();
        moveToThread(&FThread);
        FBus.registerVirtualObject(kPath, this, QDBusConnection::SingleNode);
        FOwned = FBus.registerService("org.gnome.SessionManager");
    }
    ~TGnomeSessionStandIn() override {
        FBus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus("gnome-session-stand-in");
        FThread.quit();
        FThread.wait();
    }
    bool Owned() const { return FOwned; }

    void SetInhibitedActions(uint flags) {
        FFlags = flags;
        QDBusMessage changed = QDBusMessage::createSignal(
            kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
        changed << QString(kInterface) << QVariantMap{{"InhibitedActions", flags}}
                << QStringList{};
        FBus.send(changed);
    }

    QString introspect(const QString&) const override {
        return "<interface name=\"org.gnome.SessionManager\">"
               "<method name=\"IsInhibited\"><arg type=\"u\" direction=\"in\"/>"
               "<arg type=\"b\" direction=\"out\"/></method>"
               "<property name=\"InhibitedActions\" type=\"u\" access=\"read\"/>"
               "</interface>";
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString member = message.member();
        QVariant answer;
        if (member == "GetAll")
            answer = QVariantMap{{"InhibitedActions", FFlags.load()}};
        else if (member == "Get")
            answer = QVariant::fromValue(QDBusVariant(FFlags.load()));
        else if (member == "IsInhibited")
            answer = (FFlags & message.arguments().value(0).toUInt()) != 0;
        else if (member == "Inhibit")
            answer = ++FCookies;
        else if (member == "Uninhibit")
            answer = QVariantList{}; // a reply without arguments
        if (!answer.isValid())
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
        else
            connection.send(answer.typeId() == QMetaType::QVariantList
                                ? message.createReply(answer.toList())
                                : message.createReply(answer));
        return true;
    }

private:
    static constexpr const char* kPath = "/org/gnome/SessionManager";
    static constexpr const char* kInterface = "org.gnome.SessionManager";
    QDBusConnection FBus;
    bool FOwned = false;
    std::atomic<uint> FFlags = 0;
    uint FCookies = 0;
    QThread FThread;
};
