// Helpers shared by the transition component's tests.
#pragma once

#include "transition/Bitmap.h"
#include "transition/Orvelscreen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <functional>

// A picture whose every pixel encodes its own coordinates: red = x, green = y (both mod 256),
// blue = `tag`, so a test sees which picture and which source pixel landed where.
inline QImage CoordinatePicture(int w, int h, int tag = 0) {
    QImage image = MakeBitmap(w, h);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) row[x] = qRgb(x & 0xFF, y & 0xFF, tag);
    }
    return image;
}

inline QImage SolidPicture(int w, int h, QRgb colour) {
    QImage image = MakeBitmap(w, h);
    image.fill(colour);
    return image;
}

// Serves events until `done` holds or `timeoutMs` passed; true when it held.
inline bool ServeUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Leaves `screen` with a manual transition prepared from `shown` (standing on screen, painted)
// to `incoming`, Progress 0 and effect 0; each SetProgress then draws one frame.
inline void PrepareManualTransition(TCustomOrvelscreen& screen, const QImage& shown,
                                    const QImage& incoming) {
    screen.SetManual(true);
    screen.SetStyle(0);
    screen.SetPicture(shown);
    screen.StartTransition();
    screen.SetProgress(100); // effect 0 without a handler: `shown` in full
    screen.StopTransition();
    (void)screen.grab(); // painted: the next transition starts from it
    screen.SetPicture(incoming);
    screen.StartTransition();
    screen.SetProgress(0);
}
