// The real imagesaver-idle on headless Wayland compositors of the test's own, each with its own
// session bus: sway 1.7 (its source org_kde_kwin_idle, input by wtype), Mutter 43 (GNOME's
// IdleMonitor, input through its RemoteDesktop API) and KWin 5.27 (ext-idle-notify-v1, input
// through its fake-input protocol). The show starts after the delay and not
// before, comes again only after input and a full delay, not while idleness is inhibited (a
// window's idle inhibitor under sway, a GNOME session inhibitor under Mutter); a compositor
// that goes ends the program. Under weston, which offers neither idle protocol, it says so.
#include "Compositor.h"
#include "IdleRun.h"
#include "BusStandIn.h"
#include "Recorder.h"
#include "SessionBus.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kDelayS = 2;
constexpr int kDelayMs = kDelayS * 1000;
// How long a show may take to come once it is due (a loaded machine starts processes slowly).
constexpr int kDueMs = kDelayMs + 6000;

struct TDesktop {
    const char* Name;
    TCompositor::TKind Kind;
    const char* Source; // as --status names it
    const char* Gone;   // what the program says when the compositor goes
};

void PrintTo(const TDesktop& desktop, std::ostream* os) {
    *os << desktop.Name;
}

const TDesktop kDesktops[] = {
    {"sway", TCompositor::TKind::Sway, "Wayland org_kde_kwin_idle",
     "connection to the Wayland compositor was lost"},
    {"mutter", TCompositor::TKind::Mutter, "GNOME Mutter IdleMonitor",
     "Mutter's idle monitor left the session bus"},
    {"kwin", TCompositor::TKind::KWin, "Wayland ext-idle-notify-v1",
     "connection to the Wayland compositor was lost"},
};

class WaylandIdleEndToEnd : public ::testing::TestWithParam<TDesktop> {
protected:
    void SetUp() override {
        ASSERT_FALSE(Bus.Address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(Desktop.Started())
            << GetParam().Name << " did not start: " << Desktop.Log().toStdString();
        ASSERT_TRUE(QFile::exists(Saver.Path()));
    }
    void TearDown() override {
        if (Idle.state() != QProcess::NotRunning) {
            Idle.kill();
            Idle.waitForFinished(5000);
        }
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = Desktop.Environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", Bus.Address());
        return env;
    }
    void Input() { EXPECT_TRUE(Desktop.Input()) << "no input reached the compositor"; }
    void StartIdle() {
        Idle.setProcessEnvironment(Environment());
        Idle.start(BuildDir() + "/imagesaver-idle",
                   {Saver.Path(), "--after", QString::number(kDelayS) + "s"});
        ASSERT_TRUE(Idle.waitForStarted(5000));
        ASSERT_TRUE(Idle.waitForReadyRead(10000)) << "imagesaver-idle said nothing at start: "
                                                  << Idle.readAllStandardError().toStdString();
    }

    TSessionBus Bus;
    TCompositor Desktop{GetParam().Kind, Bus.Address()};
    QTemporaryDir Dir;
    TRecorder Saver{Dir.path()};
    QProcess Idle;
};

TEST_P(WaylandIdleEndToEnd, ShowAfterTheDelayNotBeforeAndAgainOnlyAfterInput) {
    StartIdle();
    EXPECT_TRUE(Idle.readAllStandardOutput().contains(GetParam().Source));
    Input(); // the idle period begins now, whatever the program's start took
    EXPECT_TRUE(Saver.StartsStay(0, kDelayMs * 3 / 4)) << "a show started before the delay";
    ASSERT_TRUE(Saver.StartsReach(1, kDueMs));
    // The recorder ends after a second; without input no second show comes.
    EXPECT_TRUE(Saver.StartsStay(1, 2 * kDelayMs + 1000)) << "a second show without input";
    Input();
    EXPECT_TRUE(Saver.StartsStay(1, kDelayMs * 3 / 4)) << "a show started before the delay";
    EXPECT_TRUE(Saver.StartsReach(2, kDueMs));
}

TEST_P(WaylandIdleEndToEnd, StatusNamesTheSource) {
    const TRun run = RunIdleProgram({"--status"}, Environment());
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QString("idle source: %1\n").arg(GetParam().Source)))
        << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QRegularExpression("idle time: ([0-9]+\\.[0-9] s|unknown)\n")))
        << run.Out.toStdString();
}

