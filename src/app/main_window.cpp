#include "app/main_window.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "app/display_modes.h"
#include "app/failure_text.h"
#include "motion/star_field.h"
#include "render/scene_view.h"
#include "scene/loader.h"

namespace app {

namespace {

constexpr int kWantedWidth = 800, kWantedHeight = 600, kWantedDepth = 16;

std::unique_ptr<scene::Scene> loadScene() { return scene::loadBuiltInScene(); }

}  // namespace

MainWindow::MainWindow(Host& host, settings::KeyStore& store)
    : host_(host),
      store_(store),
      scene_(loadScene()),
      motion_(*scene_),
      hud_(&scene_->at("HUDText1")),
      sphere20_(&scene_->at("Sphere20")),
      diagnostics_(Diagnostics::fromEnvironment([&host](const char* line) {
        // A measuring run that alternates how frames are drawn says which
        // way this second's were.
        render::SceneView* view = host.sceneView();
        const char* frames = view ? view->endDiagnosticsWindow() : nullptr;
        host.writeDiagnosticsLine(frames ? (std::string(line) + " " + frames).c_str() : line);
      }, [&host](const char* line) { host.writeDiagnosticsLine(line); })),
      timer_(host) {
  timer_.setOnTimer([this] { AsyncTimer1Timer(); });
}

MainWindow::~MainWindow() { timer_.stop(); }

template <class F>
void MainWindow::handled(std::string_view during, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    host_.showMessage(failureMessage(e, during));
  } catch (...) {
    host_.showMessage(unknownFailureMessage(during));
  }
}

void MainWindow::loaded(const CommandLine& cmd) {
  mode_ = cmd.mode;
  handled("starting", [&] { dispatch(cmd); });
}

void MainWindow::dispatch(const CommandLine& cmd) {
  switch (cmd.mode) {
    case Mode::Configure:
      ScreenSaver1PropertiesRequested(cmd.handle);
      host_.requestQuit();
      break;
    case Mode::ChangePassword:
      changePassword(cmd.handle);
      host_.requestQuit();
      break;
    case Mode::Preview:
      host_.becomePreviewChild(cmd.handle);
      break;
    case Mode::Run:
      host_.makeFullScreenWindow();
      host_.hookCharacterKeys();
      ScreenSaver1Execute();
      host_.cursorStep(-1);
      break;
  }
}

void MainWindow::ScreenSaver1Execute() {
  try {
    host_.setNormalBounds(0, 0, kWantedWidth, kWantedHeight);
    if (modes_.empty()) modes_ = buildDisplayModeList(host_);
    const std::size_t best = bestDisplayMode(modes_, kWantedWidth, kWantedHeight, kWantedDepth);
    // Whether the switch worked does not matter: the window covers the
    // screen at whatever mode the display is in.
    if (host_.switchDisplayMode(modes_[best])) switchedIndex_ = best;
    // Entry 0 is the desktop's mode: switching to it, or to an entry equal
    // to it, changes nothing on the screen.
    if (best == 0 || modes_[best] == modes_[0])
      diagnostics_.keptDesktopMode(modes_[0], {kWantedWidth, kWantedHeight, kWantedDepth}, best == 0);
    host_.setNormalBounds(0, 0, kWantedWidth, kWantedHeight);
  } catch (...) {
    timer_.setEnabled(true);
    throw;
  }
  timer_.setEnabled(true);
}

void MainWindow::ScreenSaver1PropertiesRequested(WindowHandle owner) { host_.showPropertiesDialog(owner); }

void MainWindow::changePassword(WindowHandle parent) { host_.changeScreenSavePassword(parent); }

void MainWindow::FormCreate() {
  // A settings problem is reported and costs nothing else: the load leaves
  // every field set, so the scene is built whole.
  handled("loading the settings", [&] {
    try {
      settings::LoadSettings(store_, settings_);
    } catch (const settings::SettingsError& e) {
      if (host_.messagesAreBoxes()) throw;
      throw settings::SettingsError(settings::describeFallback(e, store_));
    }
  });
  handled("building the scene", [&] {
    motion_.setSpeed(settings_.speed);
    hud_->setVisible(settings_.clock == 1);
    sphere20_->setVisible(settings_.star == 1);
    starCount_ = motion::buildStarField(*scene_, motion_.random());
    repaint();
  });
}

void MainWindow::FormActivate() {
  handled("starting the motion", [&] {
    motion_.activate();
    repaint();
  });
}

void MainWindow::AsyncTimer1Timer() {
  handled("moving the scene", [&] {
    const std::string now = host_.longTimeText();
    std::string& text = hud_->as<scene::THUDText>().Text;
    // Set only on a change, so the text node changes once a second.
    if (now != text) text = now;
    motion_.tick(settings_.rot != 0);
    repaint();
  });
}

