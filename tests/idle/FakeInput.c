/* kwin-fake-input: moves the pointer of the Wayland compositor at $WAYLAND_DISPLAY a little
 * through KWin's org_kde_kwin_fake_input protocol, as input that resets the session's idle
 * time. Status 0 when the compositor took it, 1 when it offers no such protocol. */
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

static void Global(void* data, struct wl_registry* registry, uint32_t name,
                   const char* interface, uint32_t version) {
    (void)version;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0)
        *(struct org_kde_kwin_fake_input**)data =
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 1);
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener kListener = {Global, GlobalRemove};

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin-fake-input: no Wayland display\n");
        return 1;
    }
    struct org_kde_kwin_fake_input* input = NULL;
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, &input);
    wl_display_roundtrip(display);
    int status = 1;
    if (input) {
        org_kde_kwin_fake_input_authenticate(input, "imagesaver tests", "input for idle tests");
        org_kde_kwin_fake_input_pointer_motion(input, wl_fixed_from_int(3), wl_fixed_from_int(3));
        status = wl_display_roundtrip(display) < 0;
        org_kde_kwin_fake_input_destroy(input);
    } else {
        fprintf(stderr, "kwin-fake-input: the compositor offers no org_kde_kwin_fake_input\n");
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
