/*
 * Works out which rectangles black covers must fill. coverRects picks the first primary monitor,
 * cuts its rectangle out of each other monitor with subtract, and gathers the pieces without exact
 * duplicates.
 */
#include "app/monitor_covers.h"

#include <algorithm>

namespace app {

std::vector<ScreenRect> subtract(const ScreenRect& area, const ScreenRect& hole) {
  if (area.empty()) return {};
  const int left = std::max(area.x, hole.x), right = std::min(area.x + area.width, hole.x + hole.width);
  const int top = std::max(area.y, hole.y), bottom = std::min(area.y + area.height, hole.y + hole.height);
  // Rectangles that only share an edge do not meet, so area comes back whole.
  if (hole.empty() || left >= right || top >= bottom) return {area};
  std::vector<ScreenRect> parts;
  const int areaRight = area.x + area.width, areaBottom = area.y + area.height;
  // Area 0,0 100x100 with hole 20,30 50x40 gives 100x30 bands at y 0 and 70, then strips 20x40 and
  // 30x40 at y 30.
  if (top > area.y) parts.push_back({area.x, area.y, area.width, top - area.y});
  if (bottom < areaBottom) parts.push_back({area.x, bottom, area.width, areaBottom - bottom});
  if (left > area.x) parts.push_back({area.x, top, left - area.x, bottom - top});
  if (right < areaRight) parts.push_back({right, top, areaRight - right, bottom - top});
  return parts;
}

std::vector<ScreenRect> coverRects(const std::vector<MonitorArea>& monitors) {
  const auto primary = std::find_if(monitors.begin(), monitors.end(), [](const MonitorArea& m) { return m.primary; });
  std::vector<ScreenRect> rects;
  if (primary == monitors.end()) return rects;
  for (auto m = monitors.begin(); m != monitors.end(); ++m) {
    // Compares positions, not flags: a second monitor marked primary is still covered.
    if (m == primary) continue;
    for (const ScreenRect& r : subtract(m->rect, primary->rect))
      if (std::find(rects.begin(), rects.end(), r) == rects.end()) rects.push_back(r);
  }
  return rects;
}

}  // namespace app
