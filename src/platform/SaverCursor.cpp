#include "platform/SaverCursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
// Number of blank override cursors this process has pushed and not yet popped.
int gHidings = 0;
} // namespace

int ShowCursor(bool show) {
    if (!qGuiApp) return gHidings;
    if (show) {
        if (gHidings > 0) {
            QGuiApplication::restoreOverrideCursor();
            --gHidings;
        }
    } else {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
        ++gHidings;
    }
    return gHidings;
}

void RestoreCursor() {
    while (gHidings > 0) ShowCursor(true);
}

int CursorHidings() {
    return gHidings;
}
