// The frame engine: start, frames, pacing, worker thread, stop and completion of a transition.
//
// Two cases the component settles itself:
// - A reverse run of effect 0 without a handler: the frame shows the whole new picture and
//   sets Progress to the run's end value (0 when reversed, 100 otherwise), so the end test holds
//   after that frame in both directions and the transition completes with the new picture shown.
// - Manual turned off while the worker that Manual stopped still exists: when that worker has
//   not yet tested Manual it simply goes on (no new worker); when it has already decided to
//   leave, the setter waits for its end and then starts a new one. Either way at most one
//   worker ever steps a transition, and no wait can block on a step of its own stack.
//
// Waiting for a worker (a stop, Manual off, the component's end) never serves the GUI thread's
// events: a stop often comes from a destructor or a window's end, where a timer or queued call
// run inside the wait would reach objects half torn down. The worker asks for its steps through
// its own thread object (which lives on the GUI thread), so the wait answers exactly those
// requests and nothing else; a step asked for after the end was requested is declined.
#include "transition/FrameEngine.h"

#include "transition/Bitmap.h"
#include "transition/Orvelscreen.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace {

constexpr QThread::Priority kPriorities[] = {
    QThread::IdlePriority,         QThread::LowestPriority, QThread::LowPriority,
    QThread::NormalPriority,       QThread::HighPriority,   QThread::HighestPriority,
    QThread::TimeCriticalPriority,
};

// How long a wait for a worker's end blocks before it answers that worker's step requests.
constexpr int kAnswerEveryMs = 1;

} // namespace

// --- TAnimateThread -------------------------------------------------------------------------

TAnimateThread::TAnimateThread(TCustomOrvelscreen* owner, unsigned serial)
    : Serial(serial), Owner(owner) {}

void TAnimateThread::RequestEnd() {
    {
        std::lock_guard lock(Gate);
        EndRequested = true;
    }
    requestInterruption();
    Pause.notify_all();
}

void TAnimateThread::Wake() {
    Pause.notify_all();
}

void TAnimateThread::run() {
    for (;;) {
        {
            std::lock_guard lock(Gate);
            if (EndRequested || Owner->Manual_ || Owner->Stopping_) {
                Leaving = true;
                break;
            }
        }
        QElapsedTimer tick;
        tick.start();
        bool goOn = false;
        // Asked through this thread object, which lives on the GUI thread: a wait for this
        // worker's end answers these requests alone.
        const bool ran = QMetaObject::invokeMethod(
            this, [this, &goOn] { goOn = Owner->WorkerStep(this); }, Qt::BlockingQueuedConnection);
        if (!ran || !goOn) {
            std::lock_guard lock(Gate);
            Leaving = true;
            break;
        }
        // Sleep only for what is left of the frame; a stop or Manual cuts it short.
        const qint64 rest = qint64(Owner->Delay_.load()) - tick.elapsed();
        if (rest > 0) {
            std::unique_lock lock(Gate);
            Pause.wait_for(lock, std::chrono::milliseconds(rest),
                           [this] { return EndRequested || Owner->Manual_ || Owner->Stopping_; });
        }
    }
}

// --- The component's side -------------------------------------------------------------------

void TCustomOrvelscreen::StartTransition() {
    if (Animating_ || Picture_.isNull()) return;
    Animating_ = true;
    ++Generation_;
    QPointer<TCustomOrvelscreen> self(this);
    try {
        PrepareFrames();
        if (!Manual_) RunFrames();
    } catch (...) {
        if (self) {
            FreeFrames();
            Animating_ = false;
            WakeWaiters();
        }
        throw;
    }
}

