#pragma once
// Connects the X11 host's window events to the portable main window, the
// renderer and the Properties dialog.

#include <memory>

#include "render/gl_api.h"
#include "settings/key_store.h"

namespace app {
class MainWindow;
}

namespace render {
class Renderer;
}

namespace x11 {

class X11Host;

class SaverView {
 public:
  SaverView(X11Host& host, settings::KeyStore& store);
  ~SaverView();
  SaverView(const SaverView&) = delete;
  SaverView& operator=(const SaverView&) = delete;

 private:
  void created(app::MainWindow& window);
  void paint(int width, int height, int dpi);

  X11Host& host_;
  settings::KeyStore& store_;
  app::MainWindow* window_ = nullptr;
  render::GlApi gl_;
  std::unique_ptr<render::Renderer> renderer_;
};

}  // namespace x11
