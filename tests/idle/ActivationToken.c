/* activation-token: asks the Wayland compositor at $WAYLAND_DISPLAY for an xdg-activation
 * token, as a launcher does for the program it starts, and prints it on one line. Status 0
 * with a token, 1 when the compositor offers no xdg_activation_v1 or gives none. */
#include "xdg-activation-v1-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

static void Global(void* data, struct wl_registry* registry, uint32_t name,
                   const char* interface, uint32_t version) {
    (void)version;
    /* Version 1 never exceeds the version a compositor advertises, so the bind is valid on any
       compositor that offers the interface. */
    if (strcmp(interface, xdg_activation_v1_interface.name) == 0)
        *(struct xdg_activation_v1**)data =
            wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1);
}

static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener kRegistryListener = {Global, GlobalRemove};

/* Copies the text, because the string handed to the event belongs to the library only for the
   length of the call. */
static void Done(void* data, struct xdg_activation_token_v1* token, const char* text) {
    (void)token;
    *(char**)data = strdup(text);
}

static const struct xdg_activation_token_v1_listener kTokenListener = {Done};

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "activation-token: no Wayland display\n");
        return 1;
    }
    struct xdg_activation_v1* activation = NULL;
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &activation);
    /* The roundtrip waits until the compositor has announced every global, so activation is still
       NULL here only when none of them matched. */
    wl_display_roundtrip(display);
    char* text = NULL;
    if (activation) {
        struct xdg_activation_token_v1* token = xdg_activation_v1_get_activation_token(activation);
        xdg_activation_token_v1_add_listener(token, &kTokenListener, &text);
        xdg_activation_token_v1_commit(token);
        /* Dispatch blocks until events arrive. The loop ends once Done has stored a token, or when
           dispatch fails, for example because the connection closed, which leaves text NULL. */
        while (!text && wl_display_dispatch(display) >= 0) {
        }
        xdg_activation_token_v1_destroy(token);
        xdg_activation_v1_destroy(activation);
    } else {
        fprintf(stderr, "activation-token: the compositor offers no xdg_activation_v1\n");
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    /* A NULL text covers both a missing interface and a failed dispatch; the display is released
       before either exit. */
    if (!text) return 1;
    printf("%s\n", text);
    free(text);
    return 0;
}
