// The sub-commands of imagesaver-tool. Each takes its own arguments (without the command
// name), prints what it did or a clear error, and returns the process exit status.
#pragma once

#include <QString>
#include <QStringList>

int RunInspect(const QStringList& args);
int RunRender(const QStringList& args);
int RunScramble(const QStringList& args);
int RunInstallXScreenSaver(const QStringList& args);
int RunGallery(const QStringList& args);
int RunNew(const QStringList& args);
inline constexpr char kNewUsage[] =
    "new FOLDER [--name NAME] [--title T] [--pictures PATH]... [--music PATH]... "
    "[--interval S] [--speed 1..5] [--effects LIST] [--random|--in-order] "
    "[--caption POSITION] [--copy|--refer] [--install]";
int RunSet(const QStringList& args);
inline constexpr char kSetUsage[] = "set FOLDER [--name NAME] KEY=VALUE...";

// Prints "usage: imagesaver-tool USAGE" to stderr and returns 2, the status of a command line
// that is wrong; `why`, when given, is printed first.
int ToolUsageError(const char* usage, const QString& why = {});
// Prints "imagesaver-tool COMMAND: MESSAGE" to stderr and returns 1, the status of a command
// that could not be done.
int ToolError(const char* command, const QString& message);
