// Plays a desktop's settings daemon for the end-to-end tests: owns the
// screen's _XSETTINGS_S0 selection and keeps the settings on its window's
// _XSETTINGS_SETTINGS property, as GNOME's, MATE's or Xfce's daemon does.
//
//   xsettings_owner NAME=INT ...   integer settings, e.g. Xft/DPI=196608
//   xsettings_owner --raw HEX      the property's bytes as given (hex), for
//                                  a malformed one
//
// Prints "owner <window id>" once the property is set and the selection
// taken; end of input gives the selection up and ends the program.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// Integer settings in the little-endian layout.
std::vector<std::uint8_t> encode(int argc, char** argv) {
  std::vector<std::uint8_t> out = {0, 0, 0, 0};  // LSBFirst, three unused bytes
  put32(out, 1);                                  // serial
  put32(out, std::uint32_t(argc));
  for (int i = 0; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "xsettings_owner: %s is not NAME=INT\n", argv[i]);
      std::exit(2);
    }
    const std::string name = arg.substr(0, eq);
    out.push_back(0);  // integer
    out.push_back(0);
    out.push_back(std::uint8_t(name.size()));
    out.push_back(std::uint8_t(name.size() >> 8));
    out.insert(out.end(), name.begin(), name.end());
    while (out.size() % 4) out.push_back(0);
    put32(out, 0);  // last change serial
    put32(out, std::uint32_t(std::strtol(arg.c_str() + eq + 1, nullptr, 0)));
  }
  return out;
}

std::vector<std::uint8_t> fromHex(const char* hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
    const char pair[3] = {hex[i], hex[i + 1], 0};
    out.push_back(std::uint8_t(std::strtoul(pair, nullptr, 16)));
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "xsettings_owner: no display\n");
    return 1;
  }
  const std::vector<std::uint8_t> blob =
      argc == 3 && std::strcmp(argv[1], "--raw") == 0 ? fromHex(argv[2]) : encode(argc - 1, argv + 1);

  const int screen = DefaultScreen(dpy);
  const Window root = RootWindow(dpy, screen);
  const Window w = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom settings = XInternAtom(dpy, "_XSETTINGS_SETTINGS", False);
  const std::string selectionName = "_XSETTINGS_S" + std::to_string(screen);
  const Atom selection = XInternAtom(dpy, selectionName.c_str(), False);
  XChangeProperty(dpy, w, settings, settings, 8, PropModeReplace, blob.data(), int(blob.size()));
  XSetSelectionOwner(dpy, selection, w, CurrentTime);
  if (XGetSelectionOwner(dpy, selection) != w) {
    std::fprintf(stderr, "xsettings_owner: %s is taken\n", selectionName.c_str());
    return 1;
  }
  // Clients that watch for a settings manager learn of this one.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = root;
  e.xclient.message_type = XInternAtom(dpy, "MANAGER", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = long(selection);
  e.xclient.data.l[2] = long(w);
  XSendEvent(dpy, root, False, StructureNotifyMask, &e);
  XSync(dpy, False);
  std::printf("owner %lu\n", w);
  std::fflush(stdout);

  std::string line;
  while (std::getline(std::cin, line)) {
  }
  XDestroyWindow(dpy, w);
  XCloseDisplay(dpy);
  return 0;
}
