// settings-list-names: prints the names xscreensaver-settings lists, one a line, as its own
// list shows them to the accessibility bus. It starts the settings program, reads the list's
// cells once two readings agree, and ends the program. Exit status 0 with the names, 1 when
// no list was seen within 30 s.
//
// Run it with DISPLAY and HOME set for the settings program. It runs itself again on a
// session bus of its own (dbus-run-session), and reaps the bus's helpers (the accessibility
// bus and registry) that outlive it, so that none is left to an init that does not reap.
#include <atspi/atspi.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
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

// Runs this program again inside dbus-run-session and returns its exit status; the processes
// the session leaves behind become ours (a subreaper's) and are reaped, for up to 5 s.
int RunOnOwnBus(char* self) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    char runner[] = "dbus-run-session", separator[] = "--", inside[] = "--on-bus";
    char* argv[] = {runner, separator, self, inside, nullptr};
    pid_t session = 0;
    if (posix_spawnp(&session, runner, nullptr, nullptr, argv, environ) != 0) {
        std::perror(runner);
        return 1;
    }
    int status = 0;
    waitpid(session, &status, 0);
    for (int waited = 0; waited < 50; ++waited) {
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        if (waitpid(-1, nullptr, WNOHANG) < 0) break; // no child left
        usleep(100 * 1000);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--on-bus") != 0) return RunOnOwnBus(argv[0]);
    pid_t settings = 0;
    char program[] = "xscreensaver-settings";
    char* command[] = {program, nullptr};
    if (posix_spawnp(&settings, program, nullptr, nullptr, command, environ) != 0) {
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
