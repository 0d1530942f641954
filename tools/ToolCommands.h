// The sub-commands of imagesaver-tool. Each takes its own arguments (without the command
// name), prints what it did or a clear error, and returns the process exit status.
#pragma once

#include <QStringList>

int RunInspect(const QStringList& args);
int RunRender(const QStringList& args);
int RunScramble(const QStringList& args);
int RunInstallXScreenSaver(const QStringList& args);
int RunGallery(const QStringList& args);
