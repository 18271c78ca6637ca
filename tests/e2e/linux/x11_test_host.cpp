// A small X client for the end-to-end tests: makes the (black) windows that play
// the preview host or XScreenSaver, closes windows the way a window
// manager does, reads the screen size and samples a window's pixels.
//
//   x11_test_host window W H     map a W x H window, print its id; then
//                                "destroy" on stdin destroys it, end of
//                                input ends the program
//   x11_test_host cover X Y W H  map a black override-redirect W x H window at
//                                X, Y above the rest, print its id; then as
//                                "window" does
//   x11_test_host close ID       ask window ID to close (WM_DELETE_WINDOW)
//   x11_test_host size           print the screen size as WxH
//   x11_test_host stats ID       print "lit=<fraction> hash=<hex>" of the
//                                window's pixels
//   x11_test_host shot ID FILE   write the window's pixels as a PPM image
//   x11_test_host cursor         print "hidden" when the pointer shows no
//                                pixel, else "visible"; then its name
//   x11_test_host grab           print "taken" when another client holds the
//                                keyboard or the pointer, else "free"
//   x11_test_host focus          print the id of the window with the
//                                keyboard focus
//   x11_test_host hold WHAT      grab WHAT (keyboard, pointer or both) on the
//                                root window, as a viewer or a game does, and
//                                print "held"; then per line on stdin:
//                                "seen" prints "maps=<n> screen-changes=<n>",
//                                the top-level windows mapped and the RandR
//                                screen changes since; "release" lets the
//                                grabs go and prints "released"; end of input
//                                ends the program
//   x11_test_host watch          watch the root window's children and print
//                                "watching"; then "seen" on stdin prints
//                                "creates=<n> maps=<n>", the top-level
//                                windows made and mapped since; end of input
//                                ends the program
#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int failures = 0;
int countError(Display*, XErrorEvent*) {
  ++failures;
  return 0;
}

Window parseId(const char* text) { return Window(std::strtoull(text, nullptr, 0)); }

int makeWindow(Display* dpy, int x, int y, unsigned width, unsigned height, bool overrideRedirect = false) {
  const int screen = DefaultScreen(dpy);
  Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), x, y, width, height, 0,
                                 BlackPixel(dpy, screen), BlackPixel(dpy, screen));
  XStoreName(dpy, w, "x11_test_host");
  if (overrideRedirect) {
    XSetWindowAttributes wa{};
    wa.override_redirect = True;
    XChangeWindowAttributes(dpy, w, CWOverrideRedirect, &wa);
  }
  XSelectInput(dpy, w, StructureNotifyMask);
  XMapRaised(dpy, w);
  for (;;) {  // the id is printed once the window is there
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == MapNotify) break;
  }
  std::printf("%lu\n", w);
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line == "destroy") {
      XDestroyWindow(dpy, w);
      XSync(dpy, False);
      std::printf("destroyed\n");
      std::fflush(stdout);
    }
  }
  return 0;
}

int closeWindow(Display* dpy, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, w, False, NoEventMask, &e);
  XSync(dpy, False);
  return failures ? 1 : 0;
}

XImage* grab(Display* dpy, Window w) {
  XWindowAttributes wa{};
  if (!XGetWindowAttributes(dpy, w, &wa) || failures) return nullptr;
  // Read through the root window, so children drawn into w are included.
  Window child = 0;
  int x = 0, y = 0;
  XTranslateCoordinates(dpy, w, wa.root, 0, 0, &x, &y, &child);
  XImage* image = XGetImage(dpy, wa.root, x, y, unsigned(wa.width), unsigned(wa.height),
                            AllPlanes, ZPixmap);
  XSync(dpy, False);
  return failures ? nullptr : image;
}

void rgb(XImage* image, int x, int y, unsigned char out[3]) {
  const unsigned long p = XGetPixel(image, x, y);
  auto channel = [&](unsigned long mask) {
    if (!mask) return 0u;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    const unsigned long max = mask >> shift;
    return unsigned(((p & mask) >> shift) * 255 / max);
  };
  out[0] = (unsigned char)channel(image->red_mask);
  out[1] = (unsigned char)channel(image->green_mask);
  out[2] = (unsigned char)channel(image->blue_mask);
}

int stats(Display* dpy, Window w) {
  XImage* image = grab(dpy, w);
  if (!image) return 1;
  std::uint64_t lit = 0, hash = 1469598103934665603ull;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      unsigned char c[3];
      rgb(image, x, y, c);
      if (c[0] > 16 || c[1] > 16 || c[2] > 16) ++lit;
      for (unsigned char v : c) hash = (hash ^ v) * 1099511628211ull;
    }
  }
  const double total = double(image->width) * image->height;
  std::printf("lit=%.4f hash=%016llx size=%dx%d\n", total > 0 ? lit / total : 0.0,
              (unsigned long long)hash, image->width, image->height);
  XDestroyImage(image);
  return 0;
}

int shot(Display* dpy, Window w, const char* file) {
  XImage* image = grab(dpy, w);
  if (!image) return 1;
  FILE* out = std::fopen(file, "wb");
  if (!out) return 1;
  std::fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      unsigned char c[3];
      rgb(image, x, y, c);
      std::fwrite(c, 1, 3, out);
    }
  }
  std::fclose(out);
  XDestroyImage(image);
  return 0;
}

