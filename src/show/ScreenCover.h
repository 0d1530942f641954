// A window over one whole screen in the show's background colour, stacked on top: the
// full-screen show puts one on every screen but the primary, so that no monitor keeps showing
// the desktop (a slideshow of its own runs over it where the show runs on every screen). It draws
// nothing else and watches nothing itself: its input passes the show's application-wide input
// filter like the show's own, and the cursor hidden for the show is hidden over it too.
#pragma once

#include "platform/WinTypes.h"

#include <QPointer>
#include <QScreen>
#include <QWidget>

class TScreenCover : public QWidget {
    Q_OBJECT
public:
    // Owner: the show, which frees the cover with it.
    TScreenCover(QWidget* owner, QScreen* screen, TColor color);
    // Covers the screen and shows the window. The geometry comes first: without a window
    // manager the full-screen request alone changes nothing.
    void ShowOnScreen();
    // The screen it covers; null once the platform has removed it.
    QScreen* Screen() const { return FScreen; }
    // Stops whatever runs over the cover (nothing for a bare cover).
    virtual void Stop() {}

private:
    QPointer<QScreen> FScreen;
};
