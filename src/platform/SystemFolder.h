// The system folder: where the optional password modules may be installed. It is
// $IMAGESAVER_SYSTEM_DIR when set, else <prefix>/lib/imagesaver/system. A module that is
// not there behaves as a library that does not load.
//
// Module names: a Windows module name maps to the Linux file name "lib" + its base name in
// lower case + ".so", so
//   "MPR.DLL"      -> libmpr.so       exporting
//       int32_t PwdChangePasswordA(const char* registryKeyName, uint32_t parentWindow,
//                                  uint32_t reserved1, uint32_t reserved2);
//       (the password-change service: registry key name "SCRSAVE", the X11 window id of the
//       owner, 0, 0; returns the service's result)
//   "PASSWORD.CPL" -> libpassword.so  exporting
//       int32_t VerifyScreenSavePwd(uint32_t window);
//       (shows the password check owned by that X11 window; non-zero: password accepted)
// Both with C linkage.
#pragma once

#include <QLibrary>
#include <QString>

// Ends with '/'.
QString SystemFolder();
// The full path of a module given by its Windows name, e.g. "MPR.DLL".
QString SystemModulePath(const QString& windowsName);

// A module of the system folder, loaded by its full path for as long as this object lives.
class TSystemModule {
public:
    explicit TSystemModule(const QString& windowsName);
    ~TSystemModule();
    TSystemModule(const TSystemModule&) = delete;
    TSystemModule& operator=(const TSystemModule&) = delete;

    bool IsLoaded() const { return FLoaded; }
    // The export's address, or nullptr when the module did not load or lacks it.
    QFunctionPointer Export(const char* name);

private:
    QLibrary FLibrary;
    bool FLoaded = false;
};
