/*
 * Builds the list of display modes from the host and picks the closest fit for a request by
 * narrowing three excesses together.
 */
#include "app/display_modes.h"

#include <algorithm>

namespace app {

std::vector<DisplayMode> buildDisplayModeList(Host& host) {
  std::vector<DisplayMode> list{host.desktopMode()};
  for (const DisplayMode& m : host.enumerateDisplayModes()) {
    if (list.size() >= kMaxDisplayModes) break;
    // Checked before the test switch: a listed mode needs no second test.
    if (std::find(list.begin() + 1, list.end(), m) != list.end()) continue;
    if (host.testDisplayMode(m)) list.push_back(m);
  }
  return list;
}

std::size_t bestDisplayMode(const std::vector<DisplayMode>& list, int width, int height, int depth) {
  std::size_t pick = 0;
  int ew = 9999, eh = 9999, ed = 99;
  for (std::size_t i = 1; i < list.size(); ++i) {
    const int w = list[i].width - width, h = list[i].height - height, d = list[i].depth - depth;
    // For 800x600 at 16 bits, 1024x768 at 16 leaves excesses 224, 168 and 0; a later 800x600 at 32
    // is then passed over, its depth excess of 16 being above 0.
    if (w >= 0 && h >= 0 && d >= 0 && w <= ew && h <= eh && d <= ed) {
      pick = i;
      ew = w;
      eh = h;
      ed = d;
    }
  }
  return pick;
}

}  // namespace app
