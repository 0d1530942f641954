// Headless Wayland compositors of the test's own, each with a private runtime folder (mode
// 0700) holding its socket, ended when the object goes (or when the test program dies).
//   sway 1.7 (wlroots 0.15): org_kde_kwin_idle and idle inhibitors; refuses root, so it runs
//     in a user namespace of its own (unshare -U); its socket is wayland-1.
//   Mutter 43 (headless, Wayland only): org.gnome.Mutter.IdleMonitor on the session bus it is
//     given, input through its RemoteDesktop API; its socket is wayland-7.
//   KWin 5.27 (--virtual): ext-idle-notify-v1 (and org_kde_kwin_idle); the installed binary
//     carries a file capability a container refuses, so a copy runs; input through its
//     fake-input protocol (kwin-fake-input); its socket is wayland-9.
//   weston: neither idle protocol.
#pragma once

#include "support/TestSupport.h"
#include "support/Xvfb.h" // WaitUntil

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <csignal>
#include <sys/prctl.h>

class TCompositor {
public:
    enum class TKind { Sway, Mutter, KWin, Weston };

    // Mutter needs a session bus: `busAddress`.
    explicit TCompositor(TKind kind, const QString& busAddress = {}) : FKind(kind), FBus(busAddress) {
        if (!FRuntime.isValid()) return;
        QFile::setPermissions(FRuntime.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SWAYSOCK", "XDG_SESSION_TYPE"})
            env.remove(name);
        env.insert("XDG_RUNTIME_DIR", FRuntime.path());
        if (kind == TKind::Sway) {
            FSocket = "wayland-1";
            WriteBytes(FRuntime.filePath("config"),
                       "xwayland disable\noutput HEADLESS-1 resolution 320x240 position 0 0\n");
            env.insert("WLR_BACKENDS", "headless");
            env.insert("WLR_LIBINPUT_NO_DEVICES", "1");
            env.insert("WLR_RENDERER", "pixman");
            Start("unshare", {"-U", "sway", "-c", FRuntime.filePath("config")}, env);
        } else if (kind == TKind::Mutter) {
            FSocket = "wayland-7";
            env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
            Start("mutter", {"--headless", "--wayland", "--no-x11", "--virtual-monitor", "320x240",
                             "--wayland-display=" + FSocket},
                  env);
        } else if (kind == TKind::KWin) {
            FSocket = "wayland-9";
            env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
            env.insert("KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1");
            env.insert("QT_QPA_PLATFORM", "offscreen");
            const QString copy = FRuntime.filePath("kwin_wayland"); // without the capability
            QFile::copy("/usr/bin/kwin_wayland", copy);
            Start(copy, {"--virtual", "--no-lockscreen", "--no-global-shortcuts", "--socket",
                         FSocket, "--width", "320", "--height", "240"},
                  env);
        } else {
            FSocket = "wayland-5";
            Start("weston", {"--backend=headless-backend.so", "--socket=" + FSocket,
                             "--idle-time=0"},
                  env);
        }
    }
    ~TCompositor() {
        Stop();
        if (!FBus.isEmpty()) QDBusConnection::disconnectFromBus("remote-desktop");
    }
    TCompositor(const TCompositor&) = delete;
    TCompositor& operator=(const TCompositor&) = delete;

    bool Started() const { return FStarted; }
    QString Log() const { return FLog; }

    // What a client of this compositor gets: its runtime folder and socket, no X display.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "XDG_SESSION_TYPE"}) env.remove(name);
        env.insert("XDG_RUNTIME_DIR", FRuntime.path());
        env.insert("WAYLAND_DISPLAY", FSocket);
        const QStringList ipc = QDir(FRuntime.path()).entryList({"sway-ipc.*.sock"}, QDir::System);
        if (!ipc.isEmpty()) env.insert("SWAYSOCK", FRuntime.filePath(ipc.first()));
        return env;
    }

    // Runs a client of the compositor to its end; true when it exits with status 0.
    bool Run(const QString& program, const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(program, args);
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    // Runs a client of the compositor to its end; what it wrote, empty when it failed.
    QByteArray Output(const QString& program, const QStringList& args) const {
        QProcess p;
        p.setProcessEnvironment(Environment());
        p.start(program, args);
        if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit ||
            p.exitCode() != 0)
            return {};
        return p.readAllStandardOutput();
    }

    // A client window as sway's tree has it: the output it is on, the app_id, the shell
    // ("xdg_shell" for a native client), whether it is full screen and has the focus, and
    // where it is in the layout.
    struct TView {
        QString Output;
        QString AppId;
        QString Shell;
        bool FullScreen = false;
        bool Focused = false;
        QRect Rect;
    };

