#include "maker/SaverInstall.h"

#include "install/XScreenSaverInstall.h"
#include "maker/SaverFolderWriter.h"

#include <QDir>

namespace {

// The show's process-wide settings and locations, put back when the object ends: the
// installer loads the saver into them, the live preview runs on them.
class TKeepShowSettings {
public:
    ~TKeepShowSettings() {
        SetExecutablePath(FExecutable);
        Settings = FSettings;
        SettingsIni = FIni;
        SaverFolder = FFolder;
        SaverName = FName;
        SettingsFileName = FFile;
        BuilderFolder = FBuilder;
    }

private:
    QString FExecutable = ExecutablePath();
    TSaverSetting FSettings = Settings;
    TProfileFile FIni = SettingsIni;
    QString FFolder = SaverFolder, FName = SaverName, FFile = SettingsFileName,
            FBuilder = BuilderFolder;
};

} // namespace

bool InstallAsScreenSaver(const TSaverDocument& document, const TReport& say) {
    QString error;
    TSaverLocation saver;
    bool done = document.HasFile();
    if (!done) error = QStringLiteral("save the saver first");
    done = done &&
           FindSaver(QDir::cleanPath(document.Folder()), document.Name(), true, &saver, &error);
    if (done) {
        const TKeepShowSettings keep;
        TXScreenSaverPaths paths = DefaultXScreenSaverPaths();
        paths.ProgramFolder = SaverProgramFolder();
        done = InstallXScreenSaver(saver, DescribeSaver(saver), paths, say, &error);
    }
    if (!done) say(QStringLiteral("Cannot install the saver: %1").arg(error));
    return done;
}
