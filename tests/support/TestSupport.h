// Helpers shared by the tests.
#pragma once

#include <QString>

// The folder with the checked-in fixtures (tests/data).
inline QString TestDataDir() { return QStringLiteral(IMAGESAVER_TEST_DATA); }
// The build folder (executables, libmpegdll.so).
inline QString BuildDir() { return QStringLiteral(IMAGESAVER_BUILD_DIR); }
