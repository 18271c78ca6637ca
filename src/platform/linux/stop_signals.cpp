/*
 * Turns a stop signal into a byte in a pipe while a loop listens, and otherwise into the signal's
 * default action. The guards can nest, as each restores the value it found.
 */
#include "platform/linux/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace linux_shell {

namespace {

int stopPipe[2] = {-1, -1};
volatile sig_atomic_t loopListening = 0;

void onStopSignal(int sig) {
  if (!loopListening) {
    // The signal stays blocked during its own handler, so the raised one takes effect on return.
    signal(sig, SIG_DFL);
    raise(sig);
    return;
  }
  // write may change errno under the interrupted code.
  const int saved = errno;
  const char byte = 1;
  (void)!write(stopPipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

void installStopSignals() {
  if (stopPipe[0] < 0 && pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

int stopSignalFd() { return stopPipe[0]; }

LoopListening::LoopListening() : saved_(loopListening) { loopListening = 1; }
LoopListening::~LoopListening() { loopListening = saved_; }

NotListening::NotListening() : saved_(loopListening) { loopListening = 0; }
NotListening::~NotListening() { loopListening = saved_; }

}  // namespace linux_shell
