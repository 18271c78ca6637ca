#!/usr/bin/env bash
# Installs the Debian packages that the build, the saver and the tests need.
# As root it installs what is missing; otherwise it prints the one command
# to run and fails.
#
#   install-deps.sh          the native, Windows and checked builds
#   install-deps.sh --arm64  the same, and the arm64 cross build with what
#                            runs its tests under qemu (see arm64_packages)
set -euo pipefail

with_arm64=0
[[ ${1:-} == --arm64 ]] && with_arm64=1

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

# The arm64 cross build (preset linux-arm64): Debian's cross compilers, the
# emulator its tests run under, and the arm64 development packages of the
# libraries the build links through multiarch (with those of the Wayland
# shell, so that either tree configures).  debootstrap, qemu-user-static
# and proot make a clean arm64 system to try the .deb in (README).  Adding
# these upgrades the build machine's own copy of each library that has an
# arm64 twin (libc6, zlib1g, ...) to the archive's version: the two must
# match.
arm64_packages=(
  g++-aarch64-linux-gnu binutils-aarch64-linux-gnu qemu-user qemu-user-static debootstrap proot
  libgl-dev:arm64 libglu1-mesa-dev:arm64 libegl-dev:arm64 libegl-mesa0:arm64 libgl1-mesa-dri:arm64
  libx11-dev:arm64 libxext-dev:arm64 libxrandr-dev:arm64 libxinerama-dev:arm64 libxfixes-dev:arm64
  libgtk-3-dev:arm64 libgtest-dev:arm64 libgmock-dev:arm64
  libwayland-dev:arm64 libxkbcommon-dev:arm64
)

# The arm64 libraries' maintainer scripts cannot run their arm64 helpers
# here (no binfmt_misc: "Exec format error"), which leaves gdk-pixbuf's
# loader cache empty and GTK (the dialog) without its image loaders.  They
# are run through the emulator instead; each cache is made anew when it
# lacks what the helper writes.
arm64_caches() {
  local lib=/usr/lib/aarch64-linux-gnu
  local query=$lib/gdk-pixbuf-2.0/gdk-pixbuf-query-loaders cache=$lib/gdk-pixbuf-2.0/2.10.0/loaders.cache
  if [[ -x $query ]] && ! grep -q '^"' "$cache" 2>/dev/null; then
    echo "Writing the arm64 gdk-pixbuf loader cache through qemu-aarch64" >&2
    qemu-aarch64 -L / "$query" >"$cache.new" && grep -q '^"' "$cache.new" && mv "$cache.new" "$cache"
  fi
  local immodules=$lib/libgtk-3-0/gtk-query-immodules-3.0 imcache=$lib/gtk-3.0/3.0.0/immodules.cache
  if [[ -x $immodules && ! -s $imcache ]]; then
    qemu-aarch64 -L / "$immodules" >"$imcache.new" && mv "$imcache.new" "$imcache"
  fi
}

# installed NAME[:ARCH]: whether the package is installed for ARCH (the
# machine's own without one).  With arm64 added a library's name stands
# for both of its copies, so the architecture must be asked for.
native_arch=$(dpkg --print-architecture)
installed() {
  local name=${1%%:*} arch=$native_arch
  [[ $1 == *:* ]] && arch=${1#*:}
  dpkg-query -W -f='${Status} ${Architecture}\n' "$name" 2>/dev/null |
    grep -Eq "^install ok installed ($arch|all)\$"
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if ((with_arm64)); then
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    if [[ $(id -u) -ne 0 ]]; then
      echo "The arm64 cross build needs Debian's arm64 packages. Run this once, then try again:" >&2
      echo "  sudo dpkg --add-architecture arm64 && sudo $0 --arm64" >&2
      exit 1
    fi
    dpkg --add-architecture arm64
  fi
  for p in "${arm64_packages[@]}"; do
    installed "$p" || missing+=("$p")
  done
fi

if ((${#missing[@]} == 0)); then
  if ((with_arm64)) && [[ $(id -u) -eq 0 ]]; then
    arm64_caches
  fi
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
  if ((with_arm64)); then
    arm64_caches
  fi
else
  echo "Missing packages. Run this once, then try again:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
