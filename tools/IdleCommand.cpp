// imagesaver-tool idle SAVER --after DURATION
// imagesaver-tool idle --off
//
// Turns imagesaver-idle on for the user's sessions with that saver and delay, or off again;
// idle/IdleSetup.h does the work and says what it did.
#include "ToolCommands.h"

#include "idle/Duration.h"
#include "idle/IdleSetup.h"

#include <cstdio>

namespace {

void Print(const QString& line) {
    std::printf("%s\n", qPrintable(line));
}

int TurnOn(const QString& saver, const QString& after) {
    if (!ParseDuration(after))
        return ToolUsageError(kIdleUsage, NoDurationWhy(after));
    QString error;
    return TurnIdleOnFor(saver, after, IdleProgramIn(ProgramFolder()), SystemUserManager(), Print,
                         &error)
               ? 0
               : ToolError("idle", error);
}

} // namespace

int RunIdle(const QStringList& args) {
    if (args == QStringList{QStringLiteral("--off")}) {
        QString error;
        return TurnIdleOff(SystemUserManager(), Print, &error) ? 0 : ToolError("idle", error);
    }
    if (args.size() == 3 && args[1] == u"--after" && !args[0].startsWith(u'-'))
        return TurnOn(args[0], args[2]);
    if (args.size() == 3 && args[0] == u"--after" && !args[2].startsWith(u'-'))
        return TurnOn(args[2], args[1]);
    return ToolUsageError(kIdleUsage);
}
