#include "platform/x11/display_modes.h"

#include <algorithm>
#include <memory>

#include "platform/x11/x_errors.h"

namespace x11 {
namespace {

struct ResourcesDeleter {
  void operator()(XRRScreenResources* r) const { XRRFreeScreenResources(r); }
};
struct OutputDeleter {
  void operator()(XRROutputInfo* o) const { XRRFreeOutputInfo(o); }
};
struct CrtcDeleter {
  void operator()(XRRCrtcInfo* c) const { XRRFreeCrtcInfo(c); }
};
using Resources = std::unique_ptr<XRRScreenResources, ResourcesDeleter>;
using OutputInfo = std::unique_ptr<XRROutputInfo, OutputDeleter>;
using CrtcInfo = std::unique_ptr<XRRCrtcInfo, CrtcDeleter>;

bool hasRandr12(Display* dpy) {
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(dpy, &event, &error)) return false;
  if (!XRRQueryVersion(dpy, &major, &minor)) return false;
  return major > 1 || (major == 1 && minor >= 2);
}

const XRRModeInfo* modeInfo(const XRRScreenResources* res, RRMode id) {
  for (int i = 0; i < res->nmode; ++i)
    if (res->modes[i].id == id) return &res->modes[i];
  return nullptr;
}

// The output property by which XWayland marks outputs whose mode changes it
// only emulates; 0 or absent elsewhere.
bool hasEmulatedModes(Display* dpy, RROutput output) {
  const Atom name = XInternAtom(dpy, "RANDR Emulation", True);
  if (name == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ErrorTrap trap(dpy);
  const int status = XRRGetOutputProperty(dpy, output, name, 0, 1, False, False, AnyPropertyType, &type,
                                          &format, &count, &after, &data);
  bool on = false;
  if (status == Success && !trap.failed() && data && count == 1) {
    if (format == 32) on = *reinterpret_cast<long*>(data) != 0;
    if (format == 8) on = *data != 0;
  }
  if (data) XFree(data);
  return on;
}

}  // namespace

void RandrScreen::screenSize(int& width, int& height, int& mmWidth, int& mmHeight) const {
  Window rootReturn = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  XGetGeometry(dpy_, root_, &rootReturn, &x, &y, &w, &h, &border, &depth);
  width = int(w);
  height = int(h);
  mmWidth = DisplayWidthMM(dpy_, DefaultScreen(dpy_));
  mmHeight = DisplayHeightMM(dpy_, DefaultScreen(dpy_));
  if (XRRScreenConfiguration* config = XRRGetScreenInfo(dpy_, root_)) {
    int count = 0;
    Rotation rotation = 0;
    const XRRScreenSize* sizes = XRRConfigSizes(config, &count);
    const SizeID index = XRRConfigCurrentConfiguration(config, &rotation);
    if (sizes && index < count && sizes[index].width == width && sizes[index].height == height) {
      mmWidth = sizes[index].mwidth;
      mmHeight = sizes[index].mheight;
    }
    XRRFreeScreenConfigInfo(config);
  }
}

RandrScreen::RandrScreen(Display* dpy) : dpy_(dpy), root_(DefaultRootWindow(dpy)) {
  if (!hasRandr12(dpy_)) return;
  XRRGetScreenSizeRange(dpy_, root_, &minW_, &minH_, &maxW_, &maxH_);
  Resources res(XRRGetScreenResourcesCurrent(dpy_, root_));
  if (!res) return;
  // The primary output when it is lit, otherwise the first lit one.
  RROutput chosen = 0;
  RRCrtc crtc = 0;
  const RROutput primary = XRRGetOutputPrimary(dpy_, root_);
  for (int pass = 0; pass < 2 && !chosen; ++pass) {
    for (int i = 0; i < res->noutput && !chosen; ++i) {
      if (pass == 0 && res->outputs[i] != primary) continue;
      OutputInfo out(XRRGetOutputInfo(dpy_, res.get(), res->outputs[i]));
      if (out && out->connection == RR_Connected && out->crtc) {
        chosen = res->outputs[i];
        crtc = out->crtc;
      }
    }
  }
  if (!chosen) return;
  OutputInfo out(XRRGetOutputInfo(dpy_, res.get(), chosen));
  for (int i = 0; i < out->nmode; ++i) {
    if (const XRRModeInfo* m = modeInfo(res.get(), out->modes[i]))
      modes_.push_back({m->width, m->height, m->id});
  }
  output_ = chosen;
  crtc_ = crtc;
  emulated_ = hasEmulatedModes(dpy_, chosen);
}

int RandrScreen::rootDepth() const { return DefaultDepth(dpy_, DefaultScreen(dpy_)); }

ScreenLayout RandrScreen::current() const {
  ScreenLayout layout;
  if (!crtc_) return layout;
  Resources res(XRRGetScreenResourcesCurrent(dpy_, root_));
  if (!res) return layout;
  CrtcInfo crtc(XRRGetCrtcInfo(dpy_, res.get(), crtc_));
  if (!crtc) return layout;
  // Asked of the server: Xlib's copy of the screen size goes stale when
  // another client changes it.
  screenSize(layout.width, layout.height, layout.mmWidth, layout.mmHeight);
  layout.crtc = crtc_;
  layout.mode = crtc->mode;
  layout.x = crtc->x;
  layout.y = crtc->y;
  layout.rotation = crtc->rotation;
  layout.outputs.assign(crtc->outputs, crtc->outputs + crtc->noutput);
  layout.valid = true;
  return layout;
}

const OutputMode* RandrScreen::find(unsigned width, unsigned height) const {
  for (const OutputMode& m : modes_)
    if (m.width == width && m.height == height) return &m;
  return nullptr;
}

bool RandrScreen::canSet(unsigned width, unsigned height) const {
  if (!crtc_ || !find(width, height)) return false;
  if (emulated_) return true;  // the screen keeps its size
  return int(width) >= minW_ && int(height) >= minH_ && int(width) <= maxW_ &&
         int(height) <= maxH_;
}

bool RandrScreen::set(unsigned width, unsigned height) {
  if (!canSet(width, height)) return false;
  const ScreenLayout now = current();
  if (!now.valid) return false;
  // Keep the millimetres per pixel, so the reported resolution stays.
  const int mmW = now.width > 0 ? int(long(now.mmWidth) * width / now.width) : 0;
  const int mmH = now.height > 0 ? int(long(now.mmHeight) * height / now.height) : 0;
  std::vector<RROutput> outputs = now.outputs;
  if (outputs.empty()) outputs.push_back(output_);
  return apply(int(width), int(height), mmW, mmH, find(width, height)->id, 0, 0, RR_Rotate_0,
               outputs);
}

bool RandrScreen::restore(const ScreenLayout& layout) {
  if (!layout.valid || !crtc_) return false;
  if (current() == layout) return true;
  return apply(layout.width, layout.height, layout.mmWidth, layout.mmHeight, layout.mode,
               layout.x, layout.y, layout.rotation, layout.outputs);
}

bool RandrScreen::apply(int width, int height, int mmWidth, int mmHeight, RRMode mode, int x,
                        int y, Rotation rotation, const std::vector<RROutput>& outputs) {
  ErrorTrap trap(dpy_);
  if (emulated_) {
    // The screen cannot change size here (BadMatch): the CRTC alone.
    Resources res(XRRGetScreenResourcesCurrent(dpy_, root_));
    const Status status = res ? XRRSetCrtcConfig(dpy_, res.get(), crtc_, CurrentTime, x, y, mode, rotation,
                                                 const_cast<RROutput*>(outputs.data()), int(outputs.size()))
                              : RRSetConfigFailed;
    XSync(dpy_, False);
    return status == RRSetConfigSuccess && !trap.failed();
  }
  XGrabServer(dpy_);
  int curW = 0, curH = 0, curMmW = 0, curMmH = 0;
  screenSize(curW, curH, curMmW, curMmH);
  // The server takes no screen without a size in millimetres: 96 per inch.
  if (mmWidth <= 0) mmWidth = int(width * 25.4 / 96 + 0.5);
  if (mmHeight <= 0) mmHeight = int(height * 25.4 / 96 + 0.5);
  // The CRTC must fit the screen at every step: grow the screen first,
  // shrink it last.
  const int bigW = std::max(curW, width), bigH = std::max(curH, height);
  if (bigW != curW || bigH != curH) XRRSetScreenSize(dpy_, root_, bigW, bigH, mmWidth, mmHeight);
  Resources res(XRRGetScreenResourcesCurrent(dpy_, root_));
  Status status = RRSetConfigFailed;
  if (res) {
    status = XRRSetCrtcConfig(dpy_, res.get(), crtc_, CurrentTime, x, y, mode, rotation,
                              const_cast<RROutput*>(outputs.data()), int(outputs.size()));
  }
  if (status == RRSetConfigSuccess) XRRSetScreenSize(dpy_, root_, width, height, mmWidth, mmHeight);
  XUngrabServer(dpy_);
  const bool errors = trap.failed();
  return status == RRSetConfigSuccess && !errors;
}

}  // namespace x11
