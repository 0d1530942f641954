/*
 * Keeps a signed show counter and ties one blank override cursor to its sign. The cursor is pushed
 * once when the counter drops below 0 and popped once when it is back at 0 or above.
 */
#include "platform/SaverCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int gCounter = 0;
// True while this process's blank override cursor is in force.
bool gBlankPushed = false;

void Sync() {
    const bool hide = gCounter < 0;
    // Example: two hides give -2, but only the first pushes. Without a QGuiApplication nothing
    // changes, and a later call tries again.
    if (hide == gBlankPushed || !qGuiApp) return;
    if (hide)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else
        QGuiApplication::restoreOverrideCursor();
    gBlankPushed = hide;
}
} // namespace

int ShowCursor(bool show) {
    gCounter += show ? 1 : -1;
    Sync();
    return gCounter;
}

void RestoreCursor() {
    gCounter = 0;
    Sync();
}

bool CursorHidden() {
    return gBlankPushed;
}
