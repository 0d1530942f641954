// The interval timer: runs exactly while enabled with a positive interval; 0 never fires.
#include "platform/Timer.h"
#include "platform/SaverCursor.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(Timer, FiresOnlyWhileEnabledWithAPositiveInterval) {
    TestApplication();
    struct Row {
        bool enabled;
        int interval;
        bool fires;
    };
    // Only the first row, enabled with 20 ms, may run. Disabled, zero and negative intervals must
    // neither report Running nor tick.
    const Row rows[] = {{true, 20, true}, {false, 20, false}, {true, 0, false}, {true, -5, false}};
    for (const Row& row : rows) {
        TTimer timer;
        int ticks = 0;
        timer.OnTimer = [&] { ++ticks; };
        timer.SetEnabled(row.enabled);
        // Enabled is set first, so Running must be decided from both values at this later call,
        // not from the interval alone.
        timer.SetInterval(row.interval);
        EXPECT_EQ(timer.Running(), row.fires) << row.interval;
        QTest::qWait(120);
        EXPECT_EQ(ticks > 0, row.fires) << row.enabled << " " << row.interval;
        // Over 120 ms a 20 ms timer ticks about six times. The upper bound catches a timer firing
        // much faster than its interval.
        if (row.fires) EXPECT_LT(ticks, 10);
    }
}

TEST(Timer, ALaterPositiveIntervalStartsAStoppedTimer) {
    TestApplication();
    TTimer timer;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    // With the interval at 0, re-enabling must not start the timer. Later, SetInterval(10) alone
    // starts it, with no fresh SetEnabled call.
    timer.SetInterval(0);
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    QTest::qWait(50);
    EXPECT_EQ(ticks, 0);
    timer.SetInterval(10);
    QTest::qWait(100);
    EXPECT_GT(ticks, 0);
}

TEST(SaverCursor, FollowsTheShowCounter) {
    TestApplication();
    RestoreCursor();
    // ShowCursor returns the counter after its change. A negative counter hides the pointer
    // through a blank override cursor, and going back to 0 removes the override.
    EXPECT_EQ(ShowCursor(false), -1);
    EXPECT_TRUE(CursorHidden());
    ASSERT_TRUE(QGuiApplication::overrideCursor());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    EXPECT_EQ(ShowCursor(true), 0);
    EXPECT_FALSE(CursorHidden());
    EXPECT_FALSE(QGuiApplication::overrideCursor());
    // Shown once more than hidden: one hiding leaves it visible.
    ShowCursor(true);
    ShowCursor(false);
    EXPECT_FALSE(CursorHidden());
    // The counter goes from 0 to -1 and then to -2, so it is hidden again.
    ShowCursor(false);
    ShowCursor(false);
    EXPECT_TRUE(CursorHidden());
    // RestoreCursor clears the hiding and the override whatever the counter stood at. It is also
    // called first, so the test starts from a known counter.
    RestoreCursor();
    EXPECT_FALSE(CursorHidden());
    EXPECT_FALSE(QGuiApplication::overrideCursor());
}

} // namespace
