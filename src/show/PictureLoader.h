// Reads, decodes and fits the slideshow's next picture on a worker thread, so that the tick
// that shows it only composes (random place, caption, padding) on the GUI thread.
//
// One request at a time: a new request replaces a queued one; a running decode cannot be cut
// short and its result is dropped when a newer request has come meanwhile. The result is
// handed over once and then forgotten, so at most one fitted picture is held.
//
// Nothing waits for a running decode at the end: the loader leaves it to finish on its own
// and drop its result (a read that hangs, or a picture that takes seconds, never holds up
// the end of the show), and the process ends without waiting for it
// (EndWithoutWaitingForDecodes).
#pragma once

#include "transition/Orvelscreen.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct TPictureRequest {
    QString FileName;
    bool Scrambled = false; // unscrambled in memory first (ImageEncrypt)
    TFitSnapshot Fit;       // the control as the GUI thread saw it
    // The file as it was when asked for: a file replaced since is read again.
    qint64 FileSize = -1;
    QDateTime Modified;
    bool operator==(const TPictureRequest&) const = default;
};

// The request for FileName as the control `fit` would load it now.
TPictureRequest PictureRequest(const QString& fileName, bool scrambled, const TFitSnapshot& fit);

// The work of one request: the fitted picture, null when the file cannot be read, unscrambled
// or decoded (where the GUI thread's load would have left the component's picture alone).
QImage LoadFittedPicture(const TPictureRequest& request);

class TPictureLoader {
public:
    // OnReady runs on the thread that created the loader, after each finished request, unless
    // the loader is gone by then.
    explicit TPictureLoader(std::function<void()> onReady = {});
    ~TPictureLoader(); // never waits: a running decode ends on its own, its result dropped
    TPictureLoader(const TPictureLoader&) = delete;
    TPictureLoader& operator=(const TPictureLoader&) = delete;

    // Asks for `request` unless it is already asked for or done.
    void Start(const TPictureRequest& request);
    // True when `request` is asked for and not finished yet.
    bool Busy(const TPictureRequest& request) const;
    // True when `request` is finished and gave no picture (not yet taken).
    bool Failed(const TPictureRequest& request) const;
    // The picture of `request`, waiting for its decode when it runs; nullopt when `request`
    // was not asked for (or was taken already). A null picture is a failed load.
    std::optional<QImage> Take(const TPictureRequest& request);

    // The decodes under way on the workers of every loader, gone ones included.
    static int DecodesRunning();

private:
    // What the worker shares with the loader; the worker keeps it alive after the loader.
    struct TState {
        std::mutex Mutex;
        std::condition_variable Changed;
        std::optional<TPictureRequest> Queued, Running, Done;
        QImage Result;     // of Done
        bool Quit = false; // the loader is gone: no more requests, no OnReady
    };
    static void Run(std::shared_ptr<TState> state, std::function<void()> onReady, QObject* context);

    std::unique_ptr<QObject> Context; // lives on the creating thread; carries OnReady there
    std::shared_ptr<TState> State;
};

// Ends the process at once with `status` while a picture loader's decode is under way, so that
// it is not waited for and the process's static objects are not torn down under it (its
// result is wanted by nobody); returns otherwise. Output streams are flushed first.
void EndWithoutWaitingForDecodes(int status);
