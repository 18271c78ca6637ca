#pragma once
// SIGTERM, SIGINT and SIGHUP end either Linux shell's loop the ordinary
// way (the display mode put back, the surfaces destroyed): the handler
// writes to a pipe that the loop polls.  Outside the loop (the dialog, a
// message box) a stop signal ends the process as it normally would.

namespace linux_shell {

// Installs the handlers once (the pipe is made on the first call).
void installStopSignals();
// The pipe's end to poll for reading; -1 when it could not be made.
int stopSignalFd();

// While one lives, a stop signal reaches the loop through the pipe.
class LoopListening {
 public:
  LoopListening();
  ~LoopListening();
  LoopListening(const LoopListening&) = delete;
  LoopListening& operator=(const LoopListening&) = delete;

 private:
  int saved_;
};

// While one lives (a modal GTK loop runs in the loop's place), a stop
// signal ends the process.
class NotListening {
 public:
  NotListening();
  ~NotListening();
  NotListening(const NotListening&) = delete;
  NotListening& operator=(const NotListening&) = delete;

 private:
  int saved_;
};

}  // namespace linux_shell