bool MainWindow::decideClose() {
  const PasswordFlag flag = host_.screenSaveUsePassword();
  // A flag that cannot be read is told once and counts as no password: a
  // saver that no key or click can end would trap the user.
  if (flag.type == PasswordFlag::Type::Other && !passwordFlagReported_) {
    passwordFlagReported_ = true;
    host_.showMessage("Invalid data type for 'ScreenSaveUsePassword'");
  }
  bool mayClose = true;
  if (flag.type == PasswordFlag::Type::Int32 && flag.value != 0) {
    if (const std::optional<bool> accepted = host_.verifyScreenSavePassword()) mayClose = *accepted;
  }
  if (mayClose) {
    host_.cursorStep(+1);
    host_.closeMainWindow();
  }
  return mayClose;
}

bool MainWindow::closeRequest() {
  bool closes = false;
  handled("deciding whether the saver may close", [&] { closes = decideClose(); });
  return closes;
}

void MainWindow::GLSceneViewer1Click() {
  if (mode_ == Mode::Run)
    closeRequest();
  else if (mode_ == Mode::Preview)
    host_.requestQuit();
}

void MainWindow::characterKey() {
  if (mode_ == Mode::Run) closeRequest();
}

void MainWindow::handleEvent(const ShellEvent& event) {
  switch (event.type) {
    case ShellEvent::Type::Activated:
      FormActivate();
      break;
    case ShellEvent::Type::LeftClick:
      GLSceneViewer1Click();
      break;
    case ShellEvent::Type::CharacterKey:
      characterKey();
      break;
    case ShellEvent::Type::TimerTick:
      diagnostics_.countTick();
      timer_.runPendingTick();
      break;
    case ShellEvent::Type::Resized:
      viewportWidth_ = event.width > 0 ? event.width : 1;
      viewportHeight_ = event.height > 0 ? event.height : 1;
      break;
    case ShellEvent::Type::Paint:
      paint();
      break;
    case ShellEvent::Type::Closed:
      host_.requestQuit();
      break;
    case ShellEvent::Type::Hidden:
    case ShellEvent::Type::Shown:
    case ShellEvent::Type::Covered:
    case ShellEvent::Type::Uncovered:
    case ShellEvent::Type::MonitorOff:
    case ShellEvent::Type::MonitorOn:
    case ShellEvent::Type::Locked:
    case ShellEvent::Type::Unlocked:
      sightEvent(event.type);
      break;
  }
}

void MainWindow::sightEvent(ShellEvent::Type type) {
  switch (sight_.apply(type)) {
    case Sight::Change::Same:
      break;
    case Sight::Change::Lost:
      diagnostics_.stoppedDrawing(sight_.reason());
      break;
    case Sight::Change::Regained: {
      using T = ShellEvent::Type;
      diagnostics_.mayDrawAgain(type == T::Shown       ? "shown"
                                : type == T::Uncovered ? "uncovered"
                                : type == T::MonitorOn ? "monitor on"
                                                       : "unlocked");
      // What shows now is stale or nothing (an unmapped window keeps no
      // pixels): the current pose at once, not at the next tick.
      host_.requestRepaint();
      break;
    }
  }
}

void MainWindow::repaint() {
  if (sight_.worthDrawing()) host_.requestRepaint();
}

void MainWindow::paint() {
  // A frame the shell asks for on its own (a size change while hidden)
  // is not drawn either.
  if (!sight_.worthDrawing()) return;
  render::SceneView* view = host_.sceneView();
  if (!view || !view->isOpen()) return;
  view->paint(*scene_, viewportWidth_, viewportHeight_, host_.pixelsPerInchX());
  diagnostics_.countFrame();
}

void MainWindow::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  timer_.stop();
  if (switchedIndex_ != 0) {
    switchedIndex_ = 0;
    host_.restoreDisplayMode();
  }
}

int runProgram(Host& host, settings::KeyStore& store, const CommandLine& cmd) {
  std::unique_ptr<MainWindow> window;
  try {
    window = std::make_unique<MainWindow>(host, store);
  } catch (const std::exception& e) {
    host.showMessage(failureMessage(e, "starting"));
    return 1;
  }
  host.connect(*window);
  window->loaded(cmd);
  window->FormCreate();
  host.runMessageLoop();
  window->shutdown();
  return 0;
}

int runProgram(Host& host, settings::KeyStore& store, const std::vector<std::string>& args) {
  std::string usageError;
  const CommandLine cmd = parseCommandLine(args, &usageError);
  return usageError.empty() ? runProgram(host, store, cmd) : 2;
}

}  // namespace app