int cursor(Display* dpy) {
  int event = 0, error = 0;
  if (!XFixesQueryExtension(dpy, &event, &error)) return 1;
  XFixesCursorImage* image = XFixesGetCursorImage(dpy);
  if (!image) return 1;
  bool drawn = false;
  for (int i = 0; i < int(image->width) * int(image->height); ++i)
    drawn = drawn || (image->pixels[i] >> 24) != 0;
  std::printf("%s name=%s\n", drawn ? "visible" : "hidden", image->name ? image->name : "");
  XFree(image);
  return 0;
}

// Reads the events that arrived so far, counting what "seen" reports.
void countEvents(Display* dpy, int randrEvent, int& maps, int& screenChanges) {
  while (XPending(dpy)) {
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == MapNotify) ++maps;
    if (e.type == randrEvent + RRScreenChangeNotify) ++screenChanges;
  }
}

int hold(Display* dpy, const std::string& what) {
  const bool keyboard = what == "keyboard" || what == "both";
  const bool pointer = what == "pointer" || what == "both";
  if (!keyboard && !pointer) return 2;
  const Window root = DefaultRootWindow(dpy);
  int randrEvent = 0, randrError = 0;
  if (!XRRQueryExtension(dpy, &randrEvent, &randrError)) return 1;
  // Watched before the grabs are announced, so nothing done after is missed.
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XRRSelectInput(dpy, root, RRScreenChangeNotifyMask);
  if (keyboard && XGrabKeyboard(dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess)
    return 1;
  if (pointer && XGrabPointer(dpy, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                              CurrentTime) != GrabSuccess)
    return 1;
  XSync(dpy, False);
  std::printf("held\n");
  std::fflush(stdout);
  int maps = 0, screenChanges = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    XSync(dpy, False);
    countEvents(dpy, randrEvent, maps, screenChanges);
    if (line == "seen") {
      std::printf("maps=%d screen-changes=%d\n", maps, screenChanges);
    } else if (line == "release") {
      XUngrabKeyboard(dpy, CurrentTime);
      XUngrabPointer(dpy, CurrentTime);
      XSync(dpy, False);
      std::printf("released\n");
    }
    std::fflush(stdout);
  }
  return 0;
}

int watch(Display* dpy) {
  XSelectInput(dpy, DefaultRootWindow(dpy), SubstructureNotifyMask);
  XSync(dpy, False);
  std::printf("watching\n");
  std::fflush(stdout);
  int creates = 0, maps = 0;
  std::string line;
  while (std::getline(std::cin, line)) {
    XSync(dpy, False);
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == CreateNotify) ++creates;
      if (e.type == MapNotify) ++maps;
    }
    if (line == "seen") std::printf("creates=%d maps=%d\n", creates, maps);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s window W H | cover X Y W H | close ID | size | stats ID | shot ID FILE | cursor | grab | focus | "
                 "hold WHAT | watch\n",
                 argv[0]);
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  XSetErrorHandler(countError);
  const std::string command = argv[1];
  int status = 2;
  if (command == "window" && argc == 4) {
    status = makeWindow(dpy, 10, 10, unsigned(std::atoi(argv[2])), unsigned(std::atoi(argv[3])));
  } else if (command == "cover" && argc == 6) {
    status = makeWindow(dpy, std::atoi(argv[2]), std::atoi(argv[3]), unsigned(std::atoi(argv[4])),
                        unsigned(std::atoi(argv[5])), true);
  } else if (command == "close" && argc == 3) {
    status = closeWindow(dpy, parseId(argv[2]));
  } else if (command == "size" && argc == 2) {
    XWindowAttributes wa{};
    XGetWindowAttributes(dpy, DefaultRootWindow(dpy), &wa);
    std::printf("%dx%d\n", wa.width, wa.height);
    status = 0;
  } else if (command == "stats" && argc == 3) {
    status = stats(dpy, parseId(argv[2]));
  } else if (command == "cursor" && argc == 2) {
    status = cursor(dpy);
  } else if (command == "grab" && argc == 2) {
    const Window root = DefaultRootWindow(dpy);
    const int keyboard = XGrabKeyboard(dpy, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    const int pointer = XGrabPointer(dpy, root, False, ButtonPressMask, GrabModeAsync,
                                     GrabModeAsync, None, None, CurrentTime);
    if (keyboard == GrabSuccess) XUngrabKeyboard(dpy, CurrentTime);
    if (pointer == GrabSuccess) XUngrabPointer(dpy, CurrentTime);
    std::printf("%s\n", keyboard == AlreadyGrabbed && pointer == AlreadyGrabbed ? "taken" : "free");
    status = 0;
  } else if (command == "focus" && argc == 2) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    std::printf("%lu\n", focus);
    status = 0;
  } else if (command == "hold" && argc == 3) {
    status = hold(dpy, argv[2]);
  } else if (command == "watch" && argc == 2) {
    status = watch(dpy);
  } else if (command == "shot" && argc == 4) {
    status = shot(dpy, parseId(argv[2]), argv[3]);
  }
  XCloseDisplay(dpy);
  return status;
}
