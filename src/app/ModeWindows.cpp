#include "app/ModeWindows.h"

#include "dialog/ImageConfigFormP.h"
#include "settings/SaverSettings.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

namespace {

// Stands in for a mode's form until that form exists: a window that names the mode and the
// settings file, and closes on a key or a mouse button.
class TPlaceholderWindow : public QLabel {
public:
    explicit TPlaceholderWindow(const QString& what) {
        setText(QStringLiteral("%1\n%2").arg(what, SettingsFileName));
        setAlignment(Qt::AlignCenter);
        setWindowTitle(Settings.ScrName);
        resize(400, 200);
    }

protected:
    void keyPressEvent(QKeyEvent*) override { close(); }
    void mousePressEvent(QMouseEvent*) override { close(); }
};

QWidget* ShowPlaceholder(const QString& what, bool fullScreen = false) {
    QWidget* window = new TPlaceholderWindow(what);
    if (fullScreen) {
        // Frameless at the screen's geometry: without a window manager a full-screen
        // request alone does nothing.
        window->setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window->setGeometry(screen->geometry());
    }
    window->show();
    return window;
}

using TWindowFactory = QWidget* (*)();
struct TModeWindow {
    int32_t Mode;
    TWindowFactory Create;
};
const TModeWindow kModeWindows[] = {
    {1, CreateSettingsDialog},
    {2, CreateSettingsDialog},
    {3, CreateFullscreenShow},
    {4, CreatePreviewWindow},
};

} // namespace

QWidget* CreateFullscreenShow() {
    return ShowPlaceholder(QStringLiteral("Full-screen show"), true);
}
QWidget* CreatePreviewWindow() {
    return ShowPlaceholder(QStringLiteral("Preview"));
}

QWidget* CreateModeWindow(int32_t mode) {
    for (const TModeWindow& m : kModeWindows)
        if (m.Mode == mode) return m.Create();
    return nullptr;
}
