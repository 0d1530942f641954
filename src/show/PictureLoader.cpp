#include "show/PictureLoader.h"

#include "show/Descrambler.h"

#include <QFileInfo>
#include <QObject>
#include <sys/resource.h>
#include <sys/syscall.h>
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

TPictureLoader::TPictureLoader(std::function<void()> onReady)
    : OnReady(std::move(onReady)), Context(std::make_unique<QObject>()) {
    Worker = std::thread([this] { Run(); });
}

TPictureLoader::~TPictureLoader() {
    {
        std::lock_guard lock(Mutex);
        Quit = true;
        Queued.reset();
    }
    Changed.notify_all();
    Worker.join();
}

void TPictureLoader::Start(const TPictureRequest& request) {
    {
        std::lock_guard lock(Mutex);
        if (Queued == request || Running == request || Done == request) return;
        Queued = request;
    }
    Changed.notify_all();
}

bool TPictureLoader::Busy(const TPictureRequest& request) const {
    std::lock_guard lock(Mutex);
    return Queued == request || Running == request;
}

std::optional<QImage> TPictureLoader::Take(const TPictureRequest& request) {
    std::unique_lock lock(Mutex);
    // The worker never waits for this thread, so this wait always ends.
    Changed.wait(lock, [&] { return Queued != request && Running != request; });
    if (Done != request) return std::nullopt;
    Done.reset();
    return std::exchange(Result, QImage());
}

void TPictureLoader::Run() {
    // Decoding ahead yields to the GUI thread: on Linux each thread has its own nice value.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), 10);
    std::unique_lock lock(Mutex);
    for (;;) {
        Changed.wait(lock, [this] { return Quit || Queued; });
        if (Quit) return;
        Running = std::exchange(Queued, std::nullopt);
        // The previous result is dropped before the next decode, so only one is held.
        Done.reset();
        Result = QImage();
        lock.unlock();
        QImage picture = LoadFittedPicture(*Running);
        lock.lock();
        Done = std::exchange(Running, std::nullopt);
        Result = std::move(picture);
        Changed.notify_all();
        if (OnReady && !Quit)
            QMetaObject::invokeMethod(Context.get(), OnReady, Qt::QueuedConnection);
    }
}
