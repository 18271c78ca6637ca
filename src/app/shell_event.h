#pragma once
// The one way up: everything a shell reports to the core is a ShellEvent
// handed to the core's EventSink, on the user-interface thread.  Both
// shells and the tests build the same events; the core decides what each
// means in the current mode.

namespace app {

struct ShellEvent {
  enum class Type {
    Activated,     // the main window became the active window
    LeftClick,     // a left click (press and release) on the scene
    CharacterKey,  // a hooked key press that produced a character
    TimerTick,     // the user-interface thread picks up a tick the timer posted
    Resized,       // the viewer's client area is now width x height pixels
    Paint,         // draw one whole frame now (the drawing context is current)
    Closed,        // the main window is gone: closed, or its host window went away
    // Whether anybody can see the frames (app/sight.h); each comes with its
    // way back.  A shell may repeat the current state.
    Hidden,      // the window, or a window it lies in, is unmapped or minimised
    Shown,       // ... and mapped (restored) again
    Covered,     // wholly covered by other windows
    Uncovered,   // some of it shows again
    MonitorOff,  // its monitor is in standby, suspended or off
    MonitorOn,   // ... and on again
    Locked,      // the user's session is locked
    Unlocked,    // ... and unlocked again
  };
  Type type;
  int width = 0;   // Resized
  int height = 0;  // Resized

  static ShellEvent resized(int w, int h) { return {Type::Resized, w, h}; }
};

class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void handleEvent(const ShellEvent& event) = 0;
};

}  // namespace app
