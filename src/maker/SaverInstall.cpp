/*
 * Connects a maker document to the two ways a saver becomes the screen saver, and reports which of
 * them is in use. Each entry point first finds the document's saved saver through SavedSaver,
 * which fails when the document has no file yet or no saver is found in its folder.
 * InstallAsScreenSaver runs the XScreenSaver installer with the same program folder the folder
 * writer uses, and a TKeepShowSettings object puts back the show's globals that the installer
 * loads the saver into. UseAsScreenSaver turns imagesaver-idle on, ScreenSaverUseOf reads both
 * uses back and ignores their errors, and Words turns the result into lines.
 */
#include "maker/SaverInstall.h"

#include "idle/IdleSetup.h"
#include "install/XScreenSaverInstall.h"
#include "maker/SaverFolderWriter.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The show's process-wide settings and locations, put back when the object ends: the
// installer loads the saver into them, the live preview runs on them.
class TKeepShowSettings {
public:
    // The restore runs when the object goes out of scope, so every way out of the install block
    // puts the globals back.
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
    // Each member copies its global when the object is built, before the installer changes
    // anything.
    QString FExecutable = ExecutablePath();
    TSaverSetting FSettings = Settings;
    TProfileFile FIni = SettingsIni;
    QString FFolder = SaverFolder, FName = SaverName, FFile = SettingsFileName,
            FBuilder = BuilderFolder;
};

// The document's saver as saved; false with the reason when it has no folder or none there.
bool SavedSaver(const TSaverDocument& document, TSaverLocation* saver, QString* error) {
    if (!document.HasFile()) {
        *error = QStringLiteral("save the saver first");
        return false;
    }
    // The folder is cleaned first, so a trailing slash or a '..' in it does not change which saver
    // is found.
    return FindSaver(QDir::cleanPath(document.Folder()), document.Name(), true, saver, error);
}

// The same file by its folder's real path: the executables are links to one program, so the
// links themselves are compared, not what they lead to.
bool SameExecutable(const QString& a, const QString& b) {
    // Only the folder goes through links; the file name is kept as it is. Example: /a/s and /b/s
    // compare equal when /a is a link to /b, but two differently named links to one program do
    // not.
    const auto place = [](const QString& path) {
        const QFileInfo file(path);
        return QFileInfo(file.absolutePath()).canonicalFilePath() + u'/' + file.fileName();
    };
    return place(a) == place(b);
}

} // namespace

bool InstallAsScreenSaver(const TSaverDocument& document, const TReport& say) {
    QString error;
    TSaverLocation saver;
    bool done = SavedSaver(document, &saver, &error);
    if (done) {
        // Lives only for the install call, so the preview's settings return as soon as this block
        // ends.
        const TKeepShowSettings keep;
        TXScreenSaverPaths paths = DefaultXScreenSaverPaths();
        // Tests that set the program folder point the installer at the same build folder.
        paths.ProgramFolder = SaverProgramFolder();
        done = InstallXScreenSaver(saver, DescribeSaver(saver), paths, say, &error);
    }
    // A missing saved folder and a failed install both reach the user through this one message.
    if (!done) say(QStringLiteral("Cannot install the saver: %1").arg(error));
    return done;
}

bool UseAsScreenSaver(const TSaverDocument& document, const QString& after, const TReport& say) {
    QString error;
    TSaverLocation saver;
    // The && runs TurnIdleOnFor only for a saver that was found, so error holds the first reason.
    const bool done =
        SavedSaver(document, &saver, &error) &&
        TurnIdleOnFor(saver.Executable, after, IdleProgramIn(SaverProgramFolder()),
                      SystemUserManager(), say, &error);
    if (!done) say(QStringLiteral("Cannot use the saver as the screen saver: %1").arg(error));
    return done;
}

TScreenSaverUse ScreenSaverUseOf(const TSaverDocument& document) {
    TScreenSaverUse use;
    QString ignored;
    TSaverLocation saver;
    const bool saved = SavedSaver(document, &saver, &ignored);
    // The idle choice is read even for an unsaved document; IdleThis needs both a saved saver and
    // a matching executable.
    if (const std::optional<TIdleChoice> choice = ReadIdleChoice(&ignored)) {
        use.IdleSaver = choice->Saver;
        use.IdleAfter = choice->After;
        use.IdleThis = saved && SameExecutable(choice->Saver, saver.Executable);
    }
    if (saved)
        FindInstalledPrograms(saver.Folder, saver.Name, DefaultXScreenSaverPaths(),
                              &use.XScreenSaver, &ignored);
    return use;
}

QString TScreenSaverUse::Words() const {
    QStringList words;
    // Each use found gives its own line. The fallback sentence appears only when neither use is
    // found, and a different idle saver is named after whatever came before.
    if (IdleThis)
        words << QStringLiteral("In use: imagesaver-idle starts it after %1 idle (%2).")
                     .arg(IdleAfter, IdleConfigPath());
    if (!XScreenSaver.isEmpty())
        words << QStringLiteral("In use: listed in XScreenSaver (~/.xscreensaver) as %1.")
                     .arg(XScreenSaver.join(QStringLiteral(", ")));
    if (words.isEmpty()) words << QStringLiteral("This saver is not in use as a screen saver.");
    if (!IdleThis && !IdleSaver.isEmpty())
        words << QStringLiteral("imagesaver-idle starts another saver: %1.").arg(IdleSaver);
    return words.join(u'\n');
}
