#include "show/PictureLoader.h"

#include "show/Descrambler.h"

#include <QFileInfo>
#include <QObject>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

TPictureRequest PictureRequest(const QString& fileName, bool scrambled, const TFitSnapshot& fit) {
    const QFileInfo info(fileName);
    return {fileName, scrambled, fit, info.exists() ? info.size() : -1, info.lastModified()};
}

QImage LoadFittedPicture(const TPictureRequest& request) {
    try {
        if (!request.Scrambled) return DecodeFittedFile(request.FileName, request.Fit);
        return DecodeFittedBytes(DescrambleFile(request.FileName), UpperExtension(request.FileName),
                                 request.Fit);
    } catch (...) {
        return QImage(); // unreadable, over the budget, out of memory: not loaded
    }
}

namespace {

// Decodes under way on every loader's worker, left behind ones included.
std::atomic<int> gDecodesRunning = 0;

} // namespace

TPictureLoader::TPictureLoader(std::function<void()> onReady)
    : Context(std::make_unique<QObject>()), State(std::make_shared<TState>()) {
    std::thread(Run, State, std::move(onReady), Context.get()).detach();
}

TPictureLoader::~TPictureLoader() {
    {
        std::lock_guard lock(State->Mutex);
        State->Quit = true;
        State->Queued.reset();
    }
    State->Changed.notify_all();
    // The worker posts to Context only under the lock and while Quit is false; the events it
    // posted before go with Context.
}

int TPictureLoader::DecodesRunning() {
    return gDecodesRunning;
}

void TPictureLoader::Start(const TPictureRequest& request) {
    {
        std::lock_guard lock(State->Mutex);
        if (State->Queued == request || State->Running == request || State->Done == request) return;
        State->Queued = request;
    }
    State->Changed.notify_all();
}

bool TPictureLoader::Busy(const TPictureRequest& request) const {
    std::lock_guard lock(State->Mutex);
    return State->Queued == request || State->Running == request;
}

bool TPictureLoader::Failed(const TPictureRequest& request) const {
    std::lock_guard lock(State->Mutex);
    return State->Done == request && State->Result.isNull();
}

std::optional<QImage> TPictureLoader::Take(const TPictureRequest& request) {
    TState& s = *State;
    std::unique_lock lock(s.Mutex);
    // The worker never waits for this thread, so this wait always ends.
    s.Changed.wait(lock, [&] { return s.Queued != request && s.Running != request; });
    if (s.Done != request) return std::nullopt;
    s.Done.reset();
    return std::exchange(s.Result, QImage());
}

void TPictureLoader::Run(std::shared_ptr<TState> state, std::function<void()> onReady,
                         QObject* context) {
    // Decoding ahead yields to the GUI thread: on Linux each thread has its own nice value.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
    TState& s = *state;
    std::unique_lock lock(s.Mutex);
    for (;;) {
        s.Changed.wait(lock, [&] { return s.Quit || s.Queued; });
        if (s.Quit) break;
        s.Running = std::exchange(s.Queued, std::nullopt);
        // The previous result is dropped before the next decode, so only one is held.
        s.Done.reset();
        s.Result = QImage();
        ++gDecodesRunning;
        lock.unlock();
        QImage picture = LoadFittedPicture(*s.Running);
        lock.lock();
        --gDecodesRunning;
        s.Done = std::exchange(s.Running, std::nullopt);
        s.Result = std::move(picture);
        s.Changed.notify_all();
        if (onReady && !s.Quit) QMetaObject::invokeMethod(context, onReady, Qt::QueuedConnection);
    }
    // A result nobody takes any more is freed here, on this thread.
    s.Result = QImage();
}

void EndWithoutWaitingForDecodes(int status) {
    if (TPictureLoader::DecodesRunning() == 0) return;
    std::fflush(nullptr);
    std::_Exit(status);
}
