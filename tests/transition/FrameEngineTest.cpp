#include "transition/Orvelscreen.h"

#include "TransitionTestSupport.h"

#include <QElapsedTimer>
#include <QTimer>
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
            // After a run in either direction the screen holds the whole new picture.
            EXPECT_EQ(screen->ScreenBitmap(), CoordinatePicture(40, 30, 9))
                << "step " << c.step << " reverse " << c.reverse << " threaded " << threaded;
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

// A stop or a destruction waits for the worker without serving other events: a timer due
// meanwhile (a restart of the very owner being torn down, say) must not run inside the wait.
// The GUI thread sleeps first so that the worker stands blocked in a request for its next step,
// which the wait has to answer without drawing it.
TEST_F(FrameEngineTest, WaitingForTheWorkerServesNoOtherEvent) {
    for (const bool destroy : {false, true}) {
        SetUp();
        screen->SetDelay(5);
        screen->StartTransition();
        ASSERT_TRUE(ServeUntil([this] { return !progress.empty(); }));
        bool fired = false;
        QTimer due;
        due.setSingleShot(true);
        QObject::connect(&due, &QTimer::timeout, [&] { fired = true; });
        due.start(0);
        QThread::msleep(30);
        const std::vector<int> drawn = progress;
        if (destroy)
            screen.reset();
        else
            screen->StopTransition();
        EXPECT_FALSE(fired) << "destroy " << destroy;
        EXPECT_EQ(progress, drawn) << "the pending step is declined, destroy " << destroy;
        if (!destroy) {
            EXPECT_FALSE(screen->Animating());
        }
        EXPECT_TRUE(ServeUntil([&] { return fired; })) << "the timer runs afterwards";
        EXPECT_EQ(completions, 0);
    }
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

TEST_F(FrameEngineTest, FramesLastAtLeastTheDelay) {
    for (const bool threaded : {true, false}) {
        SetUp();
        screen->SetThreaded(threaded);
        screen->SetDelay(30);
        screen->SetStep(10); // 10 frames: nine pauses of at least 30 ms between them
        QElapsedTimer timer;
        timer.start();
        screen->StartTransition();
        ASSERT_TRUE(RunToCompletion());
        EXPECT_GE(timer.elapsed(), 270) << "threaded " << threaded;
        EXPECT_EQ(progress.size(), 10u);
    }
}

std::string CaseName(const char* name, int style, bool threaded) {
    return std::string(name) + " effect " + std::to_string(style) +
           (threaded ? " threaded" : " inline");
}

// Where a handler stops the running transition from.
enum class StopFrom { Before, Custom, After, Progress };

// A stop from any handler, threaded or inline, ends the transition at that frame without a
// completion; the frame's images stay valid for the handler that stopped, no handler is given
// a freed image, and the next transition runs normally.
TEST_F(FrameEngineTest, StopFromEveryHandler) {
    struct Case {
        StopFrom from;
        int style;
        const char* name;
    };
    const Case cases[] = {
        {StopFrom::Before, 0, "before"},     {StopFrom::Before, 118, "before"},
        {StopFrom::Before, 101, "before"},   {StopFrom::Custom, 0, "custom"},
        {StopFrom::After, 0, "after"},       {StopFrom::After, 101, "after"},
        {StopFrom::Progress, 0, "progress"}, {StopFrom::Progress, 118, "progress"},
    };
    const QImage incoming = CoordinatePicture(40, 30, 9);
    for (const bool threaded : {true, false}) {
        for (const Case& c : cases) {
            SetUp();
            const std::string where = CaseName(c.name, c.style, threaded);
            screen->SetThreaded(threaded);
            screen->SetStyle(TShowStyle(c.style));
            int stops = 0, afterCalls = 0, framesAfterStop = 0;
            bool pictureKept = true, afterGotPicture = true;
            // Stops at the third frame; the picture handed over must outlive the stop.
            auto stopHere = [&](TCustomOrvelscreen* s, QImage* picture) {
                if (stops > 0) ++framesAfterStop;
                if (stops > 0 || s->Progress() != 12) return;
                ++stops;
                s->StopTransition();
                if (picture) pictureKept = pictureKept && *picture == incoming;
            };
            auto frameHandler = [&](StopFrom from) {
                return [&, from](TCustomOrvelscreen* s, QImage& picture, QImage&) {
                    if (from == StopFrom::After) {
                        ++afterCalls;
                        afterGotPicture = afterGotPicture && picture == incoming;
                    }
                    if (from == c.from) stopHere(s, &picture);
                };
            };
            screen->OnBeforeNewFrame = frameHandler(StopFrom::Before);
            if (c.style == 0) screen->OnCustomDraw = frameHandler(StopFrom::Custom);
            screen->OnAfterNewFrame = frameHandler(StopFrom::After);
            screen->OnProgress = [&](TCustomOrvelscreen* s) {
                progress.push_back(s->Progress());
                if (c.from == StopFrom::Progress) stopHere(s, nullptr);
            };
            screen->StartTransition();
            ASSERT_TRUE(ServeUntil([&] { return stops == 1 && !screen->Animating(); })) << where;
            ServeUntil([] { return false; }, 50);
            EXPECT_EQ(completions, 0) << where;
            EXPECT_EQ(framesAfterStop, 0) << where;
            EXPECT_TRUE(pictureKept) << where;
            EXPECT_TRUE(afterGotPicture) << where;
            EXPECT_EQ(screen->Progress(), 12) << where;
            // A frame stopped before its end names no repaint and fires no closing event.
            const bool frameEnded = c.from == StopFrom::After || c.from == StopFrom::Progress;
            EXPECT_EQ(afterCalls, frameEnded ? 3 : 2) << where;

            screen->OnBeforeNewFrame = screen->OnAfterNewFrame = nullptr;
            screen->OnProgress = nullptr;
            screen->StartTransition();
            ASSERT_TRUE(RunToCompletion()) << where;
            EXPECT_EQ(screen->ScreenBitmap(), incoming) << where;
        }
    }
}

// A reverse run plays the effect backwards, from the old picture in full to the new one in
// full: the pictures exchange roles while Progress runs from 100 down to 0.
TEST_F(FrameEngineTest, ReverseRunEndsOnTheNewPicture) {
    struct Case {
        int style;
        const char* kind;
    };
    const Case cases[] = {{3, "copy"},     {84, "region"},           {101, "random region"},
                          {118, "direct"}, {121, "direct rotation"}, {0, "none"}};
    const QImage shown = CoordinatePicture(40, 30, 1);
    const QImage incoming = CoordinatePicture(40, 30, 2);
    for (const bool threaded : {true, false}) {
        for (const Case& c : cases) {
            SetUp();
            const std::string where = CaseName(c.kind, c.style, threaded);
            screen->OnCustomDraw = nullptr;
            screen->SetPicture(shown);
            screen->SetStep(100);
            screen->StartTransition(); // one frame: `shown` in full
            ASSERT_TRUE(RunToCompletion()) << where;
            ASSERT_EQ(screen->ScreenBitmap(), shown) << where;
            (void)screen->grab(); // `shown` stands on screen

            completions = 0;
            progress.clear();
            std::vector<QImage> frames;
            screen->OnProgress = [&](TCustomOrvelscreen* s) {
                progress.push_back(s->Progress());
                frames.push_back(s->ScreenBitmap());
            };
            screen->SetThreaded(threaded);
            screen->SetStyle(TShowStyle(c.style));
            screen->SetStep(25);
            screen->SetReverse(true);
            screen->SetPicture(incoming);
            screen->StartTransition();
            ASSERT_TRUE(RunToCompletion()) << where;
            EXPECT_EQ(screen->Progress(), 0) << where;
            EXPECT_EQ(screen->ScreenBitmap(), incoming) << where;
            if (c.style == 0) continue; // effect 0 shows the new picture at once
            EXPECT_EQ(progress, (std::vector<int>{75, 50, 25, 0})) << where;
            // On the way the old picture retracts: both pictures show halfway.
            ASSERT_EQ(frames.size(), 4u) << where;
            EXPECT_NE(frames[1], shown) << where;
            EXPECT_NE(frames[1], incoming) << where;
        }
    }
}

// A handler that stops the transition and starts the next one: the frame it interrupted is
// dropped and never draws or reports over the new transition.
TEST_F(FrameEngineTest, RestartFromAHandlerDropsTheInterruptedFrame) {
    const QImage second = CoordinatePicture(40, 30, 9), third = CoordinatePicture(40, 30, 5);
    for (const bool threaded : {true, false}) {
        SetUp();
        screen->SetThreaded(threaded);
        screen->SetStyle(101);
        bool restarted = false;
        int staleAfterRestart = 0;
        screen->OnBeforeNewFrame = [&](TCustomOrvelscreen* s, QImage&, QImage&) {
            if (restarted || s->Progress() != 12) return;
            restarted = true;
            s->StopTransition();
            s->SetPicture(third);
            s->StartTransition();
        };
        screen->OnAfterNewFrame = [&](TCustomOrvelscreen*, QImage& picture, QImage&) {
            if (restarted && picture != third) ++staleAfterRestart;
        };
        screen->StartTransition();
        ASSERT_TRUE(RunToCompletion()) << "threaded " << threaded;
        ServeUntil([] { return false; }, 50);
        EXPECT_TRUE(restarted);
        EXPECT_EQ(staleAfterRestart, 0) << "threaded " << threaded;
        EXPECT_EQ(completions, 1) << "threaded " << threaded;
        EXPECT_EQ(screen->ScreenBitmap(), third) << "threaded " << threaded;
        EXPECT_NE(screen->ScreenBitmap(), second);
    }
}

} // namespace
