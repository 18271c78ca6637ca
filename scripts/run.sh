#!/usr/bin/env bash
# Runs the saver: full screen where there is a display; otherwise the
# headless renderer draws the scene into a picture and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset linux >/dev/null
cmake --build --preset linux -j "$(nproc 2>/dev/null || echo 2)" >/dev/null
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x build/linux/src/platform/linux/saver ]]; then
  exec build/linux/src/platform/linux/saver /s
elif [[ -x build/linux/tools/saver_render/saver-render ]]; then
  out="$PWD/build/saver.png"
  build/linux/tools/saver_render/saver-render --ticks 1000 --size 800x600 --out "$out"
  echo "No display: the scene after 1000 ticks is in $out"
else
  echo "The saver's window and renderer are not built yet; the scene loads:"
  build/linux/tools/saver_sim/saver-sim --ticks 0 2>/dev/null | head -c 400 || true
fi
