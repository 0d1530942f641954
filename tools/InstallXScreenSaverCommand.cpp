// imagesaver-tool install-xscreensaver SAVER_FOLDER [--name NAME] [--select | --remove]
// imagesaver-tool install-xscreensaver NAME --remove
//
// Makes a saver folder an XScreenSaver hack, or takes it out again: by its folder, there or
// gone, or by the saver's or its program's name. install/XScreenSaverInstall.h does the work
// and says what it did.
#include "ToolCommands.h"

#include "install/XScreenSaverInstall.h"

#include <cstdio>

namespace {

void Print(const QString& line) {
    std::printf("%s\n", qPrintable(line));
}

} // namespace

int RunInstallXScreenSaver(const QStringList& args) {
    QString folder, name;
    bool remove = false, select = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--remove"))
            remove = true;
        else if (a == QStringLiteral("--select"))
            select = true;
        else if (a == QStringLiteral("--name") && i + 1 < args.size())
            name = args[++i];
        else if (!a.startsWith(QStringLiteral("--")) && folder.isEmpty())
            folder = a;
        else
            return ToolUsageError(kInstallXScreenSaverUsage);
    }
    if (folder.isEmpty() || (remove && select)) return ToolUsageError(kInstallXScreenSaverUsage);
    TSaverLocation saver;
    QString error;
    const TXScreenSaverPaths paths = DefaultXScreenSaverPaths();
    bool done = false;
    if (remove) {
        // A saver folder that is there names its saver; one that is gone, or a saver's or
        // program's name, is looked up among the installed links.
        if (name.isEmpty() && FindSaver(folder, name, false, &saver, &error)) name = saver.Name;
        QStringList programs;
        done = FindInstalledPrograms(folder, name, paths, &programs, &error) &&
               RemoveXScreenSaver(programs, paths, Print, &error);
    } else {
        done = FindSaver(folder, name, true, &saver, &error) &&
               InstallXScreenSaver(saver, DescribeSaver(saver), paths, Print, &error, select);
    }
    return done ? 0 : ToolError("install-xscreensaver", error);
}