    // sway: every client window.
    QList<TView> Views() const {
        QList<TView> views;
        CollectViews(QJsonDocument::fromJson(Output("swaymsg", {"-t", "get_tree"})).object(), {},
                     views);
        return views;
    }

    // sway: the active outputs by name, with their places in the layout.
    QMap<QString, QRect> Outputs() const {
        QMap<QString, QRect> outputs;
        const QJsonArray list =
            QJsonDocument::fromJson(Output("swaymsg", {"-t", "get_outputs"})).array();
        for (const QJsonValue& o : list)
            if (o["active"].toBool()) outputs.insert(o["name"].toString(), RectOf(o["rect"]));
        return outputs;
    }

    // sway: one more headless output of that size, right of the others; its name (empty when
    // it could not be made).
    QString AddOutput(QSize size) {
        const QMap<QString, QRect> before = Outputs();
        int right = 0;
        for (const QRect& r : before) right = std::max(right, r.x() + r.width());
        if (!Run("swaymsg", {"create_output"})) return {};
        for (const QString& name : Outputs().keys()) {
            if (before.contains(name)) continue;
            const bool placed = Run(
                "swaymsg", {"output", name, "resolution", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                            "position", QString::number(right), "0"});
            return placed ? name : QString();
        }
        return {};
    }

    // A key pressed and released: wtype under sway, the RemoteDesktop session under Mutter
    // (made on first use; it lives as long as the test's connection to the bus).
    bool Input() {
        if (FKind == TKind::Sway) return Run("wtype", {"x"});
        if (FKind == TKind::KWin) return Run(IMAGESAVER_FAKE_INPUT, {});
        QDBusConnection bus = QDBusConnection::connectToBus(FBus, "remote-desktop");
        const QString service = "org.gnome.Mutter.RemoteDesktop";
        if (FRemoteSession.isEmpty()) {
            const QDBusReply<QDBusObjectPath> session = bus.call(QDBusMessage::createMethodCall(
                service, "/org/gnome/Mutter/RemoteDesktop", service, "CreateSession"));
            if (!session.isValid()) return false;
            FRemoteSession = session.value().path();
            bus.call(QDBusMessage::createMethodCall(service, FRemoteSession, service + ".Session",
                                                    "Start"));
        }
        bool done = true;
        for (const bool pressed : {true, false}) {
            QDBusMessage key = QDBusMessage::createMethodCall(
                service, FRemoteSession, service + ".Session", "NotifyKeyboardKeysym");
            key << uint('x') << pressed;
            done = bus.call(key).type() == QDBusMessage::ReplyMessage && done;
        }
        return done;
    }

    void Stop() {
        if (FProcess.state() == QProcess::NotRunning) return;
        FProcess.terminate();
        if (!FProcess.waitForFinished(5000)) {
            FProcess.kill();
            FProcess.waitForFinished(5000);
        }
    }

private:
    static QRect RectOf(const QJsonValue& r) {
        return {r["x"].toInt(), r["y"].toInt(), r["width"].toInt(), r["height"].toInt()};
    }

    static void CollectViews(const QJsonObject& node, QString output, QList<TView>& views) {
        if (node["type"].toString() == "output") output = node["name"].toString();
        if (node.contains("app_id") && node["pid"].toInt() > 0)
            views.append({output, node["app_id"].toString(), node["shell"].toString(),
                          node["fullscreen_mode"].toInt() != 0, node["focused"].toBool(),
                          RectOf(node["rect"])});
        for (const char* children : {"nodes", "floating_nodes"})
            for (const QJsonValue& child : node[children].toArray())
                CollectViews(child.toObject(), output, views);
    }

    // What a client needs besides the socket: sway's IPC socket, Mutter's idle monitor.
    bool Ready() const {
        if (FKind == TKind::Sway) return !Environment().value("SWAYSOCK").isEmpty();
        if (FKind == TKind::Weston || FKind == TKind::KWin) return true;
        return QDBusConnection::connectToBus(FBus, "remote-desktop")
            .interface()
            ->isServiceRegistered("org.gnome.Mutter.IdleMonitor")
            .value();
    }

    void Start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        FProcess.setProcessEnvironment(env);
        FProcess.setProcessChannelMode(QProcess::MergedChannels);
        FProcess.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        FProcess.start(program, args);
        FStarted = FProcess.waitForStarted(5000) &&
                   WaitUntil([&] { return QFile::exists(FRuntime.filePath(FSocket)); }, 15000,
                             50) &&
                   WaitUntil([&] { return Ready(); }, 15000, 50);
        if (!FStarted) FLog = QString::fromUtf8(FProcess.readAll());
    }

    TKind FKind;
    QString FBus;
    QString FRemoteSession; // the RemoteDesktop session's path, once made
    QTemporaryDir FRuntime;
    QString FSocket;
    QProcess FProcess;
    bool FStarted = false;
    QString FLog;
};
