#include "transition/Orvelscreen.h"

#include "TransitionTestSupport.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

std::vector<int> Range(int from, int to, int step) {
    std::vector<int> values;
    for (int v = from; step > 0 ? v <= to : v >= to; v += step) values.push_back(v);
    return values;
}
std::vector<int> Then(std::vector<int> values, int last) {
    values.push_back(last);
    return values;
}

// A small component whose frames do not move Progress by themselves: effect 0 with a handler
// that draws nothing. It records every Progress it reports and every completion.
class FrameEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        progress.clear();
        completions = 0;
        customDraws = 0;
        screen = std::make_unique<TOrvelscreen>();
        screen->SetStyle(0);
        screen->SetDelay(0);
        screen->OnCustomDraw = [this](TCustomOrvelscreen*, QImage&, QImage&) { ++customDraws; };
        screen->OnProgress = [this](TCustomOrvelscreen* s) { progress.push_back(s->Progress()); };
        screen->OnComplete = [this](TCustomOrvelscreen*) { ++completions; };
        screen->SetPicture(CoordinatePicture(40, 30, 9));
    }
    bool RunToCompletion() {
        return ServeUntil([this] { return completions > 0 && !screen->Animating(); });
    }

    std::unique_ptr<TOrvelscreen> screen;
    std::vector<int> progress;
    int completions = 0;
    int customDraws = 0;
};

struct SequenceCase {
    int step;
    bool reverse;
    std::vector<int> frames;
};

TEST_F(FrameEngineTest, FrameSequencesThreadedAndInline) {
    const SequenceCase cases[] = {
        {4, false, Range(4, 100, 4)},
        {6, false, Then(Range(6, 96, 6), 100)}, // 102 is capped at 100: 17 frames
        {100, false, {100}},
        // A first reverse run draws frame 100 while preparing, then walks down.
        {6, true, Then(Range(100, 4, -6), 0)},
        {4, true, Range(100, 0, -4)},
    };
    for (const bool threaded : {true, false}) {
        for (const SequenceCase& c : cases) {
            SetUp();
            screen->SetThreaded(threaded);
            screen->SetStep(c.step);
            screen->SetReverse(c.reverse);
            screen->StartTransition();
            ASSERT_TRUE(RunToCompletion()) << "step " << c.step << " threaded " << threaded;
            EXPECT_EQ(progress, c.frames) << "step " << c.step << " threaded " << threaded;
            EXPECT_EQ(completions, 1);
            EXPECT_EQ(customDraws, int(c.frames.size()));
            // After a forward run the screen holds the whole new picture.
            if (!c.reverse) {
                EXPECT_EQ(screen->ScreenBitmap(), CoordinatePicture(40, 30, 9));
            }
        }
    }
}

TEST_F(FrameEngineTest, SecondForwardRunDrawsFrameZeroFirst) {
    screen->SetStep(50);
    screen->StartTransition();
    ASSERT_TRUE(RunToCompletion());
    progress.clear();
    completions = 0;
    screen->StartTransition();
    ASSERT_TRUE(RunToCompletion());
    EXPECT_EQ(progress, (std::vector<int>{0, 50, 100}));
}

TEST_F(FrameEngineTest, ManualModeDrawsWhatTheApplicationAsks) {
    screen->SetManual(true);
    screen->StartTransition();
    EXPECT_TRUE(screen->Animating());
    EXPECT_TRUE(progress.empty()) << "Progress was 0 already: no start frame";
    screen->SetProgress(50);
    screen->SetProgress(30);
    screen->SetProgress(30); // same value: nothing
    EXPECT_EQ(progress, (std::vector<int>{50, 30}));
    screen->SetProgress(100);
    EXPECT_TRUE(screen->Animating()) << "reaching 100 does not end a manual transition";
    EXPECT_EQ(completions, 0);
    screen->SetProgress(250);
    EXPECT_EQ(progress.back(), 100) << "250 is capped, and equal to 100 draws nothing";
    EXPECT_EQ(progress.size(), 3u);
    screen->SetProgress(30);
    progress.clear();
    screen->SetManual(false); // runs on from 30 to 100
    ASSERT_TRUE(RunToCompletion());
    EXPECT_EQ(progress, Then(Range(34, 98, 4), 100));
    EXPECT_EQ(completions, 1);
}

