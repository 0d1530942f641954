// imagesaver-tool set FOLDER [--name NAME] KEY=VALUE...
//
// Changes keys of an existing saver's settings file and nothing else in it. Every assignment is
// checked before the first is written (install/SettingAssignment.h).
#include "ToolCommands.h"

#include "install/SaverFiles.h"
#include "install/SettingAssignment.h"

#include <cstdio>

int RunSet(const QStringList& args) {
    QString folder, name;
    QList<TSettingAssignment> assignments;
    QStringList given; // as typed, to say what was set
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QStringLiteral("--name") && i + 1 < args.size() && name.isEmpty()) {
            name = args[++i];
        } else if (a.startsWith(QStringLiteral("--"))) {
            return ToolUsageError(kSetUsage, QStringLiteral("unknown or repeated option ") + a);
        } else if (folder.isEmpty()) {
            folder = a;
        } else {
            QString error;
            const auto parsed = ParseAssignment(SettingKeys(), a, &error);
            if (!parsed) return ToolUsageError(kSetUsage, error);
            assignments << *parsed;
            given << a;
        }
    }
    if (assignments.isEmpty()) return ToolUsageError(kSetUsage);

    TSaverLocation saver;
    QString error;
    if (!FindSaver(folder, name, true, &saver, &error)) return ToolError("set", error);
    const TProfileFile file(SettingsFilePath(saver));
    if (!WriteAssignments(file, assignments, &error)) return ToolError("set", error);
    for (const QString& a : given)
        std::printf("set %s in %s\n", qPrintable(a), qPrintable(file.FileName()));
    return 0;
}
