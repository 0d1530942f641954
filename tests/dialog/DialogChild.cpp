// A test-only program: opens the settings dialog of the saver whose executable path is its
// first argument, as the program entry does for "/c", and runs until the dialog closes.
#include "dialog/ImageConfigFormP.h"
#include "settings/SaverSettings.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    SetExecutablePath(QString::fromLocal8Bit(argv[1]));
    LoadSettings();
    const std::unique_ptr<QWidget> dialog(CreateSettingsDialog());
    return app.exec();
}
