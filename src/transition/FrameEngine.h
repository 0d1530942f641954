// The worker of a threaded transition. It only measures time and sleeps; every step runs on
// the GUI thread, which the worker asks with a blocking queued call and waits for.
#pragma once

#include <QThread>
#include <condition_variable>
#include <mutex>

class TCustomOrvelscreen;

class TAnimateThread : public QThread {
public:
    TAnimateThread(TCustomOrvelscreen* owner, unsigned serial);

    // Names this worker in its end notification, which may come after the worker was freed.
    const unsigned Serial;

    // Asks the body to end at its next test; cuts a pause short.
    void RequestEnd();
    // Cuts a pause short so the body tests Manual and Stopping at once.
    void Wake();

    // Guards the body's decision to go on or to leave against the GUI thread turning Manual
    // off: once Leaving is true the body never asks for another step.
    std::mutex Gate;
    bool Leaving = false;

protected:
    void run() override;

private:
    TCustomOrvelscreen* Owner;
    std::condition_variable Pause;
    bool EndRequested = false;
};
