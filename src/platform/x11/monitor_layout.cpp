/*
 * Works on plain layout values and makes no X calls, so the caller reads the layouts and applies
 * the result. Mode sizes come in through a callback for the same reason. The largest part,
 * undoSwitch(), merges the main CRTC's old state into the present layout and then finds a screen
 * size to fit.
 */
#include "platform/x11/monitor_layout.h"

#include <algorithm>

namespace x11 {

const CrtcState* ScreenLayout::find(RRCrtc crtc) const {
  for (const CrtcState& c : crtcs)
    if (c.crtc == crtc) return &c;
  return nullptr;
}

std::vector<Rect> coverRects(const Monitor& primary, const std::vector<Monitor>& others) {
  std::vector<app::MonitorArea> monitors{{primary.rect(), true}};
  for (const Monitor& m : others) monitors.push_back({m.rect(), false});
  return app::coverRects(monitors);
}

std::vector<Monitor> headsAsMonitors(const std::vector<Rect>& heads, const std::vector<Monitor>& listed) {
  const auto primary = std::find_if(listed.begin(), listed.end(), [](const Monitor& m) { return m.primary; });
  std::vector<Monitor> out;
  bool found = false;
  for (const Rect& h : heads) {
    // Only the top left corner is compared, and the first match wins, so mirrored heads at one
    // origin yield a single primary.
    const bool isPrimary = !found && primary != listed.end() && h.x == primary->x && h.y == primary->y;
    found = found || isPrimary;
    out.push_back({h.x, h.y, h.width, h.height, isPrimary});
  }
  if (!found && !out.empty()) out.front().primary = true;
  return out;
}

std::optional<ScreenLayout> undoSwitch(const ScreenLayout& before, const ScreenLayout& now, RRMode switchedTo,
                                       const ModeSize& modeSize) {
  if (!before.valid || !now.valid) return std::nullopt;
  const CrtcState* was = before.find(before.main);
  const CrtcState* is = now.find(before.main);
  if (!was || !is || is->mode != switchedTo) return std::nullopt;

  ScreenLayout target = now;
  // Equal counts rule out a CRTC that has since vanished, which the loop over now's CRTCs would
  // miss.
  bool othersAsBefore = before.crtcs.size() == now.crtcs.size();
  for (CrtcState& c : target.crtcs) {
    if (c.crtc == before.main) {
      c = *was;
      continue;
    }
    const CrtcState* old = before.find(c.crtc);
    othersAsBefore = othersAsBefore && old && *old == c;
  }
  if (othersAsBefore) {
    target.width = before.width;
    target.height = before.height;
    target.mmWidth = before.mmWidth;
    target.mmHeight = before.mmHeight;
    return target;
  }
  // The screen that holds every lit CRTC, at now's millimetres per pixel.
  int right = 0, bottom = 0;
  for (const CrtcState& c : target.crtcs) {
    int w = 0, h = 0;
    if (!c.mode || !modeSize(c.mode, w, h)) continue;
    // A mode's size is unrotated: 1920x1080 turned by 90 degrees covers 1080x1920.
    if (c.rotation & (RR_Rotate_90 | RR_Rotate_270)) std::swap(w, h);
    right = std::max(right, c.x + w);
    bottom = std::max(bottom, c.y + h);
  }
  if (right <= 0 || bottom <= 0) return std::nullopt;
  // Keeps the pixel density: 508 mm over 1920 pixels becomes 1016 mm when right is 3840. A present
  // size of 0 gives 0 instead of a division by zero.
  target.mmWidth = now.width > 0 ? int(long(now.mmWidth) * right / now.width) : 0;
  target.mmHeight = now.height > 0 ? int(long(now.mmHeight) * bottom / now.height) : 0;
  target.width = right;
  target.height = bottom;
  return target;
}

}  // namespace x11
