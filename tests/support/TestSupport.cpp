#include "support/TestSupport.h"

#include <QApplication>

QApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "imagesaver-test";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}
