// A slideshow of its own on one screen beside the primary: a cover of that screen with a
// slideshow driver over it, started when the window is shown. The full-screen show puts one on
// every other screen when the slideshow is wanted on all of them; like the cover it watches no
// input itself (the show's input filter sees its input) and plays no music.
#pragma once

#include "show/RunOrvelscreen.h"
#include "show/ScreenCover.h"

#include <cstdint>
#include <memory>

// The list index at which the show of screen ScreenIndex (0 the primary, in the order the
// platform lists the screens) starts its list order: the screens spread evenly over the list,
// so that neighbours differ at every picture while the list holds at least as many pictures as
// there are screens. 0 for the primary, for an empty list and for nonsense counts.
int32_t FirstPictureIndex(int screenIndex, int screenCount, int pictureCount);

class TScreenShow : public TScreenCover {
    Q_OBJECT
public:
    // FirstIndex: the list index of its first picture in list order.
    TScreenShow(QWidget* owner, QScreen* screen, TColor color, int32_t firstIndex);
    ~TScreenShow() override;

    void Stop() override;

    std::unique_ptr<TRunOrvelscreen> Driver;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int32_t FFirstIndex;
};
