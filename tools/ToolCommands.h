// The sub-commands of imagesaver-tool. Each takes its own arguments (without the command
// name), prints what it did or a clear error, and returns the process exit status.
#pragma once

#include <QString>
#include <QStringList>

// Each command's usage, as "imagesaver-tool" and a space precede it in every message.
int RunInspect(const QStringList& args);
inline constexpr char kInspectUsage[] = "inspect SAVER_EXECUTABLE_PATH [--json]";
int RunRender(const QStringList& args);
inline constexpr char kRenderUsage[] =
    "render --old A --new B --effect N --progress P [--step S] [--seed K] --out F.png";
int RunScramble(const QStringList& args);
inline constexpr char kScrambleUsage[] = "scramble IN OUT";
int RunInstallXScreenSaver(const QStringList& args);
inline constexpr char kInstallXScreenSaverUsage[] =
    "install-xscreensaver SAVER_FOLDER [--name NAME] [--select | --remove]\n"
    "       imagesaver-tool install-xscreensaver NAME --remove";
int RunGallery(const QStringList& args);
inline constexpr char kGalleryUsage[] = "gallery --out DIR [--size WxH]";
int RunNew(const QStringList& args);
inline constexpr char kNewUsage[] =
    "new FOLDER [--name NAME] [--title T] [--pictures PATH]... [--music PATH]... "
    "[--interval S] [--speed 1..5] [--effects LIST] [--random|--in-order] "
    "[--caption POSITION] [--subfolders] [--copy|--refer] [--portable] [--install]";
int RunUpdate(const QStringList& args);
inline constexpr char kUpdateUsage[] = "update FOLDER...";
int RunSet(const QStringList& args);
inline constexpr char kSetUsage[] = "set FOLDER [--name NAME] KEY=VALUE...";
int RunIdle(const QStringList& args);
inline constexpr char kIdleUsage[] = "idle SAVER --after DURATION\n"
                                     "       imagesaver-tool idle --off";

// Prints "usage: imagesaver-tool USAGE" to stderr and returns 2, the status of a command line
// that is wrong; `why`, when given, is printed first.
int ToolUsageError(const char* usage, const QString& why = {});
// Prints "imagesaver-tool COMMAND: MESSAGE" to stderr and returns 1, the status of a command
// that could not be done.
int ToolError(const char* command, const QString& message);
