#pragma once
// The main window TForm1 as a portable object: it owns the scene, the saver's
// settings copy, the motion and the timer, and runs every handler over Host.
// The shells give it a window and report the window's events through
// handleEvent (the one way up); it paints through the host's SceneView.
//
// General error handling: an error raised inside a handler skips the rest of
// that handler and is shown through Host::showMessage; the program goes on.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/async_timer.h"
#include "app/command_line.h"
#include "app/diagnostics.h"
#include "app/host.h"
#include "app/shell_event.h"
#include "app/sight.h"
#include "motion/motion.h"
#include "scene/scene.h"
#include "settings/key_store.h"
#include "settings/settings.h"

namespace app {

class MainWindow final : public EventSink {
 public:
  // Loads the built-in scene (throws scene::SceneError when it cannot) and
  // creates the timer, not enabled.  store is read by FormCreate.
  MainWindow(Host& host, settings::KeyStore& store);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // --- program entry, in this order (see runProgram) -----------------------
  // Loading is complete: choose the mode and do that mode's work.
  void loaded(const CommandLine& cmd);
  void FormCreate();
  // After the message loop: stops the timer's thread, then puts the display
  // back if a mode was switched.  Safe to call twice.
  void shutdown();

  // --- the shell's events ----------------------------------------------------
  // Each event to its handler: Activated -> FormActivate, LeftClick ->
  // GLSceneViewer1Click, CharacterKey -> the close request (run mode),
  // TimerTick -> AsyncTimer1Timer through the timer, Resized -> the
  // viewport, Paint -> one frame, Closed -> the quit request; the sight
  // events (Hidden ... Unlocked) decide whether frames are drawn at all.
  void handleEvent(const ShellEvent& event) override;

  // --- handlers -----------------------------------------------------------------
  void FormActivate();
  void AsyncTimer1Timer();
  void GLSceneViewer1Click();
  // A hooked key press that produced a character (run mode).
  void characterKey();

  // --- handlers the mode dispatch calls ---------------------------------------
  void ScreenSaver1Execute();
  void ScreenSaver1PropertiesRequested(WindowHandle owner);
  // Whether the saver closes; on yes the pointer is shown and the window
  // closed.  A password flag of the wrong type is reported (once per run)
  // and counts as no password.
  bool closeRequest();
  void changePassword(WindowHandle parent);

  // --- read access ----------------------------------------------------------
  const scene::Scene& scene() const { return *scene_; }
  scene::Scene& sceneForTesting() { return *scene_; }
  const settings::Settings& settingsCopy() const { return settings_; }
  const motion::Motion& motion() const { return motion_; }
  motion::Motion& motionForTesting() { return motion_; }
  Mode mode() const { return mode_; }
  AsyncTimer& timer() { return timer_; }
  const std::vector<DisplayMode>& displayModes() const { return modes_; }
  std::size_t switchedModeIndex() const { return switchedIndex_; }
  int starCount() const { return starCount_; }
  int viewportWidth() const { return viewportWidth_; }
  int viewportHeight() const { return viewportHeight_; }
  // Whether anybody can see the frames; while not, none is asked for or drawn.
  bool worthDrawing() const { return sight_.worthDrawing(); }

 private:
  // Runs f; a failure is shown in a message box and the program goes on.
  template <class F>
  void handled(std::string_view during, F&& f);
  bool decideClose();
  void dispatch(const CommandLine& cmd);
  void paint();
  // A frame is wanted: asked of the host now, or once it can be seen again.
  void repaint();
  void sightEvent(ShellEvent::Type type);

  Host& host_;
  settings::KeyStore& store_;
  std::unique_ptr<scene::Scene> scene_;
  settings::Settings settings_;
  motion::Motion motion_;
  scene::Node* hud_;
  scene::Node* sphere20_;
  Mode mode_ = Mode::Configure;
  std::vector<DisplayMode> modes_;
  std::size_t switchedIndex_ = 0;
  int starCount_ = 0;
  bool shutDown_ = false;
  bool passwordFlagReported_ = false;
  int viewportWidth_ = 800, viewportHeight_ = 600;  // the form's client area
  Sight sight_;
  Diagnostics diagnostics_;
  AsyncTimer timer_;  // last: its thread stops before the rest goes
};

// The program entry after the application object: creates the main window,
// dispatches the mode while loading completes, runs FormCreate, the message
// loop, then stops the timer and restores the display if it was switched.
// Returns the exit status.
int runProgram(Host& host, settings::KeyStore& store, const CommandLine& cmd);
// The same from the arguments (the program name excluded); 2, with nothing
// started, for a usage error.
int runProgram(Host& host, settings::KeyStore& store, const std::vector<std::string>& args);

}  // namespace app
