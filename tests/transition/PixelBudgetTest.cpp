// The pixel budget the decodes of every monitor share: one picture's worth at once between
// them; decoding threads wait for their turn, the GUI thread never waits.
#include "transition/PixelBudget.h"
#include "support/TestSupport.h"
#include "transition/Orvelscreen.h"

#include "TransitionTestSupport.h"

#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Waits (bounded) until `n` reservations wait for the budget; false when they never do.
bool ReservationsWaiting(int n) {
    for (int i = 0; i < 10000; ++i) {
        if (TPixelReservation::Waiting() == n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(PixelBudgetTest, MoreThanTheBudgetIsRefusedAndWhatIsRefusedIsNotHeld) {
    TPixelReservation whole;
    EXPECT_FALSE(whole.Acquire(PictureMemoryBudget + 1));
    EXPECT_FALSE(whole.Acquire(-1));
    EXPECT_EQ(TPixelReservation::HeldByAll(), 0);
    ASSERT_TRUE(whole.Acquire(PictureMemoryBudget / 2));
    ASSERT_TRUE(whole.Acquire(PictureMemoryBudget / 2));
    EXPECT_EQ(whole.Held(), PictureMemoryBudget);
    EXPECT_FALSE(whole.Acquire(1)) << "one reservation never holds more than the budget";
    EXPECT_EQ(TPixelReservation::HeldByAll(), PictureMemoryBudget);
}

// A decoding thread that finds the budget held waits for its release; the GUI thread is
// refused at once and its picture is not loaded (the show keeps the one it has).
TEST(PixelBudgetTest, DecodesWaitForTheBudgetExceptOnTheGuiThread) {
    TestApplication();
    QTemporaryDir dir;
    const QString file = dir.filePath("photo.jpg");
    WriteBytes(file, Encode(CoordinatePicture(64, 48, 3), "JPG"));
    auto screen = Component(100, 100);
    const TFitSnapshot fit = screen->FitSnapshot();

    auto held = std::make_unique<TPixelReservation>();
    ASSERT_TRUE(held->Acquire(PictureMemoryBudget));
    screen->LoadPictureFile(file);
    EXPECT_TRUE(screen->Picture().isNull()) << "the GUI thread waited or went over the budget";
    EXPECT_TRUE(DecodeFittedFile(file, fit).isNull()) << "the GUI thread waited";

    std::atomic<bool> done = false;
    QImage ahead;
    std::thread loader([&] {
        ahead = DecodeFittedFile(file, fit);
        done = true;
    });
    EXPECT_TRUE(ReservationsWaiting(1));
    EXPECT_FALSE(done);
    held.reset();
    loader.join();
    EXPECT_EQ(ahead.size(), QSize(64, 48));
    EXPECT_EQ(TPixelReservation::HeldByAll(), 0) << "the decode released its pixels";
    screen->LoadPictureFile(file);
    EXPECT_EQ(screen->Picture().size(), QSize(64, 48));
}

} // namespace
