#include "platform/x11/saver_view.h"

#include "app/main_window.h"
#include "render/renderer.h"
#include "platform/x11/gtk_properties.h"
#include "platform/x11/x11_host.h"

namespace x11 {

SaverView::SaverView(X11Host& host, settings::KeyStore& store) : host_(host), store_(store) {
  X11Host::Events events;
  events.created = [this](app::MainWindow& window) { created(window); };
  events.activate = [this] { window_->FormActivate(); };
  events.click = [this] { window_->GLSceneViewer1Click(); };
  events.characterKey = [this] { window_->characterKey(); };
  events.tick = [this] { window_->takeTimerTick(); };
  events.paint = [this](int width, int height, int dpi) { paint(width, height, dpi); };
  events.propertiesDialog = [this] { RunPropertiesDialog(store_); };
  host.setEvents(std::move(events));
}

// The host's context is still current here: the host outlives the view.
SaverView::~SaverView() {
  if (renderer_) renderer_->release();
}

void SaverView::created(app::MainWindow& window) {
  window_ = &window;
  // Without the GL library the saver paints nothing and goes on.
  if (!gl_.loadSystemLibrary()) return;
  auto renderer = std::make_unique<render::Renderer>(gl_);
  renderer->initContext(host_.colourBits());  // "Need at least OpenGL version 1.1"
  renderer_ = std::move(renderer);
}

void SaverView::paint(int width, int height, int dpi) {
  if (renderer_) renderer_->drawFrame(window_->scene(), width, height, dpi);
}

}  // namespace x11
