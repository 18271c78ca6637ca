#include "platform/x11/display_modes.h"

#include <X11/extensions/Xinerama.h>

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

// RandR's first event number, 0 without RandR 1.2.
int randr12EventBase(Display* dpy) {
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(dpy, &event, &error)) return 0;
  if (!XRRQueryVersion(dpy, &major, &minor)) return 0;
  return major > 1 || (major == 1 && minor >= 2) ? event : 0;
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

// Xinerama's heads, empty where it is off.  Under RandR 1.2 the server
// answers with RandR's monitors; where screens are joined by Xinerama
// itself (RandR off, or describing the first screen only) these are the
// only list of every head.
std::vector<Rect> xineramaHeads(Display* dpy) {
  int event = 0, error = 0;
  if (!XineramaQueryExtension(dpy, &event, &error) || !XineramaIsActive(dpy)) return {};
  int count = 0;
  XineramaScreenInfo* info = XineramaQueryScreens(dpy, &count);
  std::vector<Rect> heads;
  for (int i = 0; info && i < count; ++i)
    heads.push_back({info[i].x_org, info[i].y_org, info[i].width, info[i].height});
  if (info) XFree(info);
  return heads;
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
  const int eventBase = randr12EventBase(dpy_);
  if (!eventBase) return;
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
  eventBase_ = eventBase;
  keepReason_ = whySwitchCannotBeUndone();
}

std::string RandrScreen::whySwitchCannotBeUndone() const {
  const ScreenLayout now = current();
  const CrtcState* main = now.find(crtc_);
  if (!now.valid || !main) return "the server does not say what its monitors show";
  const auto size = [](int w, int h) { return std::to_string(w) + "x" + std::to_string(h); };
  // Putting the layout back sets the screen to its size now: the server
  // must take that size.  Where modes are emulated the screen keeps it.
  if (!emulated_ && (now.width < minW_ || now.height < minH_ || now.width > maxW_ || now.height > maxH_))
    return "the screen is " + size(now.width, now.height) + ", outside the sizes the server can set (" +
           size(minW_, minH_) + " to " + size(maxW_, maxH_) + "), so a switch could not be taken back";
  if (std::none_of(modes_.begin(), modes_.end(), [&](const OutputMode& m) { return m.id == main->mode; }))
    return "the primary monitor shows a mode its output does not offer, so a switch could not be taken back";
  // Heads RandR does not list are not its to lay out again.
  int listed = 0;
  if (XRRMonitorInfo* list = XRRGetMonitors(dpy_, root_, True, &listed)) XRRFreeMonitors(list);
  const std::size_t heads = xineramaHeads(dpy_).size();
  if (heads > std::size_t(std::max(listed, 0)))
    return "Xinerama joins " + std::to_string(heads) + " heads where RandR lists " + std::to_string(listed) +
           ", so a switch could not be taken back";
  return {};
}

