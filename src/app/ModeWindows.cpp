#include "app/ModeWindows.h"

#include "dialog/ImageConfigFormP.h"
#include "platform/SaverCursor.h"
#include "platform/TerminationSignal.h"
#include "platform/XScreenSaver.h"
#include "show/FullscreenFormP.h"
#include "show/HackFormP.h"
#include "show/PreviewFormP.h"

#include <QCoreApplication>

namespace {

// Each factory gets the parent window of the command line; only the preview uses it.
using TWindowFactory = QWidget* (*)(uint32_t parentWindow);
struct TModeWindow {
    TSaverMode Mode;
    TWindowFactory Create;
};
const TModeWindow kModeWindows[] = {
    {TSaverMode::Default, [](uint32_t) { return CreateSettingsDialog(); }},
    {TSaverMode::Configure, [](uint32_t) { return CreateSettingsDialog(); }},
    {TSaverMode::FullScreen, [](uint32_t) { return CreateFullscreenShow(); }},
    {TSaverMode::Preview, CreatePreviewWindowIn},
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
QWidget* CreatePreviewWindowIn(uint32_t window) {
    auto* form = new TPreviewForm(window);
    form->show();
    return form;
}

QWidget* CreateModeWindow(TSaverMode mode, uint32_t parentWindow) {
    // SIGTERM ends every mode through the event loop; the show's forms put their own
    // closing steps in place of this one.
    InstallTerminationHandler([] {
        RestoreCursor();
        QCoreApplication::exit(0);
    });
    for (const TModeWindow& m : kModeWindows)
        if (m.Mode == mode) return m.Create(parentWindow);
    return nullptr;
}