// A compositor that goes ends the program with a line, instead of leaving it waiting forever.
TEST_P(WaylandIdleEndToEnd, CompositorGoneEndsTheProgram) {
    StartIdle();
    Desktop.Stop();
    ASSERT_TRUE(Idle.waitForFinished(10000));
    EXPECT_EQ(Idle.exitCode(), 1);
    EXPECT_TRUE(Idle.readAllStandardError().contains(GetParam().Gone));
}

INSTANTIATE_TEST_SUITE_P(Desktops, WaylandIdleEndToEnd, ::testing::ValuesIn(kDesktops),
                         [](const auto& info) { return std::string(info.param.Name); });

// A window whose idle inhibitor sway holds (its inhibit_idle command) keeps the show back
// until the window goes.
class SwayIdle : public WaylandIdleEndToEnd {};

TEST_P(SwayIdle, InhibitorHoldsTheShowBackUntilItGoes) {
    QProcess window;
    window.setProcessEnvironment(Environment());
    window.start("weston-flower", {});
    ASSERT_TRUE(window.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Desktop.Run("swaymsg", {"[app_id=\"org.freedesktop.weston.flower\"]",
                                           "inhibit_idle", "open"});
        },
        10000, 100))
        << "the window did not come";
    StartIdle();
    Input();
    EXPECT_TRUE(Saver.StartsStay(0, 2 * kDelayMs + 1000)) << "a show while inhibited";
    window.kill();
    window.waitForFinished(5000);
    EXPECT_TRUE(Saver.StartsReach(1, kDueMs)) << "no show after the inhibitor went";
}

INSTANTIATE_TEST_SUITE_P(Desktops, SwayIdle, ::testing::Values(kDesktops[0]),
                         [](const auto& info) { return std::string(info.param.Name); });

// An application's idle inhibitor of GNOME's session manager (here the stand-in's idle flag),
// which Mutter obeys, keeps the show back until it goes.
class MutterIdle : public WaylandIdleEndToEnd {};

TEST_P(MutterIdle, SessionInhibitorHoldsTheShowBackUntilItGoes) {
    TGnomeSessionStandIn session(Bus.Address());
    ASSERT_TRUE(session.Owned());
    session.SetInhibitedActions(TGnomeSessionStandIn::kIdleFlag);
    StartIdle();
    Input();
    EXPECT_TRUE(Saver.StartsStay(0, 2 * kDelayMs + 1000)) << "a show while inhibited";
    session.SetInhibitedActions(0);
    EXPECT_TRUE(Saver.StartsReach(1, kDueMs)) << "no show after the inhibitor went";
}

INSTANTIATE_TEST_SUITE_P(Desktops, MutterIdle, ::testing::Values(kDesktops[1]),
                         [](const auto& info) { return std::string(info.param.Name); });

// weston offers neither ext-idle-notify-v1 nor org_kde_kwin_idle: one line that says so for
// each, status 1.
TEST(WaylandWithoutIdleProtocol, SaysSoInOneLine) {
    TCompositor weston(TCompositor::TKind::Weston);
    ASSERT_TRUE(weston.Started()) << "weston did not start: " << weston.Log().toStdString();
    QTemporaryDir dir;
    TRecorder saver(dir.path());
    for (const QStringList& args : {QStringList{saver.Path(), "--after", "5m"}, {"--status"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const TRun run = RunIdleProgram(args, weston.Environment());
        EXPECT_EQ(run.Status, 1);
        EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
        for (const char* says : {"no idle source", "the compositor offers no ext_idle_notifier_v1",
                                 "the compositor offers no org_kde_kwin_idle"})
            EXPECT_TRUE(run.Err.contains(says)) << run.Err.toStdString();
    }
}

} // namespace