void RandrScreen::watchChanges() const {
  if (!eventBase_) return;
  XRRSelectInput(dpy_, root_, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

int RandrScreen::rootDepth() const { return DefaultDepth(dpy_, DefaultScreen(dpy_)); }

ScreenLayout RandrScreen::current() const {
  ScreenLayout layout;
  if (!crtc_) return layout;
  Resources res(XRRGetScreenResourcesCurrent(dpy_, root_));
  if (!res) return layout;
  for (int i = 0; i < res->ncrtc; ++i) {
    CrtcInfo info(XRRGetCrtcInfo(dpy_, res.get(), res->crtcs[i]));
    if (!info) return layout;
    CrtcState c;
    c.crtc = res->crtcs[i];
    c.mode = info->mode;
    c.x = info->x;
    c.y = info->y;
    c.rotation = info->rotation;
    c.outputs.assign(info->outputs, info->outputs + info->noutput);
    layout.crtcs.push_back(std::move(c));
  }
  // Asked of the server: Xlib's copy of the screen size goes stale when
  // another client changes it.
  screenSize(layout.width, layout.height, layout.mmWidth, layout.mmHeight);
  layout.primary = XRRGetOutputPrimary(dpy_, root_);
  layout.main = crtc_;
  layout.valid = true;
  return layout;
}

std::vector<Monitor> RandrScreen::monitors() const {
  std::vector<Monitor> out;
  int count = 0;
  std::size_t mainIndex = 0;
  bool mainSeen = false;
  if (crtc_) {
    if (XRRMonitorInfo* list = XRRGetMonitors(dpy_, root_, True, &count)) {
      for (int i = 0; i < count; ++i) {
        out.push_back({list[i].x, list[i].y, list[i].width, list[i].height, bool(list[i].primary)});
        // Without a primary, the monitor the main output belongs to; a
        // mirror of it stands at the same place, so the place cannot tell.
        for (int o = 0; o < list[i].noutput && !mainSeen; ++o) {
          if (list[i].outputs[o] == output_) {
            mainIndex = std::size_t(i);
            mainSeen = true;
          }
        }
      }
      XRRFreeMonitors(list);
    }
  }
  if (!out.empty()) {
    auto primary = std::find_if(out.begin(), out.end(), [](const Monitor& m) { return m.primary; });
    if (primary == out.end()) primary = out.begin() + std::ptrdiff_t(mainSeen ? mainIndex : 0);
    primary->primary = true;
  }
  // Heads joined by Xinerama that RandR does not list (it may list only
  // the first screen's, or nothing): Xinerama's heads, the primary the one
  // where RandR's primary starts.
  const std::vector<Rect> heads = xineramaHeads(dpy_);
  if (heads.size() > out.size()) out = headsAsMonitors(heads, out);
  if (out.empty()) {
    int w = 0, h = 0, mmW = 0, mmH = 0;
    screenSize(w, h, mmW, mmH);
    out.push_back({0, 0, w, h, true});
  }
  auto primary = std::find_if(out.begin(), out.end(), [](const Monitor& m) { return m.primary; });
  if (primary == out.end()) primary = out.begin();
  primary->primary = true;
  std::rotate(out.begin(), primary, primary + 1);
  return out;
}

const OutputMode* RandrScreen::find(unsigned width, unsigned height) const {
  for (const OutputMode& m : modes_)
    if (m.width == width && m.height == height) return &m;
  return nullptr;
}

bool RandrScreen::canSet(unsigned width, unsigned height) const {
  if (!crtc_ || !keepReason_.empty() || !find(width, height)) return false;
  if (emulated_) return true;  // the screen keeps its size
  return int(width) >= minW_ && int(height) >= minH_ && int(width) <= maxW_ &&
         int(height) <= maxH_;
}

namespace {

// The size of a CRTC's picture on the screen.
bool crtcSize(const XRRScreenResources* res, const CrtcState& c, int& width, int& height) {
  const XRRModeInfo* m = c.mode ? modeInfo(res, c.mode) : nullptr;
  if (!m) return false;
  const bool sideways = c.rotation & (RR_Rotate_90 | RR_Rotate_270);
  width = int(sideways ? m->height : m->width);
  height = int(sideways ? m->width : m->height);
  return true;
}

}  // namespace

bool RandrScreen::set(unsigned width, unsigned height) {
  if (!canSet(width, height)) return false;
  ScreenLayout next = current();
  if (!next.valid) return false;
  CrtcState* main = nullptr;
  for (CrtcState& c : next.crtcs)
    if (c.crtc == crtc_) main = &c;
  if (!main) return false;
  main->mode = find(width, height)->id;
  if (main->outputs.empty()) main->outputs.push_back(output_);
  // The screen that holds every lit CRTC; one monitor alone gets exactly
  // the new mode's size.
  Resources res(XRRGetScreenResourcesCurrent(dpy_, root_));
  if (!res) return false;
  int right = 0, bottom = 0;
  for (const CrtcState& c : next.crtcs) {
    int w = 0, h = 0;
    if (!crtcSize(res.get(), c, w, h)) continue;  // off
    right = std::max(right, c.x + w);
    bottom = std::max(bottom, c.y + h);
  }
  // Keep the millimetres per pixel, so the reported resolution stays.
  const int mmW = next.width > 0 ? int(long(next.mmWidth) * right / next.width) : 0;
  const int mmH = next.height > 0 ? int(long(next.mmHeight) * bottom / next.height) : 0;
  return apply(right, bottom, mmW, mmH, next.crtcs, next.primary);
}

RRMode RandrScreen::modeFor(unsigned width, unsigned height) const {
  const OutputMode* m = find(width, height);
  return m ? m->id : 0;
}

bool RandrScreen::undo(const ScreenLayout& before, RRMode switchedTo) {
  if (!before.valid || !crtc_) return false;
  Resources res(XRRGetScreenResourcesCurrent(dpy_, root_));
  if (!res) return false;
  const ScreenLayout now = current();
  const auto target = undoSwitch(before, now, switchedTo, [&](RRMode mode, int& width, int& height) {
    const XRRModeInfo* m = modeInfo(res.get(), mode);
    if (!m) return false;
    width = int(m->width);
    height = int(m->height);
    return true;
  });
  if (!target || *target == now) return true;
  return apply(target->width, target->height, target->mmWidth, target->mmHeight, target->crtcs,
               target->primary);
}

bool RandrScreen::apply(int width, int height, int mmWidth, int mmHeight, const std::vector<CrtcState>& crtcs,
                        RROutput primary) {
  ErrorTrap trap(dpy_);
  XGrabServer(dpy_);
  const ScreenLayout now = current();
  int curW = now.width, curH = now.height;
  // The server takes no screen without a size in millimetres: 96 per inch.
  if (mmWidth <= 0) mmWidth = int(width * 25.4 / 96 + 0.5);
  if (mmHeight <= 0) mmHeight = int(height * 25.4 / 96 + 0.5);
  // Every CRTC must fit the screen at every step: grow the screen first,
  // shrink it last.  Where modes are emulated the screen cannot change.
  if (!emulated_) {
    const int bigW = std::max(curW, width), bigH = std::max(curH, height);
    if (bigW != curW || bigH != curH) XRRSetScreenSize(dpy_, root_, bigW, bigH, mmWidth, mmHeight);
  }
  Resources res(XRRGetScreenResourcesCurrent(dpy_, root_));
  bool ok = res != nullptr;
  for (const CrtcState& c : crtcs) {
    if (!ok) break;
    const CrtcState* was = now.find(c.crtc);
    if (was && *was == c) continue;
    const Status status =
        XRRSetCrtcConfig(dpy_, res.get(), c.crtc, CurrentTime, c.x, c.y, c.mode, c.rotation,
                         const_cast<RROutput*>(c.outputs.data()), int(c.outputs.size()));
    ok = status == RRSetConfigSuccess;
  }
  if (ok && !emulated_)
    XRRSetScreenSize(dpy_, root_, width, height, mmWidth, mmHeight);
  if (ok && primary && primary != now.primary) XRRSetOutputPrimary(dpy_, root_, primary);
  XUngrabServer(dpy_);
  XSync(dpy_, False);
  return ok && !trap.failed();
}

}  // namespace x11
