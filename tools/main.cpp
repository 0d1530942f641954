// imagesaver-tool: the saver author's and the tests' companion. No sub-command needs a
// display; the ones that draw use Qt's offscreen platform.
#include "ToolCommands.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

namespace {

struct ToolCommand {
    const char* name;
    int (*run)(const QStringList& args);
    const char* usage;
};

// One row per sub-command.
const ToolCommand kCommands[] = {
    {"inspect", RunInspect, "inspect SAVER_EXECUTABLE_PATH [--json]"},
    {"render", RunRender,
     "render --old A --new B --effect N --progress P [--step S] [--seed K] --out F.png"},
    {"scramble", RunScramble, "scramble IN OUT"},
    {"install-xscreensaver", RunInstallXScreenSaver,
     "install-xscreensaver SAVER_FOLDER [--name NAME] [--remove]"},
    {"gallery", RunGallery, "gallery --out DIR [--size WxH]"},
    {"new", RunNew, kNewUsage},
    {"set", RunSet, kSetUsage},
};

int Usage() {
    std::fprintf(stderr, "usage: imagesaver-tool COMMAND ...\n");
    for (const ToolCommand& c : kCommands) std::fprintf(stderr, "  imagesaver-tool %s\n", c.usage);
    return 2;
}

} // namespace

int ToolUsageError(const char* usage, const QString& why) {
    if (!why.isEmpty()) std::fprintf(stderr, "imagesaver-tool: %s\n", qPrintable(why));
    std::fprintf(stderr, "usage: imagesaver-tool %s\n", usage);
    return 2;
}

int ToolError(const char* command, const QString& message) {
    std::fprintf(stderr, "imagesaver-tool %s: %s\n", command, qPrintable(message));
    return 1;
}

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the render command runs a widget
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return Usage();
    const QString name = args.takeFirst();
    for (const ToolCommand& c : kCommands)
        if (name == QLatin1String(c.name)) return c.run(args);
    std::fprintf(stderr, "imagesaver-tool: unknown command '%s'\n", qPrintable(name));
    return Usage();
}
