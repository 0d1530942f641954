// imagesaver-tool new FOLDER [--name NAME] [--title T] [--pictures PATH]... [--music PATH]...
//   [--interval S] [--speed 1..5] [--effects LIST] [--random|--in-order] [--caption POSITION]
//   [--subfolders] [--copy|--refer] [--portable] [--install]
//
// Makes a saver folder (install/NewSaver.h), and with --install makes it an XScreenSaver hack
// as install-xscreensaver does. The options that set a key are checked as `set` checks them.
#include "ToolCommands.h"

#include "install/NewSaver.h"
#include "install/XScreenSaverInstall.h"

#include <cstdio>

namespace {

// The options that give one key's value, as KEY=VALUE with the option's argument as VALUE
// (Value null), or a fixed KEY=VALUE (the option takes no argument).
struct TKeyOption {
    const char* Option;
    const char* Key;
    const char* Value;
};
const TKeyOption kKeyOptions[] = {
    {"--title", "ScrName", nullptr},     {"--interval", "ImageInterval", nullptr},
    {"--speed", "EffectSpeed", nullptr}, {"--caption", "Position", nullptr},
    {"--random", "RandomImage", "1"},    {"--in-order", "RandomImage", "0"},
    {"--subfolders", "Subfolders", "1"},
};

void Print(const QString& line) {
    std::printf("%s\n", qPrintable(line));
}

int UsageError(const QString& why) {
    return ToolUsageError(kNewUsage, why);
}

} // namespace

int RunNew(const QStringList& args) {
    TNewSaver options;
    bool install = false;
    QStringList seen; // each option once, and never with its opposite
    const auto once = [&](const QString& option, const QString& opposite) {
        const bool twice = seen.contains(option) || seen.contains(opposite);
        seen << option;
        return !twice;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (!a.startsWith(QStringLiteral("--"))) {
            if (!options.Folder.isEmpty()) return UsageError(QStringLiteral("one FOLDER only"));
            options.Folder = a;
            continue;
        }
        const TKeyOption* keyOption = nullptr;
        for (const TKeyOption& k : kKeyOptions)
            if (a == QLatin1String(k.Option)) keyOption = &k;
        if (keyOption) {
            if (!keyOption->Value && !hasValue)
                return UsageError(a + QStringLiteral(" needs a value"));
            const QString value =
                keyOption->Value ? QString::fromLatin1(keyOption->Value) : args[++i];
            const QString assignment = QLatin1String(keyOption->Key) + u'=' + value;
            QString error;
            const auto parsed = ParseAssignment(SettingKeys(), assignment, &error);
            if (!parsed) return UsageError(a + QStringLiteral(": ") + error);
            if (!once(QLatin1String(keyOption->Key), {}))
                return UsageError(a +
                                  QStringLiteral(" given with another option for the same key"));
            options.Settings << *parsed;
        } else if ((a == QStringLiteral("--pictures") || a == QStringLiteral("--music")) &&
                   hasValue) {
            (a == QStringLiteral("--music") ? options.Music : options.Pictures) << args[++i];
        } else if (a == QStringLiteral("--name") && hasValue && once(a, {})) {
            options.Name = args[++i];
        } else if (a == QStringLiteral("--effects") && hasValue && once(a, {})) {
            QString error;
            options.Effects = ParseEffectList(args[++i], &error);
            if (!options.Effects) return UsageError(QStringLiteral("--effects: ") + error);
        } else if (a == QStringLiteral("--copy") && once(a, QStringLiteral("--refer"))) {
            options.CopyMedia = true;
        } else if (a == QStringLiteral("--refer") && once(a, QStringLiteral("--copy"))) {
            options.CopyMedia = false;
        } else if (a == QStringLiteral("--portable") && once(a, {})) {
            options.Program = TProgramPlacement::Portable;
        } else if (a == QStringLiteral("--install") && once(a, {})) {
            install = true;
        } else {
            return UsageError(QStringLiteral("unknown, repeated or incomplete option %1").arg(a));
        }
    }
    if (options.Folder.isEmpty()) return UsageError({});

    TSaverLocation saver;
    QString error;
    bool done = MakeNewSaver(options, ProgramFolder(), Print, &saver, &error);
    if (done && install)
        done = InstallXScreenSaver(saver, DescribeSaver(saver), DefaultXScreenSaverPaths(), Print,
                                   &error);
    return done ? 0 : ToolError("new", error);
}
