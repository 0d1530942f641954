// imagesaver-tool scramble IN OUT: writes OUT as the scrambled copy of IN, for savers with
// "ImageEncrypt" set. Scrambling is its own inverse, so a scrambled IN gives the plain
// picture back.
#include "ToolCommands.h"
#include "show/Descrambler.h"

#include <QFileInfo>
#include <cstdio>
#include <exception>

int RunScramble(const QStringList& args) {
    if (args.size() != 2) return ToolUsageError(kScrambleUsage);
    if (QFileInfo(args[0]).absoluteFilePath() == QFileInfo(args[1]).absoluteFilePath()) {
        std::fprintf(stderr, "imagesaver-tool scramble: IN and OUT must be different files\n");
        return 2;
    }
    try {
        DescrambleFile(args[0], args[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "imagesaver-tool scramble: %s\n", e.what());
        return 1;
    }
    std::printf("scrambled %s -> %s (mask 0x%02X)\n", qPrintable(args[0]), qPrintable(args[1]),
                unsigned(ScrambleMask));
    return 0;
}
