// Helpers shared by the tests.
#pragma once

#include <QString>

// The folder with the checked-in fixtures (tests/data).
inline QString TestDataDir() {
    return QStringLiteral(IMAGESAVER_TEST_DATA);
}
// The build folder (executables, libmpegdll.so).
inline QString BuildDir() {
    return QStringLiteral(IMAGESAVER_BUILD_DIR);
}

// The one QApplication of a test program (offscreen unless QT_QPA_PLATFORM says otherwise),
// made on first use.
class QApplication;
QApplication& TestApplication();
