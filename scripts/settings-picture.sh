#!/usr/bin/env bash
# Writes docs/xscreensaver-settings.png: the hack's Settings window in
# Debian's xscreensaver-settings, from the built package, as a new user sees
# it after `quenvold --add-to-xscreensaver` (the user has no ~/.xscreensaver
# before).  Needs root (it
# shows the package's XML in XScreenSaver's folder through a private mount,
# so the machine's own folder is untouched) and the Linux package built
# (cmake --build --preset linux --target package).  Its Xvfb takes a free
# display number.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(ls build/linux/quenvold-screensaver_*_*.deb | head -n 1)
work=$(mktemp -d /tmp/settings-picture-XXXXXX)
chmod 755 "$work"
settings= xvfb=
trap 'kill "$settings" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

dpkg-deb -x "$deb" "$work/root"
mkdir "$work/config" "$work/home"
cp /usr/share/xscreensaver/config/*.xml "$work/config/"
cp "$work/root/usr/share/xscreensaver/config/quenvold.xml" "$work/config/"
chown -R nobody:nogroup "$work/home"
as_user() {
  HOME="$work/home" XDG_CONFIG_HOME="$work/home" PATH="$work/root/usr/libexec/xscreensaver:$PATH" \
    setpriv --reuid nobody --regid nogroup --clear-groups -- "$@"
}
# The step a user takes; its message names the saver's number in the list.
as_user "$work/root/usr/bin/quenvold" --add-to-xscreensaver

# Xvfb writes the number it took once it accepts connections.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do [[ -s "$work/display" ]] && break; sleep 0.1; done
number=$(cat "$work/display")
[[ -n "$number" ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"

unshare -m sh -c "mount --bind '$work/config' /usr/share/xscreensaver/config &&
  HOME='$work/home' XDG_CONFIG_HOME='$work/home' PATH='$work/root/usr/libexec/xscreensaver':\$PATH \
  exec setpriv --reuid nobody --regid nogroup --clear-groups -- xscreensaver-settings" \
  >/dev/null 2>&1 &
settings=$!

# Without a daemon it first asks whether to start one: no.
warning=$(xdotool search --sync --onlyvisible --name '^Warning$' | head -n 1)
xdotool key --window "$warning" Escape
# The user finds the saver in the list by typing its name there.
main=$(xdotool search --sync --onlyvisible --name '^XScreenSaver: .* Settings$' | head -n 1)
read -r x y < <(xdotool getwindowgeometry "$main" | awk '/Geometry/ {print 150, 250}')
xdotool mousemove "$x" "$y" click 1
sleep 1
xdotool type --delay 100 Quenvold
xdotool key Return
# "Settings..." under the preview opens the selected hack's Settings window
# (named as the main window, but narrow); with no window manager it opens
# off the screen, so it is moved into view.
main=$(xdotool search --sync --onlyvisible --name '^XScreenSaver: Quenvold Settings$' | head -n 1)
read -r x y < <(xdotool getwindowgeometry "$main" |
  awk '/Geometry/ {split($2, s, "x"); print s[1] / 2 + 300, s[2] - 110}')
xdotool mousemove "$x" "$y" click 1
dialog=
for _ in $(seq 200); do
  for w in $(xdotool search --onlyvisible --name '^XScreenSaver: Quenvold Settings$' || true); do
    width=$(xdotool getwindowgeometry "$w" | awk '/Geometry/ {split($2, s, "x"); print s[1]}')
    ((width < 800)) && dialog=$w
  done
  [[ -n "$dialog" ]] && break
  sleep 0.1
done
xdotool windowmove "$dialog" 0 515
sleep 1  # let it repaint where it now is
import -window "$dialog" -strip docs/xscreensaver-settings.png
echo "docs/xscreensaver-settings.png"
