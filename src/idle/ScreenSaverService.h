// org.freedesktop.ScreenSaver on the session bus, where no desktop owns the name: browsers and
// players call Inhibit while they play video and UnInhibit after. Each inhibition is known by
// its cookie and the bus name of its caller; a caller that leaves the bus (ends, crashes)
// drops all of its own. Where another program owns the name it keeps it and its inhibitions:
// this one then holds none.
#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusServiceWatcher>
#include <QObject>
#include <map>

inline constexpr const char* kScreenSaverName = "org.freedesktop.ScreenSaver";

class TScreenSaverService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    explicit TScreenSaverService(const QDBusConnection& bus, QObject* parent = nullptr);
    ~TScreenSaverService() override;

    // Takes the name where nobody owns it and serves it at the paths clients call
    // (/org/freedesktop/ScreenSaver and /ScreenSaver); false where another program owns it or
    // the bus refused.
    bool Claim();
    bool Owned() const { return FOwned; }
    int Count() const { return int(FHeld.size()); }

public slots:
    // A cookie (never 0) for UnInhibit.
    Q_SCRIPTABLE uint Inhibit(const QString& application, const QString& reason);
    // Ends the inhibition of Cookie; an unknown cookie is ignored.
    Q_SCRIPTABLE void UnInhibit(uint cookie);

signals:
    // The last inhibition went.
    void Released();

private:
    void DropCaller(const QString& caller);
    void AfterDrop(int before);

    struct TInhibition {
        QString Caller; // unique bus name
        QString Application;
        QString Reason;
    };
    QDBusConnection FBus;
    QDBusServiceWatcher FCallers;
    std::map<uint, TInhibition> FHeld;
    uint FNextCookie = 1;
    bool FOwned = false;
};
