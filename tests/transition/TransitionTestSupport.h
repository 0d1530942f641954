// Helpers shared by the transition component's tests.
#pragma once

#include "transition/Bitmap.h"
#include "transition/Orvelscreen.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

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

// The picture in a file format of Qt's writers ("JPG", "BMP", "PNG", ...).
inline QByteArray Encode(const QImage& image, const char* format, int quality = 95) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, quality)) << format;
    return bytes;
}

// A component of the control size the composition works for, not aligned, not auto-sized,
// on a dark red background (kBackground).
inline std::unique_ptr<TOrvelscreen> Component(int w, int h) {
    auto screen = std::make_unique<TOrvelscreen>();
    screen->SetAutoSize(false);
    screen->resize(w, h);
    screen->SetColor(0x000080); // dark red in the settings file's byte order
    return screen;
}
inline const QRgb kBackground = qRgb(0x80, 0, 0);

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
