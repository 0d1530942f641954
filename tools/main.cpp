// imagesaver-tool: the saver author's and the tests' companion. No sub-command needs a
// display; the ones that draw use Qt's offscreen platform.
#include "ToolCommands.h"

#include <QApplication>
#include <algorithm>
#include <cstdio>

namespace {

struct ToolCommand {
    const char* name;
    int (*run)(const QStringList& args);
    const char* usage;
    const char* summary = nullptr; // one line for the help; none: the usage alone
};

// One row per sub-command.
const ToolCommand kCommands[] = {
    {"inspect", RunInspect, kInspectUsage,
     "the effective settings, effects and media lists of a saver, and why entries were dropped"},
    {"render", RunRender, kRenderUsage, "one frame of a transition as a PNG picture"},
    {"scramble", RunScramble, kScrambleUsage,
     "a scrambled copy of a picture for \"ImageEncrypt\" savers (and back)"},
    {"install-xscreensaver", RunInstallXScreenSaver, kInstallXScreenSaverUsage,
     "makes a saver folder an XScreenSaver hack, or takes it out again"},
    {"gallery", RunGallery, kGalleryUsage, "every effect as a strip of frames and an HTML page"},
    {"new", RunNew, kNewUsage, "makes a saver folder from pictures and music"},
    {"set", RunSet, kSetUsage, "changes keys of a saver's settings file"},
    {"update", RunUpdate, kUpdateUsage,
     "renews the program copies of portable saver folders from this installation"},
    {"idle", RunIdle, kIdleUsage,
     "starts the saver's show with every session when it is idle for DURATION (90s, 5m, 1h), "
     "or no more"},
};

const ToolCommand* FindCommand(const QString& name) {
    for (const ToolCommand& c : kCommands)
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

// What the user asks for instead of a command's work: the first argument, or any argument
// after a command's name (as GNU programs take "--help" wherever it stands).
bool IsHelpRequest(const QString& argument) {
    return argument == u"--help" || argument == u"-h";
}

// The list of commands: on stdout with status 0 when asked for, on stderr with status 2 when
// the command line named none or an unknown one.
int Usage(FILE* to, int status) {
    std::fprintf(to, "usage: imagesaver-tool COMMAND [ARGUMENTS...]\n"
                     "       imagesaver-tool COMMAND --help | help [COMMAND] | --version\n\n");
    for (const ToolCommand& c : kCommands) {
        std::fprintf(to, "  imagesaver-tool %s\n", c.usage);
        if (c.summary) std::fprintf(to, "      %s\n", c.summary);
    }
    return status;
}

int CommandHelp(const ToolCommand& c) {
    std::printf("usage: imagesaver-tool %s\n", c.usage);
    if (c.summary) std::printf("%s\n", c.summary);
    return 0;
}

int UnknownCommand(const QString& name) {
    std::fprintf(stderr, "imagesaver-tool: unknown command '%s'\n", qPrintable(name));
    return Usage(stderr, 2);
}

// "help" alone is the list; "help COMMAND" that command's usage.
int Help(const QStringList& args) {
    if (args.isEmpty()) return Usage(stdout, 0);
    const ToolCommand* c = FindCommand(args.first());
    return c ? CommandHelp(*c) : UnknownCommand(args.first());
}

// Qt's own notes (a missing XDG_RUNTIME_DIR under sudo, cron or a service, a font or plugin
// remark) are not a command's output: every command prints only its own lines. A fatal
// message still ends the process as Qt makes it, and says why.
void OnlyFatalQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) std::fprintf(stderr, "imagesaver-tool: %s\n", qPrintable(message));
}

QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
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
    QStringList args = ArgumentsOf(argc, argv);
    if (args.isEmpty()) return Usage(stderr, 2);
    const QString name = args.takeFirst();
    if (IsHelpRequest(name)) return Usage(stdout, 0);
    if (name == u"help") return Help(args);
    if (name == u"--version") {
        std::printf("imagesaver-tool %s\n", IMAGESAVER_VERSION);
        return 0;
    }
    const ToolCommand* command = FindCommand(name);
    if (!command) return UnknownCommand(name);
    if (std::any_of(args.begin(), args.end(), IsHelpRequest)) return CommandHelp(*command);

    qInstallMessageHandler(OnlyFatalQtMessages);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the render command runs a widget
    return command->run(app.arguments().mid(2)); // without the options Qt took for itself
}
