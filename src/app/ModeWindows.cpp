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
    TSaverMode Mode;
    TWindowFactory Create;
};
const TModeWindow kModeWindows[] = {
    {TSaverMode::Default, CreateSettingsDialog},
    {TSaverMode::Configure, CreateSettingsDialog},
    {TSaverMode::FullScreen, CreateFullscreenShow},
    {TSaverMode::Preview, CreatePreviewWindow},
};

} // namespace

QWidget* CreateFullscreenShow() {
    // Under XScreenSaver the show draws into the window it was given: the settings program
    // names its preview window on the command line, and gets the preview; the daemon names
    // its window in the environment, and gets the hack, which leaves input and the end of the
    // show to it.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (const uint32_t preview = XScreenSaverPreviewWindow(args))
        return CreatePreviewWindowIn(preview);
    if (const uint32_t window = XScreenSaverWindow(args)) return CreateHackWindow(window);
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
    return CreatePreviewWindowIn(ParentWindow);
}
QWidget* CreatePreviewWindowIn(uint32_t window) {
    auto* form = new TPreviewForm(window);
    form->show();
    return form;
}

QWidget* CreateModeWindow(TSaverMode mode) {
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
