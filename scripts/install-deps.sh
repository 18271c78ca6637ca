#!/usr/bin/env bash
# Installs the Debian packages that the build, the saver and the tests need.
# As root it installs what is missing; otherwise it prints the one command
# to run and fails.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libstb-dev
  libgl-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libx11-dev libxext-dev libxrandr-dev libxinerama-dev libgtk-3-dev
  wine wine64 xvfb xdotool x11-utils imagemagick python3 tzdata
  xserver-xorg-core xserver-xorg-video-dummy xserver-xephyr tigervnc-standalone-server
  weston xwayland x11-xserver-utils
  xscreensaver xscreensaver-data xscreensaver-gl dpkg-dev lintian man-db
  nsis rpm ccache
  mate-screensaver dbus-daemon libglib2.0-bin dconf-gsettings-backend dconf-service
  xsecurelock sway swayidle
  libwayland-dev wayland-protocols libxkbcommon-dev librust-wayland-protocols-dev libegl-dev grim wtype
  kwin-wayland
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

if [[ $(id -u) -eq 0 ]]; then
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  # Wait for another apt run (unattended upgrades on a freshly booted
  # machine) instead of failing at once on its lock.
  lock=(-o DPkg::Lock::Timeout=300)
  apt-get "${lock[@]}" update -qq
  apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
else
  echo "Missing packages. Run this once, then try again:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
