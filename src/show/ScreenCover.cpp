/*
 * Builds a frameless, stay-on-top window filled with one colour that ShowOnScreen moves onto its
 * screen and shows full-screen; once the screen is removed, ShowOnScreen does nothing.
 */
#include "show/ScreenCover.h"

#include <QScreen>

TScreenCover::TScreenCover(QWidget* owner, QScreen* screen, TColor color)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FScreen(screen) {
    setWindowTitle(QStringLiteral("Screen Cover"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, ColorToQColor(color));
    setPalette(p);
}

void TScreenCover::ShowOnScreen() {
    if (!FScreen) return;
    setScreen(FScreen);
    setGeometry(FScreen->geometry());
    showFullScreen();
}
