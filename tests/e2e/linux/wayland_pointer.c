/* A pointer for the Wayland end-to-end tests: a virtual pointer
 * (zwlr_virtual_pointer_v1) on the compositor's seat, driven by lines on
 * standard input, one answer line each on standard output:
 *
 *   move DX DY          relative motion
 *   at X Y W H          absolute motion to (X, Y) of a W x H extent (the
 *                       compositor maps the extent to its output layout)
 *   click left|right|middle
 *   wheel N             N steps of the vertical wheel (negative: up)
 *
 * Each answer ("ok", or "error: ...") comes after a round trip, so the
 * compositor has the events before the test looks for their effect.  The
 * pointer lives as long as the program: wlroots adds a pointer device to
 * the seat when it is made, which clients learn of through the seat's
 * capabilities, so the test makes it once, before the saver starts. */
#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* manager;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  }
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static uint32_t now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint32_t)(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

static int button_code(const char* name) {
  if (strcmp(name, "left") == 0) return BTN_LEFT;
  if (strcmp(name, "right") == 0) return BTN_RIGHT;
  if (strcmp(name, "middle") == 0) return BTN_MIDDLE;
  return -1;
}

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "wayland_pointer: cannot connect to the Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, NULL);
  wl_display_roundtrip(display);
  if (!manager) {
    fprintf(stderr, "wayland_pointer: the compositor offers no zwlr_virtual_pointer_manager_v1\n");
    return 1;
  }
  struct zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  if (wl_display_roundtrip(display) < 0) {
    fprintf(stderr, "wayland_pointer: the compositor refused the virtual pointer\n");
    return 1;
  }
  printf("ready\n");
  fflush(stdout);

  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    char word[32] = "";
    int dx = 0, dy = 0, w = 0, h = 0;
    const char* error = NULL;
    if (sscanf(line, "%31s", word) != 1) continue;
    if (strcmp(word, "move") == 0 && sscanf(line, "%*s %d %d", &dx, &dy) == 2) {
      zwlr_virtual_pointer_v1_motion(pointer, now_ms(), wl_fixed_from_int(dx), wl_fixed_from_int(dy));
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (strcmp(word, "at") == 0 && sscanf(line, "%*s %d %d %d %d", &dx, &dy, &w, &h) == 4 && dx >= 0 &&
               dy >= 0 && w > 0 && h > 0) {
      zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), (uint32_t)dx, (uint32_t)dy, (uint32_t)w,
                                              (uint32_t)h);
      zwlr_virtual_pointer_v1_frame(pointer);
    } else if (strcmp(word, "click") == 0) {
      char name[16] = "";
      int code = sscanf(line, "%*s %15s", name) == 1 ? button_code(name) : -1;
      if (code < 0) {
        error = "click left, right or middle";
      } else {
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), (uint32_t)code, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, now_ms(), (uint32_t)code, WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer);
      }
    } else if (strcmp(word, "wheel") == 0 && sscanf(line, "%*s %d", &dx) == 1 && dx != 0) {
      int steps = dx < 0 ? -dx : dx;
      for (int i = 0; i < steps; ++i) {
        zwlr_virtual_pointer_v1_axis_source(pointer, WL_POINTER_AXIS_SOURCE_WHEEL);
        zwlr_virtual_pointer_v1_axis_discrete(pointer, now_ms(), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                              wl_fixed_from_int(dx < 0 ? -15 : 15), dx < 0 ? -1 : 1);
        zwlr_virtual_pointer_v1_frame(pointer);
      }
    } else {
      error = "unknown command";
    }
    if (!error && wl_display_roundtrip(display) < 0) error = "the connection to the compositor broke";
    if (error) {
      printf("error: %s\n", error);
    } else {
      printf("ok\n");
    }
    fflush(stdout);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
