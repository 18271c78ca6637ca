#include "platform/x11/mode_guardian.h"

#include <fcntl.h>
#include <sys/wait.h>

#include <cerrno>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/x11/display_modes.h"
#include "platform/x11/x_errors.h"

namespace x11 {
namespace {

constexpr char kReady = 'r';
constexpr char kReleased = 'd';
constexpr char kSwitching = 's';  // then the mode's number in decimal and '\n'

Display* openDisplay(const std::string& name) {
  return XOpenDisplay(name.empty() ? nullptr : name.c_str());
}

[[noreturn]] void guard(const std::string& displayName, int fromSaver, int toSaver) {
  // The terminal's signals reach the whole process group; the guardian
  // must live on until the saver is gone.
  signal(SIGINT, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  // Whoever reads the saver's output must see it end with the saver.
  const int devNull = open("/dev/null", O_RDWR);
  if (devNull >= 0) {
    dup2(devNull, 0);
    dup2(devNull, 1);
    dup2(devNull, 2);
    if (devNull > 2) close(devNull);
  }
  installErrorHandler();

  ScreenLayout layout;
  if (Display* dpy = openDisplay(displayName)) {
    layout = RandrScreen(dpy).current();
    XCloseDisplay(dpy);
  }
  const char ready = kReady;
  (void)!write(toSaver, &ready, 1);
  close(toSaver);

  // What the saver says: the mode it is about to switch the main CRTC to,
  // then, once it has put that back itself, that it has.
  RRMode switchedTo = 0;
  RRMode number = 0;
  bool inNumber = false;
  bool released = false;
  char buffer[64];
  for (;;) {
    const ssize_t n = read(fromSaver, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // end of file: the saver is gone
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (inNumber && c >= '0' && c <= '9') {
        number = number * 10 + RRMode(c - '0');
      } else if (inNumber && c == '\n') {
        switchedTo = number;
        inNumber = false;
      } else if (c == kSwitching) {
        number = 0;
        inNumber = true;
      } else if (c == kReleased) {
        released = true;
      }
    }
  }
  // Only the saver's own switch is taken back: a monitor someone turned on
  // or off meanwhile stays as they left it.
  if (!released && switchedTo && layout.valid) {
    if (Display* dpy = openDisplay(displayName)) {
      RandrScreen(dpy).undo(layout, switchedTo);
      XCloseDisplay(dpy);
    }
  }
  _exit(0);
}

}  // namespace

bool ModeGuardian::start(const std::string& displayName) {
  int toGuardian[2], fromGuardian[2];
  if (pipe2(toGuardian, O_CLOEXEC) != 0) return false;
  if (pipe2(fromGuardian, O_CLOEXEC) != 0) {
    close(toGuardian[0]);
    close(toGuardian[1]);
    return false;
  }
  const pid_t pid = fork();
  if (pid < 0) {
    for (int fd : {toGuardian[0], toGuardian[1], fromGuardian[0], fromGuardian[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    close(toGuardian[1]);
    close(fromGuardian[0]);
    // A guardian of its own, not a child the saver must wait for.
    if (fork() != 0) _exit(0);
    setsid();
    guard(displayName, toGuardian[0], fromGuardian[1]);
  }
  close(toGuardian[0]);
  close(fromGuardian[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Wait until the guardian has noted the layout, so no switch comes first.
  pollfd pfd{fromGuardian[0], POLLIN, 0};
  char ready = 0;
  const bool ok = poll(&pfd, 1, 5000) == 1 && read(fromGuardian[0], &ready, 1) == 1 &&
                  ready == kReady;
  close(fromGuardian[0]);
  if (!ok) {
    close(toGuardian[1]);
    return false;
  }
  pipe_ = toGuardian[1];
  return true;
}

void ModeGuardian::switching(unsigned long mode) {
  if (pipe_ < 0) return;
  const std::string message = kSwitching + std::to_string(mode) + '\n';
  (void)!write(pipe_, message.data(), message.size());
}

void ModeGuardian::release() {
  if (pipe_ < 0) return;
  const char released = kReleased;
  (void)!write(pipe_, &released, 1);
  close(pipe_);
  pipe_ = -1;
}

ModeGuardian::~ModeGuardian() {
  if (pipe_ >= 0) close(pipe_);
}

}  // namespace x11