TEST_F(FrameEngineTest, ProgressAndManualWhileIdle) {
    screen->SetProgress(50);
    EXPECT_EQ(screen->Progress(), 0) << "idle: nothing happens";
    screen->SetReverse(true);
    screen->SetManual(true);
    EXPECT_EQ(screen->Progress(), 100);
    EXPECT_TRUE(progress.empty());
    EXPECT_TRUE(screen->ScreenBitmap().isNull()) << "nothing is drawn";
    screen->StopTransition(); // idle: nothing
    EXPECT_FALSE(screen->Animating());
}

TEST_F(FrameEngineTest, StartIsRefusedWithoutPictureOrWhileAnimating) {
    screen->SetPicture(QImage());
    screen->StartTransition();
    EXPECT_FALSE(screen->Animating());
    screen->SetPicture(CoordinatePicture(40, 30, 1));
    screen->SetManual(true);
    screen->StartTransition();
    screen->SetProgress(40);
    screen->StartTransition(); // already prepared: nothing
    EXPECT_EQ(screen->Progress(), 40);
}

TEST_F(FrameEngineTest, StopWhileTheWorkerSleeps) {
    screen->SetDelay(20000);
    screen->StartTransition();
    ASSERT_TRUE(ServeUntil([this] { return !progress.empty(); }));
    QElapsedTimer timer;
    timer.start();
    screen->StopTransition();
    EXPECT_LT(timer.elapsed(), 5000) << "the pause is cut short";
    EXPECT_FALSE(screen->Animating());
    EXPECT_EQ(screen->Progress(), 4) << "Progress keeps its value";
    ServeUntil([] { return false; }, 50);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(progress, (std::vector<int>{4}));
}

TEST_F(FrameEngineTest, StopFromInsideAStepNeitherBlocksNorCompletes) {
    for (const bool threaded : {true, false}) {
        SetUp();
        screen->SetThreaded(threaded);
        int nestedStops = 0;
        screen->OnProgress = [&](TCustomOrvelscreen* s) {
            progress.push_back(s->Progress());
            if (s->Progress() == 8) {
                s->StopTransition();
                s->StopTransition(); // a second call after the stop does nothing
                ++nestedStops;
            }
        };
        screen->StartTransition();
        ASSERT_TRUE(ServeUntil([&] { return nestedStops == 1 && !screen->Animating(); }));
        ServeUntil([] { return false; }, 50);
        EXPECT_EQ(progress, (std::vector<int>{4, 8})) << "threaded " << threaded;
        EXPECT_EQ(completions, 0);
        // A new transition after such a stop runs normally.
        screen->OnProgress = nullptr;
        screen->StartTransition();
        ASSERT_TRUE(RunToCompletion());
    }
}

TEST_F(FrameEngineTest, DestructionDuringAThreadedTransitionWaitsAndStaysSilent) {
    screen->SetDelay(30);
    bool completed = false;
    screen->OnComplete = [&](TCustomOrvelscreen*) { completed = true; };
    screen->StartTransition();
    ASSERT_TRUE(ServeUntil([this] { return progress.size() >= 2; }));
    screen.reset(); // waits for the worker, fires nothing
    ServeUntil([] { return false; }, 50);
    EXPECT_FALSE(completed);
}

TEST_F(FrameEngineTest, ManualHoldsAThreadedRunAndReleasesIt) {
    screen->SetDelay(5);
    screen->OnProgress = [&](TCustomOrvelscreen* s) {
        progress.push_back(s->Progress());
        if (s->Progress() == 20) s->SetManual(true);
    };
    screen->StartTransition();
    ASSERT_TRUE(ServeUntil([&] { return progress.size() == 5 && screen->Manual(); }));
    ServeUntil([] { return false; }, 60);
    EXPECT_TRUE(screen->Animating()) << "held: still prepared";
    EXPECT_EQ(progress.size(), 5u);
    EXPECT_EQ(completions, 0);
    screen->SetManual(false);
    ASSERT_TRUE(RunToCompletion());
    EXPECT_EQ(progress, Range(4, 100, 4));
}

