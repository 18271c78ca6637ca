#include "platform/linux/message_box.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace linux_shell {

bool gtkAvailable() {
  static const bool available = [] {
    // An X display, or a Wayland one (GTK picks its backend itself).
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x || !*x) && (!wayland || !*wayland)) return false;
    return gtk_init_check(nullptr, nullptr) == TRUE;
  }();
  return available;
}

void showMessageBox(const std::string& text) {
  const char* diagnostics = std::getenv("SAVER_DIAGNOSTICS");
  const bool echo = diagnostics && std::strcmp(diagnostics, "1") == 0;
  if (!gtkAvailable() || echo) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
  if (!gtkAvailable()) return;
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR,
                                          GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(box), g_get_prgname() ? g_get_prgname() : "saver");
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  // Let the server see the box go before the caller goes on.
  while (gtk_events_pending()) gtk_main_iteration();
}

}  // namespace linux_shell
