#include "platform/TerminationSignal.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <semaphore.h>
#include <thread>
#include <unistd.h>

namespace {

// [0] read end (watched by the notifier), [1] write end (written by the signal handler).
int gPipe[2] = {-1, -1};
std::function<void()> gHandler;

// Posted by the signal handler (sem_post may be called there); the deadline thread waits on it.
sem_t gDeadlineArmed;

extern "C" void OnTerminationSignal(int) {
    const int saved = errno;
    // The deadline is armed here, not from the event loop: a GUI thread that is held up
    // must not hold up the end of the process.
    sem_post(&gDeadlineArmed);
    const char byte = 1;
    // A full pipe already holds a pending wake-up; losing this byte loses nothing.
    [[maybe_unused]] ssize_t n = write(gPipe[1], &byte, 1);
    errno = saved;
}

// A host that ends us with SIGTERM expects the process gone within a second. The orderly
// closing steps normally take a few milliseconds, but they run on the GUI thread, which a
// call into a hanging device may hold up; past this deadline after the first signal the
// process ends regardless.
constexpr auto kTerminationDeadline = std::chrono::milliseconds(800);

void StartDeadlineThread() {
    static bool started = false;
    if (started) return;
    started = true;
    sem_init(&gDeadlineArmed, 0, 0);
    std::thread([] {
        while (sem_wait(&gDeadlineArmed) != 0) {
        } // EINTR: a signal reached this thread
        std::this_thread::sleep_for(kTerminationDeadline);
        _exit(0);
    }).detach();
}

bool OpenPipe() {
    if (gPipe[0] >= 0) return true;
    if (pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    return true;
}

} // namespace

void InstallTerminationHandler(std::function<void()> handler) {
    gHandler = std::move(handler);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !OpenPipe()) return;
    // One notifier per application object (tests create several in turn).
    static QPointer<QSocketNotifier> notifier;
    if (!notifier) {
        notifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, app);
        QObject::connect(notifier, &QSocketNotifier::activated, app, [] {
            char buffer[64];
            while (read(gPipe[0], buffer, sizeof buffer) > 0) {
            }
            if (gHandler) gHandler();
        });
    }
    static bool installed = false;
    if (!installed) {
        installed = true;
        StartDeadlineThread();
        struct sigaction sa = {};
        sa.sa_handler = OnTerminationSignal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &sa, nullptr);
        sigaction(SIGINT, &sa, nullptr);
    }
}
