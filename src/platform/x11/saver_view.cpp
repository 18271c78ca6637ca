#include "platform/x11/saver_view.h"

#include <GL/gl.h>

#include "app/main_window.h"
#include "platform/x11/gtk_properties.h"
#include "platform/x11/x11_host.h"

namespace x11 {

SaverView::SaverView(X11Host& host, settings::KeyStore& store) : store_(store) {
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

SaverView::~SaverView() = default;

void SaverView::created(app::MainWindow& window) { window_ = &window; }

void SaverView::paint(int width, int height, int dpi) {
  glViewport(0, 0, width, height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace x11
