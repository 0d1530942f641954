#include "ToolCommands.h"

#include <cstdio>

int RunInspect(const QStringList& args) {
    if (args.isEmpty()) {
        std::fprintf(stderr, "usage: imagesaver-tool inspect SAVER_EXECUTABLE_PATH [--json]\n");
        return 2;
    }
    std::fprintf(stderr, "imagesaver-tool inspect: not built yet\n");
    return 1;
}
