#include "platform/DisplayPlatform.h"

#include <gtest/gtest.h>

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

TEST(ChoosePlatformTest, DialogAnywhereShowOnlyOnX) {
    struct Case {
        int32_t Mode;
        Env Environment;
        const char* Platform; // what QT_QPA_PLATFORM becomes; "" leaves it alone
        const char* Error;    // a part of the one-line error; "" for none
    };
    const Case cases[] = {
        // Nothing named: no mode can run.
        {1, {}, "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {3, {}, "", "DISPLAY is not set"},
        // A Wayland session without X11: the dialog runs there, the show cannot.
        {1, {"", "", false, "wayland-0", true, true}, "wayland", ""},
        {2, {"", "", false, "wayland-0", true, true}, "wayland", ""},
        {3, {"", "", false, "wayland-0", true, true}, "", "DISPLAY is not set"},
        {4, {"", "", false, "wayland-0", true, true}, "", "DISPLAY is not set"},
        // With XWayland the show takes the X server, the dialog the session's own kind first.
        {3, {"", ":0", true, "wayland-0", true, true}, "xcb", ""},
        {4, {"", ":0", true, "wayland-0", true, true}, "xcb", ""},
        {1, {"", ":0", true, "wayland-0", true, true}, "wayland;xcb", ""},
        {1, {"", ":0", true, "wayland-0", true, false}, "xcb;wayland", ""},
        // An X session.
        {1, {"", ":0", true}, "xcb", ""},
        {3, {"", ":0", true}, "xcb", ""},
        // Named, but nobody answers.
        {1, {"", ":7", false}, "", "no X server answers on DISPLAY=:7"},
        {3, {"", ":7", false}, "", "no X server answers on DISPLAY=:7"},
        {4, {"", ":7", false, "wayland-0", true, true}, "", "no X server answers on DISPLAY=:7"},
        {1, {"", ":7", false, "wayland-0", true}, "wayland", ""},
        {1, {"", "", false, "wayland-9", false}, "", "WAYLAND_DISPLAY=wayland-9"},
        // The user's own platform stands, unless its display is known to be silent.
        {3, {"offscreen"}, "", ""},
        {1, {"offscreen"}, "", ""},
        {3, {"xcb", ":0", true}, "", ""},
        {3, {"xcb", ":7", false}, "", "no X server answers on DISPLAY=:7"},
        {1, {"xcb:nograb;offscreen", ":7", false}, "", "no X server answers"},
        {1, {"wayland", "", false, "wayland-9", false}, "", "WAYLAND_DISPLAY=wayland-9"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const TPlatformChoice choice = ChoosePlatform(TSaverMode(c.Mode), SetupOf(c.Environment));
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
