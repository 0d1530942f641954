// A window over one whole screen in the show's background colour, stacked on top: the
// full-screen show puts one on every screen but the one it runs on, so that no monitor keeps
// showing the desktop. It draws nothing else and watches nothing itself: its input passes the
// show's application-wide input filter like the show's own, and the cursor hidden for the
// show is hidden over it too.
#pragma once

#include "platform/WinTypes.h"

#include <QWidget>

class QScreen;

class TScreenCover : public QWidget {
    Q_OBJECT
public:
    // Owner: the show, which frees the cover with it.
    TScreenCover(QWidget* owner, QScreen* screen, TColor color);
    // Covers the screen and shows the window. The geometry comes first: without a window
    // manager the full-screen request alone changes nothing.
    void ShowOnScreen();

private:
    QScreen* FScreen;
};
