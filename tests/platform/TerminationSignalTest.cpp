#include "platform/TerminationSignal.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace {

// The GUI thread may be held up (a call that waits on a device that hangs): the process
// still ends within the deadline after SIGTERM, with status 0, although the handler never
// gets to run.
TEST(TerminationSignalTest, ProcessEndsAfterSigtermWhileTheGuiThreadIsBlocked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QElapsedTimer clock;
    clock.start();
    EXPECT_EXIT(
        {
            TestApplication();
            InstallTerminationHandler([] { _exit(7); }); // would need the event loop
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                kill(getpid(), SIGTERM);
            }).detach();
            std::this_thread::sleep_for(std::chrono::seconds(30)); // the blocked GUI thread
            _exit(3);
        },
        ::testing::ExitedWithCode(0), "");
    // The child's start-up is part of this; the blocked thread would take 30 s.
    EXPECT_LT(clock.elapsed(), 10000);
}

} // namespace