void TCustomOrvelscreen::PrepareFrames() {
    const int w = Picture_.width(), h = Picture_.height();
    const TRect whole = Rect(0, 0, w, h);
    // ScreenBitmap takes the picture's size: pixels stay at the top-left, new area is Color.
    if (ScreenBitmap_.size() != Picture_.size()) {
        QImage screen = MakeBitmap(w, h);
        FillRect(screen, whole, Color_);
        if (!ScreenBitmap_.isNull()) DrawBitmap(screen, 0, 0, ScreenBitmap_);
        ScreenBitmap_ = screen;
    }
    UpdatePictureRect();

    // The old picture is what the control last painted under the new picture's rectangle;
    // what lies outside the painted buffer counts as background.
    QImage old = MakeBitmap(w, h);
    FillRect(old, whole, Color_);
    StretchCopyRect(old, whole, PaintBuffer_, Stretch_ ? StretchTarget() : PictureRect_);
    OldPicture_ = old;

    // An opaque bitmap of the frames' layout is its own incoming picture: the frames only read
    // it, so it is shared rather than copied (a full-frame pass less on the GUI thread).
    if (Picture_.format() == QImage::Format_RGB32) {
        NewPicture_ = Picture_;
    } else {
        QImage fresh = MakeBitmap(w, h);
        if (Picture_.hasAlphaChannel()) FillRect(fresh, whole, Color_);
        DrawGraphic(fresh, 0, 0, Picture_);
        NewPicture_ = fresh;
    }

    SetProgress(Reverse_ ? 100 : 0);
}

void TCustomOrvelscreen::SetProgress(int value) {
    value = std::clamp(value, 0, 100);
    if (!Animating_ || value == Progress_) return;
    if (value < Progress_ && !Painting_)
        PaintRect(Rect(0, 0, ScreenBitmap_.width(), ScreenBitmap_.height()));
    Progress_ = uint8_t(value);
    DrawFrame();
    if (OnProgress && Firing()) OnProgress(this);
}

void TCustomOrvelscreen::StepFrame() {
    const int progress = Progress_, step = Step_;
    if (Reverse_)
        SetProgress(progress < step ? 0 : progress - step);
    else
        SetProgress(progress + step); // at most 200; SetProgress caps it
}

bool TCustomOrvelscreen::EndReached() const {
    return Reverse_ ? Progress_ == 0 : Progress_ == 100;
}

void TCustomOrvelscreen::RunFrames() {
    if (Threaded_) {
        auto* worker = new TAnimateThread(this, ++WorkerSerial_);
        Workers_.push_back(worker);
        AnimateThread = worker;
        // The end notification runs on this thread after the body has returned; a wait may have
        // freed the worker by then, so it names the worker by its serial, not by its address.
        connect(
            worker, &QThread::finished, this,
            [this, serial = worker->Serial] { WorkerFinished(serial); }, Qt::QueuedConnection);
        worker->start(kPriorities[std::min<int>(ThreadPriority_, tpTimeCritical)]);
        return;
    }
    RunInline();
}

void TCustomOrvelscreen::RunInline() {
    const unsigned generation = Generation_;
    QPointer<TCustomOrvelscreen> self(this);
    // True while this loop may go on: nobody stopped, held or replaced its transition.
    auto goesOn = [&] {
        return self && generation == Generation_ && Animating_ && !Manual_ && !Stopping_;
    };
    // Marks this transition as stepped by a loop on the stack (the Manual setter must not start
    // a second one); the previous mark comes back when this loop ends, also by an exception.
    struct InlineMark {
        QPointer<TCustomOrvelscreen> owner;
        unsigned previous;
        ~InlineMark() {
            if (owner) owner->InlineGeneration_ = previous;
        }
    } mark{self, InlineGeneration_};
    InlineGeneration_ = generation;
    for (;;) {
        QElapsedTimer tick;
        tick.start();
        StepFrame();
        if (!self || generation != Generation_ || !Animating_) return; // stopped in a handler
        if (EndReached()) break;
        // Serve events until more than Delay milliseconds have passed since the step began.
        // No busy wait: a timer ends the local loop, a stop or Manual ends it at once.
        const qint64 rest = qint64(Delay_.load()) + 1 - tick.elapsed();
        WaitUntil([&] { return !goesOn(); }, int(std::max<qint64>(rest, 0)));
        if (!goesOn()) return;
    }
    TransitionDone();
}

bool TCustomOrvelscreen::WorkerStep(TAnimateThread* worker) {
    // A worker that was let go (a stop from inside its own step) never steps again, nor does
    // one whose end is awaited.
    if (worker != AnimateThread || !Animating_ || Stopping_ || Destroying_) return false;
    ++WorkerStepDepth_;
    QPointer<TCustomOrvelscreen> self(this);
    bool failed = false;
    try {
        StepFrame();
    } catch (...) {
        // The failure ends the worker; its end runs as a normal end, so the caller's completion
        // handling still takes place.
        failed = true;
    }
    if (!self) return false;
    --WorkerStepDepth_;
    return !failed && worker == AnimateThread && Animating_ && !EndReached();
}

