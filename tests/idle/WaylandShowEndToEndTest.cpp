// The real full-screen show on a headless sway of the test's own, with no X server and no
// XWayland: the show is a native Wayland client (xdg_shell) with a full-screen window on every
// output, follows an output plugged in while it runs, and ends on a key typed through the
// compositor (wtype). Where the compositor gives new windows no focus of their own, the show
// takes it with the activation token its launcher passed in XDG_ACTIVATION_TOKEN.
#include "Compositor.h"
#include "support/TestSaver.h"

#include <QColor>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// How long the compositor may take to show what a client asked for on a loaded machine.
constexpr int kShownMs = 15000;

class WaylandShowEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Desktop.Started()) << "sway did not start: " << Desktop.Log().toStdString();
        ASSERT_TRUE(Saver.Valid());
        const QString picture = Saver.AddPicture("a.bmp", {64, 48}, QColor(Qt::red));
        Saver.WriteSettings("[Set]\nKeyboardPress=1\nImageInterval=100\n[Pictures]\n" + picture +
                            "=1\n");
    }

    // The show's environment: the compositor's, and no platform chosen for it (the test
    // programs run with the offscreen one), so the show picks its own.
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = Saver.Environment(Desktop.Environment());
        env.remove("QT_QPA_PLATFORM");
        // Qt's Wayland plugins leave a block at exit that the sanitizer build's leak checker
        // names by no module, so no suppression reaches it.
        if (const QString asan = env.value("ASAN_OPTIONS"); !asan.isNull())
            env.insert("ASAN_OPTIONS", asan + ":detect_leaks=0");
        return env;
    }

    // True once every active output has exactly one full-screen window of the show over all
    // of it, and the compositor shows no other window.
    bool EveryOutputCovered() const {
        const QMap<QString, QRect> outputs = Desktop.Outputs();
        const QList<TCompositor::TView> views = Desktop.Views();
        if (outputs.isEmpty() || views.size() != outputs.size()) return false;
        for (const TCompositor::TView& v : views)
            if (v.AppId != "Show" || v.Shell != "xdg_shell" || !v.FullScreen ||
                outputs.value(v.Output) != v.Rect)
                return false;
        QStringList covered;
        for (const TCompositor::TView& v : views) covered << v.Output;
        covered.removeDuplicates();
        return covered.size() == outputs.size();
    }

    // Types a key through wtype until the show ends or a few tries are spent. wtype's keyboard
    // is a device that comes with it and goes with it; the show binds it when it comes, so the
    // key waits a little after the device arrives, and is typed again when it came too early.
    bool TypeKeyUntilEnded(TSaverRun& show) {
        for (int i = 0; i < 5 && show.Running(); ++i) {
            EXPECT_TRUE(Desktop.Run("wtype", {"-s", "300", "x"}));
            show.WaitForExit(3000);
        }
        return !show.Running();
    }

    bool ShowFocused() const {
        for (const TCompositor::TView& v : Desktop.Views())
            if (v.AppId == "Show" && v.Focused) return true;
        return false;
    }

    std::string Described() const {
        std::string text;
        for (const TCompositor::TView& v : Desktop.Views())
            text += QStringLiteral("[%1 %2 %3 fullscreen=%4 %5,%6 %7x%8] ")
                        .arg(v.Output, v.AppId, v.Shell)
                        .arg(v.FullScreen)
                        .arg(v.Rect.x())
                        .arg(v.Rect.y())
                        .arg(v.Rect.width())
                        .arg(v.Rect.height())
                        .toStdString();
        return text;
    }

    TCompositor Desktop{TCompositor::TKind::Sway};
    TTestSaver Saver;
};

TEST_F(WaylandShowEndToEnd, CoversEveryOutputFollowsAPluggedOneAndEndsOnAKey) {
    ASSERT_FALSE(Desktop.AddOutput({200, 150}).isEmpty());
    TSaverRun show(Saver, Environment(), {"/s"});
    ASSERT_TRUE(show.Started());
    ASSERT_TRUE(WaitUntil([&] { return EveryOutputCovered() || !show.Running(); }, kShownMs))
        << Described();
    ASSERT_TRUE(show.Running()) << show.ErrorText().toStdString();
    EXPECT_TRUE(EveryOutputCovered()) << Described();

    const QString plugged = Desktop.AddOutput({240, 180});
    ASSERT_FALSE(plugged.isEmpty());
    EXPECT_TRUE(WaitUntil([&] { return EveryOutputCovered(); }, kShownMs)) << Described();
    EXPECT_EQ(Desktop.Views().size(), 3);
    ASSERT_TRUE(show.Running()) << show.ErrorText().toStdString();

    ASSERT_TRUE(TypeKeyUntilEnded(show)) << "a key did not end the show";
    EXPECT_EQ(show.Process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(show.Process().exitCode(), 0) << show.ErrorText().toStdString();
    EXPECT_TRUE(WaitUntil([&] { return Desktop.Views().isEmpty(); }, kShownMs)) << Described();
}

// A launcher that wants the show to have the keyboard focus at once passes an activation
// token (compositors that prevent focus stealing give a new window none without one); the
// show hands it to the compositor with its request to be activated, as the client's
// protocol log shows, and has the focus.
TEST_F(WaylandShowEndToEnd, AsksForTheFocusWithTheLaunchersToken) {
    ASSERT_TRUE(Desktop.Run("swaymsg", {"focus_on_window_activation", "focus"}));
    const QString token =
        QString::fromUtf8(Desktop.Output(IMAGESAVER_ACTIVATION_TOKEN, {})).trimmed();
    ASSERT_FALSE(token.isEmpty()) << "sway gave no activation token";
    QProcessEnvironment env = Environment();
    env.insert("XDG_ACTIVATION_TOKEN", token);
    env.insert("WAYLAND_DEBUG", "client");
    TSaverRun show(Saver, env, {"/s"});
    ASSERT_TRUE(show.Started());
    const QString request = QStringLiteral("xdg_activation_v1@%1.activate(\"%2\"");
    const QRegularExpression activated(
        QRegularExpression::escape(request.arg("NUMBER", token)).replace("NUMBER", "[0-9]+"));
    QString log;
    EXPECT_TRUE(WaitUntil(
        [&] {
            show.Process().waitForReadyRead(100);
            log += show.ErrorText();
            return log.contains(activated) || !show.Running();
        },
        kShownMs));
    EXPECT_TRUE(log.contains(activated)) << "no activation with the token " << token.toStdString();
    EXPECT_TRUE(WaitUntil([&] { return ShowFocused(); }, kShownMs)) << Described();
    // The protocol log is not read from here on: the show must not block on a full pipe.
    show.Process().setStandardErrorFile(QProcess::nullDevice());
    EXPECT_TRUE(TypeKeyUntilEnded(show)) << "a key did not end the show";
}

} // namespace
