#include "platform/DisplayPlatform.h"

#include "support/TestSupport.h"
#include "support/Xvfb.h" // WaitUntil

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// The environment of one row: which displays are named, which answer.
struct Env {
    const char* Platform = "";
    const char* X = ""; // DISPLAY
    bool XAnswers = false;
    const char* Wayland = ""; // WAYLAND_DISPLAY
    bool WaylandAnswers = false;
    bool WaylandSession = false;
};

TDisplaySetup SetupOf(const Env& e) {
    TDisplaySetup s;
    s.Platform = QString::fromLatin1(e.Platform);
    s.XDisplay = QString::fromLatin1(e.X);
    s.XAnswers = e.XAnswers;
    s.WaylandDisplay = QString::fromLatin1(e.Wayland);
    s.WaylandAnswers = e.WaylandAnswers;
    s.WaylandSession = e.WaylandSession;
    return s;
}

} // namespace

TEST(ChoosePlatformTest, DialogAnywhereShowNativeXWindowsOnlyOnX) {
    constexpr TDisplayUse Dialog = TDisplayUse::Dialog;
    constexpr TDisplayUse Show = TDisplayUse::FullScreen;
    constexpr TDisplayUse XWin = TDisplayUse::XWindow;
    struct Case {
        TDisplayUse Use;
        Env Environment;
        const char* Platform; // what QT_QPA_PLATFORM becomes; "" leaves it alone
        const char* Error;    // a part of the one-line error; "" for none
    };
    const Case cases[] = {
        // Nothing named: no mode can run.
        {Dialog, {}, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {Show, {}, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {XWin, {}, "", "DISPLAY is not set"},
        // A Wayland session without X11: the dialog and the show run there natively; a
        // window given by its X11 id cannot be reached.
        {Dialog, {"", "", false, "wayland-0", true, true}, "wayland", ""},
        {Show, {"", "", false, "wayland-0", true, true}, "wayland", ""},
        {XWin, {"", "", false, "wayland-0", true, true}, "", "X11 window"},
        // With XWayland the show stays a Wayland client; X windows go to the X server.
        {Show, {"", ":0", true, "wayland-0", true, true}, "wayland;xcb", ""},
        {Show, {"", ":0", true, "wayland-0", true, false}, "wayland;xcb", ""},
        {XWin, {"", ":0", true, "wayland-0", true, true}, "xcb", ""},
        {Dialog, {"", ":0", true, "wayland-0", true, true}, "wayland;xcb", ""},
        {Dialog, {"", ":0", true, "wayland-0", true, false}, "xcb;wayland", ""},
        // An X session.
        {Dialog, {"", ":0", true}, "xcb", ""},
        {Show, {"", ":0", true}, "xcb", ""},
        {XWin, {"", ":0", true}, "xcb", ""},
        // Named, but nobody answers.
        {Dialog, {"", ":7", false}, "", "no X server answers on DISPLAY=:7"},
        {Show, {"", ":7", false}, "", "no X server answers on DISPLAY=:7"},
        {XWin, {"", ":7", false, "wayland-0", true, true}, "", "no X server answers on DISPLAY=:7"},
        {Dialog, {"", ":7", false, "wayland-0", true}, "wayland", ""},
        {Show, {"", ":7", false, "wayland-0", true}, "wayland", ""},
        {Show, {"", ":0", true, "wayland-9", false}, "xcb", ""},
        {Dialog, {"", "", false, "wayland-9", false}, "", "WAYLAND_DISPLAY=wayland-9"},
        {Show, {"", "", false, "wayland-9", false}, "", "WAYLAND_DISPLAY=wayland-9"},
        // The user's own platform stands, unless its display is known to be silent.
        {Show, {"offscreen"}, "", ""},
        {Dialog, {"offscreen"}, "", ""},
        {Show, {"xcb", ":0", true}, "", ""},
        {Show, {"xcb", ":7", false}, "", "no X server answers on DISPLAY=:7"},
        {Dialog, {"xcb:nograb;offscreen", ":7", false}, "", "no X server answers"},
        {Dialog, {"wayland", "", false, "wayland-9", false}, "", "WAYLAND_DISPLAY=wayland-9"},
        {Show, {"wayland", ":0", true, "wayland-0", true, true}, "", ""},
        // ... except Wayland for a window given by its X11 id, which only X reaches.
        {XWin, {"wayland", ":0", true, "wayland-0", true, true}, "xcb", ""},
        {XWin, {"wayland", "", false, "wayland-0", true, true}, "", "X11 window"},
        {XWin, {"offscreen"}, "", ""},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const TPlatformChoice choice = ChoosePlatform(c.Use, SetupOf(c.Environment));
        EXPECT_EQ(choice.Platform.toStdString(), c.Platform) << "row " << i;
        if (*c.Error) {
            EXPECT_TRUE(choice.Error.contains(QString::fromLatin1(c.Error)))
                << "row " << i << ": " << choice.Error.toStdString();
            EXPECT_TRUE(choice.Error.startsWith(QStringLiteral("needs a display (")))
                << "row " << i;
            EXPECT_FALSE(choice.Error.contains(u'\n')) << "row " << i;
        } else {
            EXPECT_TRUE(choice.Error.isEmpty())
                << "row " << i << ": " << choice.Error.toStdString();
        }
    }
}

TEST(ChoosePlatformTest, XScreenSaverWindowMakesTheShowAnXWindowUse) {
    qunsetenv("XSCREENSAVER_WINDOW");
    struct Case {
        TSaverMode Mode;
        QStringList Args;
        const char* Window; // XSCREENSAVER_WINDOW; null: not set
        TDisplayUse Use;
    };
    const Case cases[] = {
        {TSaverMode::Default, {}, nullptr, TDisplayUse::Dialog},
        {TSaverMode::Configure, {"/c"}, nullptr, TDisplayUse::Dialog},
        {TSaverMode::FullScreen, {"/s"}, nullptr, TDisplayUse::FullScreen},
        {TSaverMode::FullScreen, {"-root"}, "0x400007", TDisplayUse::XWindow},
        {TSaverMode::FullScreen, {"/s", "--window-id", "0x400007"}, nullptr, TDisplayUse::XWindow},
        {TSaverMode::FullScreen, {"/s"}, "not a window", TDisplayUse::FullScreen},
        {TSaverMode::Preview, {"/p", "123"}, nullptr, TDisplayUse::XWindow},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        if (c.Window)
            qputenv("XSCREENSAVER_WINDOW", c.Window);
        else
            qunsetenv("XSCREENSAVER_WINDOW");
        EXPECT_EQ(DisplayUseOf(c.Mode, c.Args), c.Use) << "row " << i;
    }
    qunsetenv("XSCREENSAVER_WINDOW");
}

namespace {

// A display socket that takes each connection and closes it at once, counting them: a client
// learns that nothing answers there without waiting for a reply.
class TCountingSocket {
public:
    explicit TCountingSocket(const QString& path) : FPath(QFile::encodeName(path)) {
        FFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, FPath.constData(), sizeof address.sun_path - 1);
        ::unlink(FPath.constData());
        FListening = ::bind(FFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                         0 &&
                     ::listen(FFd, 8) == 0;
        if (FListening)
            FThread = std::thread([this] {
                for (int client; (client = ::accept(FFd, nullptr, nullptr)) >= 0;) {
                    ++FTaken;
                    ::close(client);
                }
            });
    }
    ~TCountingSocket() {
        ::shutdown(FFd, SHUT_RDWR);
        ::close(FFd);
        if (FThread.joinable()) FThread.join();
        ::unlink(FPath.constData());
    }
    bool Listening() const { return FListening; }
    int Taken() const { return FTaken; }

private:
    QByteArray FPath;
    int FFd = -1;
    bool FListening = false;
    std::atomic<int> FTaken{0};
    std::thread FThread;
};

} // namespace

// Where the show goes to the compositor, the X server is not even asked: under GNOME a first
// X client starts XWayland. The dialog still asks both.
TEST(ReadDisplaySetupTest, TheShowOnWaylandLeavesXAlone) {
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    constexpr int kDisplay = 4791;
    QDir().mkpath("/tmp/.X11-unix");
    TCountingSocket x(QStringLiteral("/tmp/.X11-unix/X%1").arg(kDisplay));
    TCountingSocket wayland(runtime.filePath("wayland-test"));
    ASSERT_TRUE(x.Listening() && wayland.Listening());
    const TEnv platform("QT_QPA_PLATFORM", QByteArray());
    const TEnv display("DISPLAY", QByteArray(":") + QByteArray::number(kDisplay));
    const TEnv runtimeDir("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const TEnv waylandDisplay("WAYLAND_DISPLAY", "wayland-test");

    const TDisplaySetup show = ReadDisplaySetup(TDisplayUse::FullScreen);
    EXPECT_TRUE(show.WaylandAnswers);
    EXPECT_FALSE(show.XAnswers);
    EXPECT_EQ(ChoosePlatform(TDisplayUse::FullScreen, show).Platform, "wayland");
    EXPECT_TRUE(WaitUntil([&] { return wayland.Taken() == 1; }, 5000));
    EXPECT_EQ(x.Taken(), 0) << "the X server was asked";

    ReadDisplaySetup(TDisplayUse::Dialog);
    EXPECT_TRUE(WaitUntil([&] { return x.Taken() == 1; }, 5000)) << "the dialog asked no X server";
}
