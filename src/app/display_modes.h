#pragma once
// The display-mode list and the best mode for a request.

#include <cstddef>
#include <vector>

#include "app/host.h"

namespace app {

inline constexpr std::size_t kMaxDisplayModes = 200;

// Entry 0 is the desktop's mode; then each host mode, in the host's order,
// that a test switch confirms, leaving out any equal to one already listed
// from entry 1 on; at most kMaxDisplayModes entries in all.
std::vector<DisplayMode> buildDisplayModeList(Host& host);

// The index of the entry (from 1 on) that is at least the request in width,
// height and depth and no worse than the current pick in any of the three
// excesses, a later equal one winning; 0 when none qualifies.
std::size_t bestDisplayMode(const std::vector<DisplayMode>& list, int width, int height, int depth);

}  // namespace app
