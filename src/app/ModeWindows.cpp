#include "app/ModeWindows.h"

#include "app/ProgramEntry.h"
#include "dialog/ImageConfigFormP.h"
#include "platform/SaverCursor.h"
#include "platform/TerminationSignal.h"
#include "show/FullscreenFormP.h"
#include "show/PreviewFormP.h"

#include <QCoreApplication>

namespace {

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