TEST_F(FrameEngineTest, ManualOffBeforeTheHeldWorkerEndedRunsOneWorker) {
    // The worker has not seen Manual yet: it simply goes on.
    screen->SetDelay(40);
    screen->StartTransition();
    ASSERT_TRUE(ServeUntil([&] { return !progress.empty(); }));
    screen->SetManual(true);
    screen->SetManual(false);
    ASSERT_TRUE(RunToCompletion());
    EXPECT_EQ(progress, Range(4, 100, 4));

    // The worker has seen Manual and is leaving: the setter waits for it, then starts anew.
    SetUp();
    screen->SetDelay(40);
    screen->StartTransition();
    ASSERT_TRUE(ServeUntil([&] { return !progress.empty(); }));
    screen->SetManual(true);
    QThread::msleep(100); // the worker wakes, sees Manual and leaves; its end is queued
    screen->SetManual(false);
    ASSERT_TRUE(RunToCompletion());
    EXPECT_EQ(progress, Range(4, 100, 4)) << "no frame twice, none lost";
    EXPECT_EQ(completions, 1);
}

TEST_F(FrameEngineTest, InlineLoopEndsOnManualAndOnStopFromAHandler) {
    screen->SetThreaded(false);
    screen->OnProgress = [&](TCustomOrvelscreen* s) {
        progress.push_back(s->Progress());
        if (s->Progress() == 12) s->SetManual(true);
    };
    screen->StartTransition(); // returns when the loop ends
    EXPECT_EQ(progress, (std::vector<int>{4, 8, 12}));
    EXPECT_TRUE(screen->Animating());
    screen->OnProgress = [&](TCustomOrvelscreen* s) { progress.push_back(s->Progress()); };
    screen->SetManual(false); // inline: runs to the end before returning
    EXPECT_EQ(progress, Range(4, 100, 4));
    EXPECT_EQ(completions, 1);
}

TEST_F(FrameEngineTest, FailuresInlineAndThreaded) {
    // Inline from StartTransition: the failure reaches the caller, the transition is gone.
    screen->SetThreaded(false);
    screen->OnProgress = [](TCustomOrvelscreen* s) {
        if (s->Progress() == 8) throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(screen->StartTransition(), std::runtime_error);
    EXPECT_FALSE(screen->Animating());
    EXPECT_EQ(completions, 0);

    // Threaded: the worker stops and the end runs as a normal end.
    screen->SetThreaded(true);
    screen->StartTransition();
    ASSERT_TRUE(RunToCompletion());
    EXPECT_EQ(screen->Progress(), 8);
    EXPECT_EQ(completions, 1);
}

TEST_F(FrameEngineTest, EffectZeroWithoutHandlerEndsAfterOneFrameInBothDirections) {
    for (const bool reverse : {false, true}) {
        for (const bool threaded : {true, false}) {
            SetUp();
            screen->OnCustomDraw = nullptr;
            screen->SetReverse(reverse);
            screen->SetThreaded(threaded);
            screen->StartTransition();
            ASSERT_TRUE(RunToCompletion()) << "reverse " << reverse << " threaded " << threaded;
            EXPECT_EQ(progress.size(), 1u);
            EXPECT_EQ(screen->Progress(), reverse ? 0 : 100);
            EXPECT_EQ(screen->ScreenBitmap(), CoordinatePicture(40, 30, 9));
        }
    }
}

TEST_F(FrameEngineTest, NoTimerRunsWhileIdle) {
    screen->StartTransition();
    ASSERT_TRUE(RunToCompletion());
    EXPECT_TRUE(screen->findChildren<QObject*>().isEmpty()) << "no timer or worker is left";
}

} // namespace
