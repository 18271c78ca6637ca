#pragma once
// X protocol errors as results: the default handler would end the program
// for a foreign window that went away or a mode the server refused.

#include <X11/Xlib.h>

namespace x11 {

// Installs a handler that records errors instead of exiting; call once.
void installErrorHandler();

// Counts the errors raised while it lives; failed() syncs first.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* dpy);
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  bool failed();

 private:
  Display* dpy_;
  unsigned long start_;
};

}  // namespace x11
