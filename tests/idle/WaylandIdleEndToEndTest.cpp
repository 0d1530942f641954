// The real imagesaver-idle on headless Wayland compositors of the test's own: under sway 1.7
// its source is org_kde_kwin_idle; the show starts after the delay and not before, not while
// a window holds an idle inhibitor, and comes again only after input (wtype) and a full delay.
// Under weston, which offers neither idle protocol, it says so and ends.
#include "Compositor.h"
#include "Recorder.h"
#include "SessionBus.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr int kDelayS = 2;
constexpr int kDelayMs = kDelayS * 1000;
// How long a show may take to come once it is due (a loaded machine starts processes slowly).
constexpr int kDueMs = kDelayMs + 6000;

struct TRun {
    int Status;
    QString Out;
    QString Err;
};

TRun RunIdleProgram(const QStringList& args, const QProcessEnvironment& env) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(BuildDir() + "/imagesaver-idle", args);
    if (!p.waitForFinished(20000)) p.kill();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class WaylandIdleEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Sway.Started()) << "sway did not start: " << Sway.Log().toStdString();
        ASSERT_FALSE(Bus.Address().isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(QFile::exists(Saver.Path()));
    }
    void TearDown() override {
        if (Idle.state() != QProcess::NotRunning) {
            Idle.kill();
            Idle.waitForFinished(5000);
        }
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = Sway.Environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", Bus.Address());
        return env;
    }
    // A key typed through the compositor's virtual keyboard.
    void Input() const { EXPECT_TRUE(Sway.Run("wtype", {"x"})) << "wtype failed"; }
    void StartIdle() {
        Idle.setProcessEnvironment(Environment());
        Idle.start(BuildDir() + "/imagesaver-idle",
                   {Saver.Path(), "--after", QString::number(kDelayS) + "s"});
        ASSERT_TRUE(Idle.waitForStarted(5000));
        ASSERT_TRUE(Idle.waitForReadyRead(10000)) << "imagesaver-idle said nothing at start: "
                                                  << Idle.readAllStandardError().toStdString();
    }

    TCompositor Sway{TCompositor::TKind::Sway};
    TSessionBus Bus;
    QTemporaryDir Dir;
    TRecorder Saver{Dir.path()};
    QProcess Idle;
};

TEST_F(WaylandIdleEndToEnd, ShowAfterTheDelayNotBeforeAndAgainOnlyAfterInput) {
    StartIdle();
    EXPECT_TRUE(Idle.readAllStandardOutput().contains("Wayland org_kde_kwin_idle"));
    Input(); // the idle period begins now, whatever the program's start took
    EXPECT_TRUE(Saver.StartsStay(0, kDelayMs * 3 / 4)) << "a show started before the delay";
    ASSERT_TRUE(Saver.StartsReach(1, kDueMs));
    // The recorder ends after a second; without input no second show comes.
    EXPECT_TRUE(Saver.StartsStay(1, 2 * kDelayMs + 1000)) << "a second show without input";
    Input();
    EXPECT_TRUE(Saver.StartsStay(1, kDelayMs * 3 / 4)) << "a show started before the delay";
    EXPECT_TRUE(Saver.StartsReach(2, kDueMs));
}

// A window whose idle inhibitor sway holds (its inhibit_idle command) keeps the show back
// until the window goes.
TEST_F(WaylandIdleEndToEnd, InhibitorHoldsTheShowBackUntilItGoes) {
    QProcess window;
    window.setProcessEnvironment(Environment());
    window.start("weston-flower", {});
    ASSERT_TRUE(window.waitForStarted(5000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return Sway.Run("swaymsg",
                            {"[app_id=\"org.freedesktop.weston.flower\"]", "inhibit_idle", "open"});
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

TEST_F(WaylandIdleEndToEnd, StatusNamesTheSource) {
    const TRun run = RunIdleProgram({"--status"}, Environment());
    EXPECT_EQ(run.Status, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains("idle source: Wayland org_kde_kwin_idle\n"))
        << run.Out.toStdString();
    // Neither protocol tells the idle time itself.
    EXPECT_TRUE(run.Out.contains("idle time: unknown\n")) << run.Out.toStdString();
}

// A compositor that goes ends the program with a line, instead of leaving it waiting forever.
TEST_F(WaylandIdleEndToEnd, CompositorGoneEndsTheProgram) {
    StartIdle();
    Sway.Stop();
    ASSERT_TRUE(Idle.waitForFinished(10000));
    EXPECT_EQ(Idle.exitCode(), 1);
    EXPECT_TRUE(Idle.readAllStandardError().contains("connection to the Wayland compositor was lost"));
}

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
