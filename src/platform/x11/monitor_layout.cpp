#include "platform/x11/monitor_layout.h"

#include <algorithm>

namespace x11 {

const CrtcState* ScreenLayout::find(RRCrtc crtc) const {
  for (const CrtcState& c : crtcs)
    if (c.crtc == crtc) return &c;
  return nullptr;
}

std::vector<Rect> subtract(const Rect& area, const Rect& hole) {
  if (area.empty()) return {};
  const int left = std::max(area.x, hole.x), right = std::min(area.x + area.width, hole.x + hole.width);
  const int top = std::max(area.y, hole.y), bottom = std::min(area.y + area.height, hole.y + hole.height);
  if (hole.empty() || left >= right || top >= bottom) return {area};
  std::vector<Rect> parts;
  const int areaRight = area.x + area.width, areaBottom = area.y + area.height;
  if (top > area.y) parts.push_back({area.x, area.y, area.width, top - area.y});
  if (bottom < areaBottom) parts.push_back({area.x, bottom, area.width, areaBottom - bottom});
  if (left > area.x) parts.push_back({area.x, top, left - area.x, bottom - top});
  if (right < areaRight) parts.push_back({right, top, areaRight - right, bottom - top});
  return parts;
}

std::vector<Rect> coverRects(const Monitor& primary, const std::vector<Monitor>& others) {
  std::vector<Rect> rects;
  for (const Monitor& m : others) {
    for (const Rect& r : subtract(m.rect(), primary.rect()))
      if (std::find(rects.begin(), rects.end(), r) == rects.end()) rects.push_back(r);
  }
  return rects;
}

std::optional<ScreenLayout> undoSwitch(const ScreenLayout& before, const ScreenLayout& now, RRMode switchedTo,
                                       const ModeSize& modeSize) {
  if (!before.valid || !now.valid) return std::nullopt;
  const CrtcState* was = before.find(before.main);
  const CrtcState* is = now.find(before.main);
  if (!was || !is || is->mode != switchedTo) return std::nullopt;

  ScreenLayout target = now;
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
    if (c.rotation & (RR_Rotate_90 | RR_Rotate_270)) std::swap(w, h);
    right = std::max(right, c.x + w);
    bottom = std::max(bottom, c.y + h);
  }
  if (right <= 0 || bottom <= 0) return std::nullopt;
  target.mmWidth = now.width > 0 ? int(long(now.mmWidth) * right / now.width) : 0;
  target.mmHeight = now.height > 0 ? int(long(now.mmHeight) * bottom / now.height) : 0;
  target.width = right;
  target.height = bottom;
  return target;
}

}  // namespace x11
