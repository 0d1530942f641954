// imagesaver-tool install-xscreensaver SAVER_FOLDER [--name NAME] [--remove]
//
// Makes a saver folder an XScreenSaver hack, or takes it out again (install/XScreenSaverInstall.h
// does the work and says what it did).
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
    bool remove = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--remove"))
            remove = true;
        else if (a == QStringLiteral("--name") && i + 1 < args.size())
            name = args[++i];
        else if (!a.startsWith(QStringLiteral("--")) && folder.isEmpty())
            folder = a;
        else
            return ToolUsageError(kInstallXScreenSaverUsage);
    }
    if (folder.isEmpty()) return ToolUsageError(kInstallXScreenSaverUsage);
    TSaverLocation saver;
    QString error;
    bool done = FindSaver(folder, name, !remove, &saver, &error);
    const TXScreenSaverPaths paths = DefaultXScreenSaverPaths();
    if (done && remove) done = RemoveXScreenSaver(saver, paths, Print, &error);
    if (done && !remove)
        done = InstallXScreenSaver(saver, DescribeSaver(saver), paths, Print, &error);
    return done ? 0 : ToolError("install-xscreensaver", error);
}
