/*
 * One process-wide counter serves every trap: each compares it with its own starting value, so
 * nested traps both see an inner error.
 */
#include "platform/x11/x_errors.h"

namespace x11 {
namespace {

unsigned long errorCount = 0;

int recordError(Display*, XErrorEvent*) {
  ++errorCount;
  return 0;
}

}  // namespace

void installErrorHandler() { XSetErrorHandler(recordError); }

ErrorTrap::ErrorTrap(Display* dpy) : dpy_(dpy) {
  // Errors of earlier requests arrive before the count is taken.
  XSync(dpy_, False);
  start_ = errorCount;
}

bool ErrorTrap::failed() {
  XSync(dpy_, False);
  return errorCount != start_;
}

}  // namespace x11
