/*
 * Keeps one process-wide count of reserved pixel bytes under a mutex. Acquire adds to it, or
 * blocks until the request fits. The destructor subtracts this reservation's share and wakes every
 * waiter to check again. HeldByAll and Waiting read the count under the same lock.
 */
#include "transition/PixelBudget.h"

#include "transition/Orvelscreen.h"

#include <QCoreApplication>
#include <QThread>
#include <condition_variable>
#include <mutex>

namespace {

struct TBudget {
    std::mutex Mutex;
    std::condition_variable Released;
    qint64 Held = 0; // bytes, by every reservation
    int Waiting = 0;
};

TBudget& Budget() {
    static TBudget budget;
    return budget;
}

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

TPixelReservation::~TPixelReservation() {
    if (Held_ == 0) return;
    TBudget& b = Budget();
    {
        std::lock_guard lock(b.Mutex);
        b.Held -= Held_;
    }
    // Notified after unlocking, so woken waiters can take the mutex at once.
    b.Released.notify_all();
}

bool TPixelReservation::Acquire(qint64 bytes) {
    // Refused before locking: with 30 held and a budget of 100, a request for 80 could never fit
    // even if every other reservation released, so it is refused at once.
    if (bytes < 0 || bytes > PictureMemoryBudget - Held_) return false;
    TBudget& b = Budget();
    std::unique_lock lock(b.Mutex);
    const auto fits = [&] { return b.Held + bytes <= PictureMemoryBudget; };
    if (!fits()) {
        // Waiting while holding bytes of its own could wait for itself.
        if (OnGuiThread() || Held_ > 0) return false;
        ++b.Waiting;
        b.Released.wait(lock, fits);
        --b.Waiting;
    }
    b.Held += bytes;
    Held_ += bytes;
    return true;
}

qint64 TPixelReservation::HeldByAll() {
    TBudget& b = Budget();
    std::lock_guard lock(b.Mutex);
    return b.Held;
}

int TPixelReservation::Waiting() {
    TBudget& b = Budget();
    std::lock_guard lock(b.Mutex);
    return b.Waiting;
}
