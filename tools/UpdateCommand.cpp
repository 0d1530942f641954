// imagesaver-tool update FOLDER...
//
// Brings the program copies of portable saver folders up to date with the program beside this
// tool (install/SaverFiles.h); linked savers follow by themselves and are left as they are.
#include "ToolCommands.h"

#include "install/SaverFiles.h"

#include <cstdio>

int RunUpdate(const QStringList& args) {
    if (args.isEmpty()) return ToolUsageError(kUpdateUsage);
    for (const QString& a : args)
        if (a.startsWith(QStringLiteral("--"))) return ToolUsageError(kUpdateUsage);
    bool failed = false;
    for (const QString& folder : args) {
        QString error;
        if (!UpdateSaverPrograms(folder, ProgramFolder(),
                                 [](const QString& line) {
                                     std::printf("%s\n", qPrintable(line));
                                 },
                                 &error)) {
            ToolError("update", error);
            failed = true;
        }
    }
    return failed ? 1 : 0;
}
