#pragma once
// What the operating system gives the saver.  The Win32 and X11 shells each
// implement Host once; the unit tests use a fake that records every call.
//
// Every member is called on the user-interface thread, except postTick(),
// which the timer's worker thread calls.  A member may throw HostError,
// whose message the main window shows through showMessage() as it is; any
// other exception is reported as an internal error.  Either way the main
// window goes on.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/auto_reset_event.h"
#include "app/shell_event.h"

namespace render {
class SceneView;
}

namespace app {

// A failure of the operating system's side, with a message for the user.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A foreign window named on the command line (0 for none): as wide as the
// platform's handles (a pointer-sized HWND; X ids fit in it too).
using WindowHandle = std::uintptr_t;

struct DisplayMode {
  std::uint16_t width = 0;   // pixels
  std::uint16_t height = 0;  // pixels
  std::uint8_t depth = 0;    // bits per pixel
  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// What reading the desktop's "ScreenSaveUsePassword" value found.
struct PasswordFlag {
  enum class Type { Missing, Int32, Other };  // Missing: key or value absent
  Type type = Type::Missing;
  std::int32_t value = 0;  // for Int32
};

// A text value (REG_SZ) read as the flag: a decimal number within 32 bits,
// spaces around it allowed, counts as that number (Windows keeps its own
// desktop values as text); any other text is Other.
PasswordFlag passwordFlagFromText(std::string_view text);

// The worker thread of AsyncTimer hands each tick over through this.
class TickHandOff {
 public:
  virtual ~TickHandOff() = default;
  // Worker thread: make the user-interface thread pick the tick up (the
  // shell's TimerTick event, or AsyncTimer::runPendingTick()) the next time
  // it waits for messages.  Must not block; the timer itself blocks
  // the worker until the tick has run.
  virtual void postTick() = 0;
  // The event the worker waits Interval milliseconds on.  The portable one
  // waits on a condition variable, whose time-outs some hosts round up;
  // a host with a finer timer supplies its own.
  virtual std::unique_ptr<TimerEvent> makeTimerEvent() { return std::make_unique<AutoResetEvent>(); }
};

class Host : public TickHandOff {
 public:
  // --- display modes --------------------------------------------------------
  // The desktop's mode at start (depth = bits per pixel x colour planes).
  virtual DisplayMode desktopMode() = 0;
  // Every mode the host lists, in its own enumeration order, duplicates and all.
  virtual std::vector<DisplayMode> enumerateDisplayModes() = 0;
  // A test switch to full screen that changes nothing; true when possible.
  virtual bool testDisplayMode(const DisplayMode& mode) = 0;
  // A full-screen switch (no refresh rate requested); true when accepted.
  virtual bool switchDisplayMode(const DisplayMode& mode) = 0;
  // Back to the host's stored mode.
  virtual void restoreDisplayMode() = 0;

  // --- pointer --------------------------------------------------------------
  // One step of the host's show count: +1 shows, -1 hides (ShowCursor).
  virtual void cursorStep(int delta) = 0;

  // --- password ---------------------------------------------------------------
  // "ScreenSaveUsePassword" under the user's desktop settings, read without
  // creating the key.
  virtual PasswordFlag screenSaveUsePassword() = 0;
  // The host's password check for the main window: its result, or nullopt
  // when the host has no check ("password.cpl" or its routine missing).
  virtual std::optional<bool> verifyScreenSavePassword() = 0;
  // The host's password change ("PwdChangePasswordA" with "SCRSAVE", parent,
  // 0, 0); does nothing when the host has none.
  virtual void changeScreenSavePassword(WindowHandle parent) = 0;

  // --- user interface ---------------------------------------------------------
  // A modal message box with an OK button.
  virtual void showMessage(const std::string& text) = 0;
  // False where showMessage writes to standard error instead, since nobody
  // could answer a box there (a covered screen, a host's preview): such a
  // message must say what the saver did instead.
  virtual bool messagesAreBoxes() const { return true; }
  // Configure mode: the Properties dialog, shown modally; returns when closed.
  // owner: the window that asked for it (0 for none), disabled meanwhile.
  virtual void showPropertiesDialog(WindowHandle owner) = 0;
  // The current local time in the user's long time format ("21:07:45").
  virtual std::string longTimeText() = 0;
  // The display's horizontal pixels per inch (sets the camera's field of view).
  virtual int pixelsPerInchX() = 0;
  // Ask for one frame; requests merge while one is pending.
  virtual void requestRepaint() = 0;

  // --- main window ----------------------------------------------------------
  // Topmost, maximized and borderless (run mode).
  virtual void makeFullScreenWindow() = 0;
  // From now on every key press that produces a character is reported as
  // ShellEvent CharacterKey, the window seeing keys before its children.
  virtual void hookCharacterKeys() = 0;
  // The window's bounds when it is not maximized.
  virtual void setNormalBounds(int left, int top, int width, int height) = 0;
  // Preview mode: borderless child of the preview window at 0, 0 with that
  // window's size, with no mouse pointer shape.
  virtual void becomePreviewChild(WindowHandle preview) = 0;
  // Send the main window its close message; closing it ends the program.
  virtual void closeMainWindow() = 0;
  // Post the quit request: the message loop ends at its next turn.
  virtual void requestQuit() = 0;

  // --- drawing and diagnostics ----------------------------------------------
  // The view that paints the main window's frames, or nullptr when there is
  // nothing to draw into (no OpenGL library, no window).
  virtual render::SceneView* sceneView() { return nullptr; }
  // Where a diagnostics line goes; standard error unless the host says
  // otherwise.  Only called while diagnostics are switched on.
  virtual void writeDiagnosticsLine(const char* line) {
    std::fputs(line, stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }

  // --- program entry ----------------------------------------------------------
  // The core exists (before the mode is dispatched): from now on the shell
  // reports every window event to it as a ShellEvent, on this thread.
  virtual void connect(EventSink& core) {}
  // Shows the main window (unless the quit request is already posted) and
  // handles messages until the program is asked to end.  Ticks posted by
  // the timer are picked up only here, as ShellEvent TimerTick.
  virtual void runMessageLoop() = 0;
};

}  // namespace app
