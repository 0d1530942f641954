// settings-list-names: prints the names xscreensaver-settings lists, one a line, as its own
// list shows them to the accessibility bus. It starts the settings program, reads the list's
// cells once two readings agree, and ends the program. Exit status 0 with the names, 1 when
// no list was seen within 30 s.
//
// Run it on a session bus of its own (dbus-run-session), with DISPLAY and HOME set for the
// settings program.
#include <atspi/atspi.h>

#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using TNames = std::vector<std::string>;

// The names of the table cells below `object`, in tree order.
void CollectCells(AtspiAccessible* object, TNames& names, int depth) {
    if (depth > 64) return; // a cycle would be the bus's fault; never loop on it
    GError* error = nullptr;
    if (atspi_accessible_get_role(object, &error) == ATSPI_ROLE_TABLE_CELL) {
        if (gchar* name = atspi_accessible_get_name(object, nullptr)) {
            if (*name) names.emplace_back(name);
            g_free(name);
        }
    }
    g_clear_error(&error);
    const int count = atspi_accessible_get_child_count(object, nullptr);
    for (int i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
        if (!child) continue;
        CollectCells(child, names, depth + 1);
        g_object_unref(child);
    }
}

// The settings program's cells, or nothing while it has not registered yet.
TNames ReadList() {
    TNames names;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const int count = atspi_accessible_get_child_count(desktop, nullptr);
    for (int i = 0; i < count && names.empty(); ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (!app) continue;
        gchar* name = atspi_accessible_get_name(app, nullptr);
        if (name && std::string(name).find("xscreensaver") != std::string::npos)
            CollectCells(app, names, 0);
        g_free(name);
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return names;
}

} // namespace

int main() {
    pid_t settings = 0;
    char program[] = "xscreensaver-settings";
    char* argv[] = {program, nullptr};
    if (posix_spawnp(&settings, program, nullptr, nullptr, argv, environ) != 0) {
        std::perror(program);
        return 1;
    }
    atspi_init();
    TNames last, now;
    bool stable = false;
    for (int attempt = 0; attempt < 120 && !stable; ++attempt) {
        usleep(250 * 1000);
        now = ReadList();
        stable = !now.empty() && now == last;
        last = now;
    }
    kill(settings, SIGTERM);
    waitpid(settings, nullptr, 0);
    for (const std::string& name : now) std::printf("%s\n", name.c_str());
    return stable ? 0 : 1;
}
