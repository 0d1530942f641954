#include "app/ModeWindows.h"

#include "app/ProgramEntry.h"
#include "platform/SaverCursor.h"
#include "platform/TerminationSignal.h"
#include "settings/SaverSettings.h"
#include "show/FullscreenFormP.h"
#include "show/PreviewFormP.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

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

QWidget* ShowPlaceholder(const QString& what) {
    QWidget* window = new TPlaceholderWindow(what);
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

QWidget* CreateSettingsDialog() {
    return ShowPlaceholder(QStringLiteral("Settings dialog"));
}
QWidget* CreateFullscreenShow() {
    auto* form = new TFullscreenForm;
    form->ShowOnScreen();
    return form;
}
QWidget* CreatePreviewWindow() {
    auto* form = new TPreviewForm(ParentWindow);
    form->show();
    return form;
}

QWidget* CreateModeWindow(int32_t mode) {
    // SIGTERM ends every mode through the event loop; the show's forms put their own
    // closing steps in place of this one.
    InstallTerminationHandler([] {
        RestoreCursor();
        QCoreApplication::exit(0);
    });
    for (const TModeWindow& m : kModeWindows)
        if (m.Mode == mode) return m.Create();
    return nullptr;
}
