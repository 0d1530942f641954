/*
 * Finds the folder of optional modules and loads a module from its mapped file name. Exports are
 * resolved only while the module is loaded.
 */
#include "platform/SystemFolder.h"

#include <QFileInfo>

QString SystemFolder() {
    QString folder = qEnvironmentVariable("IMAGESAVER_SYSTEM_DIR");
    if (folder.isEmpty()) folder = QStringLiteral(IMAGESAVER_SYSTEM_DIR_DEFAULT);
    // The trailing '/' lets a file name be appended directly.
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

QString SystemModulePath(const QString& windowsName) {
    // Example: "MPR.DLL" has the complete base name "MPR", which gives "<folder>/libmpr.so".
    return SystemFolder() + QStringLiteral("lib") +
           QFileInfo(windowsName).completeBaseName().toLower() + QStringLiteral(".so");
}

TSystemModule::TSystemModule(const QString& windowsName) {
    const QString path = SystemModulePath(windowsName);
    // Only this very file: QLibrary would otherwise try other names and the loader's path.
    if (!QFileInfo(path).isFile()) return;
    FLibrary.setFileName(path);
    // A failed load leaves FLoaded false, so Export returns nullptr and the destructor unloads
    // nothing.
    FLoaded = FLibrary.load();
}

TSystemModule::~TSystemModule() {
    if (FLoaded) FLibrary.unload();
}

QFunctionPointer TSystemModule::Export(const char* name) {
    return FLoaded ? FLibrary.resolve(name) : nullptr;
}
