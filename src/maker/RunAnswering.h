// Work the GUI thread waits for without freezing the window.
#pragma once

#include <QEventLoop>
#include <QMetaObject>
#include <optional>
#include <thread>

// Runs work on a thread of its own and returns what it gives. Meanwhile the calling thread
// keeps dispatching its events (a local event loop), so the window answers: paints, timers,
// input. work must not touch widgets or other objects of the calling thread, and must end on
// its own: the wait ends with it (also when the application quits meanwhile).
template <typename F> auto RunAnswering(F work) -> decltype(work()) {
    std::optional<decltype(work())> result;
    QEventLoop loop;
    std::thread worker([&] {
        result.emplace(work());
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return std::move(*result);
}
