// A test-only program: opens the settings dialog of the saver whose executable path is its
// first argument, as the program entry does for "/c", and runs until the dialog closes.
// With "--report" as the second argument it prints, once the dialog is shown, one line
// "name left top width height" (screen pixels) for each named control that is shown.
#include "dialog/ImageConfigFormP.h"
#include "settings/SaverSettings.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

void ReportControls(const QWidget* dialog) {
    for (const QWidget* w : dialog->findChildren<QWidget*>()) {
        if (w->objectName().isEmpty() || w->objectName().startsWith(QStringLiteral("qt_")) ||
            !w->isVisible())
            continue;
        const QPoint topLeft = w->mapToGlobal(QPoint(0, 0));
        std::printf("%s %d %d %d %d\n", qPrintable(w->objectName()), topLeft.x(), topLeft.y(),
                    w->width(), w->height());
    }
    std::printf("end\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    SetExecutablePath(QString::fromLocal8Bit(argv[1]));
    LoadSettings();
    const std::unique_ptr<QWidget> dialog(CreateSettingsDialog());
    if (argc > 2 && std::strcmp(argv[2], "--report") == 0)
        QTimer::singleShot(0, dialog.get(), [&dialog] { ReportControls(dialog.get()); });
    return app.exec();
}
