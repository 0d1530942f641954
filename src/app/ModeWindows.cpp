#include "app/ModeWindows.h"

#include "app/ProgramEntry.h"
#include "dialog/ImageConfigFormP.h"
#include "platform/SaverCursor.h"
#include "platform/TerminationSignal.h"
#include "platform/XScreenSaver.h"
#include "show/FullscreenFormP.h"
#include "show/HackFormP.h"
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
    // Under XScreenSaver (its daemon or its settings program's preview) the show draws into
    // the window it was given and leaves input and the end of the show to the daemon.
    if (const uint32_t window = XScreenSaverWindow(QCoreApplication::arguments().mid(1)))
        return CreateHackWindow(window);
    auto* form = new TFullscreenForm;
    form->ShowOnScreen();
    return form;
}
QWidget* CreateHackWindow(uint32_t window) {
    auto* form = new THackForm(window);
    form->show();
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
