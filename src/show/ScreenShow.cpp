/*
 * A screen cover that runs its own slideshow: the first show event creates a driver starting at a
 * given list index, and Stop or destruction halts it.
 */
#include "show/ScreenShow.h"

#include <QShowEvent>

int32_t FirstPictureIndex(int screenIndex, int screenCount, int pictureCount) {
    if (screenIndex <= 0 || screenCount <= 0 || pictureCount <= 0) return 0;
    // Spreads start points over the list: screen 1 of 3 with 10 pictures gives 1*10/3 = 3; the
    // 64-bit product cannot overflow.
    return int32_t(int64_t(screenIndex % screenCount) * pictureCount / screenCount);
}

TScreenShow::TScreenShow(QWidget* owner, QScreen* screen, TColor color, int32_t firstIndex)
    : TScreenCover(owner, screen, color), FFirstIndex(firstIndex) {
    setWindowTitle(QStringLiteral("Screen Show"));
}

TScreenShow::~TScreenShow() {
    Stop();
}

void TScreenShow::showEvent(QShowEvent* event) {
    TScreenCover::showEvent(event);
    if (Driver) return;
    Driver = TRunOrvelscreen::Create(this, false);
    // The driver takes the index after the one it took last.
    Driver->SequenceIndex = FFirstIndex - 1;
    if (Driver->Viewer) Driver->Viewer->repaint();
}

void TScreenShow::Stop() {
    if (Driver) Driver->Halt();
}