void TCustomOrvelscreen::WorkerFinished(unsigned serial) {
    const auto found = std::find_if(Workers_.begin(), Workers_.end(),
                                    [serial](TAnimateThread* w) { return w->Serial == serial; });
    if (found != Workers_.end()) ReleaseWorker(*found); // else a wait has released it
}

void TCustomOrvelscreen::ReleaseWorker(TAnimateThread* worker) {
    worker->wait(); // the body has returned: this returns at once
    Workers_.erase(std::remove(Workers_.begin(), Workers_.end(), worker), Workers_.end());
    const bool current = worker == AnimateThread;
    delete worker;
    if (current) TransitionDone();
    WakeWaiters();
}

void TCustomOrvelscreen::TransitionDone() {
    AnimateThread = nullptr;
    WakeWaiters();
    if (!Stopping_ && Manual_) return; // held: the application drives Progress now
    Animating_ = false;
    FreeFrames();
    if (OnComplete && Firing() && !Stopping_) OnComplete(this);
}

void TCustomOrvelscreen::StopTransition() {
    if (!Animating_ || Stopping_) return;
    TAnimateThread* worker = AnimateThread;
    if (worker) {
        std::lock_guard lock(worker->Gate);
        Stopping_ = true;
    } else {
        Stopping_ = true;
    }
    struct Reset {
        std::atomic<bool>& flag;
        ~Reset() { flag = false; }
    } reset{Stopping_};
    WakeWaiters();
    if (!worker) {
        TransitionDone();
    } else if (WorkerStepDepth_ > 0) {
        // Called from a handler inside a worker's step: that worker waits for this very stack,
        // so waiting for it here would block both threads. It is let go instead; it leaves as
        // soon as the step returns and is freed by its end notification.
        worker->RequestEnd();
        TransitionDone();
    } else {
        worker->RequestEnd();
        WaitForWorkerEnd(worker); // TransitionDone runs in here, sees Stopping
    }
}

void TCustomOrvelscreen::SetManual(bool value) {
    if (value == Manual_) return;
    if (!value && Animating_ && !Stopping_ && AnimateThread) {
        TAnimateThread* worker = AnimateThread;
        {
            std::lock_guard lock(worker->Gate);
            if (!worker->Leaving) {
                Manual_ = false; // it has not seen Manual yet and simply goes on
                return;
            }
        }
        // It is leaving; Manual is still true, so its end keeps the transition prepared.
        WaitForWorkerEnd(worker);
        if (value == Manual_) return;
    }
    if (value && AnimateThread) {
        {
            std::lock_guard lock(AnimateThread->Gate);
            Manual_ = true;
        }
        AnimateThread->Wake();
    } else {
        Manual_ = value;
    }
    WakeWaiters();
    if (!Animating_) {
        Progress_ = Reverse_ ? 100 : 0; // stored only, nothing is drawn
        return;
    }
    // A stop in progress wins; an inline loop still on the stack goes on by itself.
    if (!value && !Stopping_ && !AnimateThread && !InlineRunning()) RunFrames();
}

void TCustomOrvelscreen::FreeFrames() {
    OldPicture_.reset();
    NewPicture_.reset();
}

void TCustomOrvelscreen::WaitForWorkerEnd(TAnimateThread* worker) {
    // The worker was told to end or is leaving; until its body returns it may stand blocked in
    // one request for a step, which is answered (and declined) here. Nothing else is served.
    while (!worker->wait(QDeadlineTimer(kAnswerEveryMs)))
        QCoreApplication::sendPostedEvents(worker, QEvent::MetaCall);
    ReleaseWorker(worker);
}

bool TCustomOrvelscreen::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
    QPointer<TCustomOrvelscreen> self(this);
    if (timeoutMs == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        return bool(self);
    }
    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    if (timeoutMs > 0) timer.start(timeoutMs);
    Waits_.push_back(&loop);
    while (!done() && !timedOut) {
        loop.exec();
        if (!self) return false; // destroyed while waiting: touch nothing of it
    }
    Waits_.erase(std::find(Waits_.begin(), Waits_.end(), &loop));
    return true;
}

void TCustomOrvelscreen::WakeWaiters() {
    for (QEventLoop* loop : Waits_) loop->quit();
}
