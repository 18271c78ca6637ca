#!/usr/bin/env python3
"""The picture as designed at every size: hosts that never switch the
display mode (Debian's XScreenSaver daemon on a 1920 x 1080 screen) and a
preview window get the 800 x 600 composition scaled to fit about the
window's centre: the nest of rings and balls as wide as the design's in
some pose times the scale (and the display's pixels per inch over 96, as
the lens takes them), the clock's digits at the bottom centre."""

import os
import pwd
import re
import shutil
import stat
import subprocess
import sys
import tempfile

from harness import (SKIP, HostWindow, Saver, XServer, check, child_of, host, main, read_ppm, run, screenshot,
                     wait_until, ARTIFACTS)
from saver_hosts import hack_processes
from test_xscreensaver_daemon import Daemon, root_window

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import picture_layout  # noqa: E402

SAVER = os.environ.get("SAVER", "")
SAVER_RENDER = os.environ.get("SAVER_RENDER", "")
# Ticks after which, at 1920 x 1080, a star over a bright ray of the slabs
# whitens a lone cell well beside the nest (the frames of a run at the
# default settings, as saver-render draws them).
STAR_ON_A_RAY = (189, 287)


def look(window, name):
    """A screenshot of window as (width, height, pixels), or None."""
    path = os.path.join(ARTIFACTS, name + ".ppm")
    if host("shot", window, path) is None:
        return None
    return read_ppm(path)


def clock_in_place(picture):
    """(ink box, ink pixels) of the clock inside the block where the fit
    puts it (a pixel of margin), or (None, 0)."""
    width, height, _ = picture
    x0, y0, x1, y1 = [round(v) for v in picture_layout.scaled_box(picture_layout.CLOCK_BLOCK, width, height)]
    return picture_layout.clock_box(picture, (x0 - 2, y0 - 2, x1 + 2, y1 + 2))


def screen_dpi():
    """The screen's pixels per inch across, as the saver reckons them."""
    out = run(["xdpyinfo"]).stdout
    pixels, millimetres = re.search(r"dimensions:\s+(\d+)x\d+ pixels \((\d+)x\d+ millimeters\)", out).groups()
    return round(int(pixels) * 25.4 / int(millimetres)) if int(millimetres) > 0 else 96


def holds_the_design(picture, what, dpi):
    width, height, _ = picture
    s, _, _ = picture_layout.design_fit(width, height)
    x0, y0, x1, y1 = picture_layout.scaled_box(picture_layout.CLOCK_BLOCK, width, height)
    box, ink = clock_in_place(picture)
    check(box is not None and ink >= 0.03 * (x1 - x0) * (y1 - y0),
          "%s: the clock's digits are at the bottom centre, in (%.0f, %.0f) ... (%.0f, %.0f) (%d pixels of ink)"
          % (what, x0, y0, x1, y1, ink))
    check(box[2] - box[0] >= 0.8 * (x1 - x0) and box[3] - box[1] >= 0.5 * (y1 - y0),
          "%s: they span the scaled block: ink %s" % (what, box))
    nest = picture_layout.nest_box(picture)
    check(nest is not None, "%s: the rings and balls are drawn" % what)
    # The span and the middle of the nest in every pose, scaled; a cell of
    # the measure either way on each side.
    k = picture_layout.scene_scale(width, height, dpi)
    low, high = picture_layout.NEST_WIDTH
    nest_width = nest[2] - nest[0] + 1
    cell = max(2, height // 100)
    check(k * low - 2 * cell <= nest_width <= k * high + 2 * cell,
          "%s: the rings and balls span %d pixels, the design's %d ... %d times %.3f (%.3f at %d dpi)"
          % (what, nest_width, low, high, k, s, dpi))
    off = abs((nest[0] + nest[2] + 1) / 2 - width / 2)
    check(off <= k * picture_layout.NEST_OFF_CENTRE + cell,
          "%s: about the window's centre (%s, %.0f pixels off, the design's %d at most times %.3f)"
          % (what, nest, off, picture_layout.NEST_OFF_CENTRE, k))


def past_a_star_on_a_ray(work):
    """The frames where a star over a slab's ray whitens a lone cell beside
    the nest still hold the design: the measure takes the nest alone."""
    for ticks in STAR_ON_A_RAY:
        stem = os.path.join(work, "star-on-a-ray-%d" % ticks)
        result = subprocess.run([SAVER_RENDER, "--ticks", str(ticks), "--size", "1920x1080", "--out", stem + ".png"],
                                capture_output=True, text=True, timeout=300)
        check(result.returncode == 0, "saver-render draws %d ticks at 1920 x 1080 (%s)" % (ticks, result.stderr.strip()))
        subprocess.run(["convert", stem + ".png", stem + ".ppm"], check=True, timeout=60)
        picture = read_ppm(stem + ".ppm")
        holds_the_design(picture, "1920 x 1080 after %d ticks, a star on a ray beside the nest" % ticks, 96)
        # What the frame is here for.
        nest, every = picture_layout.nest_box(picture), picture_layout.nest_box(picture, lone_cells=True)
        check(every[2] - every[0] > nest[2] - nest[0] + 30,
              "after %d ticks a lone white cell lies beside the nest (%s, with it %s)" % (ticks, nest, every))


def under_the_daemon(work):
    user = pwd.getpwuid(os.getuid()) if os.getuid() != 0 else pwd.getpwnam("nobody")
    # The hack where the daemon's user may run it.
    hack = os.path.join(work, "quenvold")
    shutil.copy(SAVER, hack)
    os.chmod(hack, stat.S_IRWXU | stat.S_IRGRP | stat.S_IXGRP | stat.S_IROTH | stat.S_IXOTH)
    home = os.path.join(work, "home")
    os.mkdir(home)
    os.chown(home, user.pw_uid, user.pw_gid)
    with open(os.path.join(home, ".xscreensaver"), "w") as f:
        f.write("mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\nfade: False\nunfade: False\n"
                "splash: False\ndpmsEnabled: False\ngrabDesktopImages: False\n"
                "programs: GL: %s --root \\n\\\n" % hack)
    os.chown(os.path.join(home, ".xscreensaver"), user.pw_uid, user.pw_gid)
    with XServer(1920, 1080), Daemon(user, home) as daemon:
        wait_until(lambda: daemon.process.poll() is not None or daemon.ask("-time"), 30, "the daemon to answer")
        check(daemon.process.poll() is None, "xscreensaver runs as %s on a 1920 x 1080 screen" % user.pw_name)
        check(daemon.ask("-activate"), "xscreensaver-command -activate")
        wait_until(lambda: hack_processes(hack), 30, "the hack to start")
        root = root_window()

        def clock_shown():
            picture = look(root, "composition-daemon")
            return picture if picture and clock_in_place(picture)[1] > 200 else None
        # The daemon runs its hacks at nice 10: the first frame may take a
        # while on a busy machine.
        picture = wait_until(clock_shown, 120, "the clock's digits at the bottom centre of the screen", interval=0.5)
        check(hack_processes(hack), "the hack runs and draws")
        holds_the_design(picture, "1920 x 1080 under XScreenSaver", screen_dpi())
        screenshot(root, "composition-daemon")


def preview_picture(width, height, name):
    with HostWindow(width, height) as window, Saver(["/p", str(window.id)]):
        wait_until(lambda: child_of(window.id), 20, "the saver's window in the preview")

        def drawn():
            picture = look(window.id, name)
            return picture if picture and clock_in_place(picture)[1] else None
        picture = wait_until(drawn, 60, "the scene in the %d x %d preview" % (width, height), interval=0.2)
        screenshot(window.id, name)
        return picture


def in_a_preview():
    # The preview's still picture (the start pose) in a window of the
    # design's size, then in the size of the preview in Windows' Screen
    # Saver Settings: the same picture, scaled.
    design = preview_picture(800, 600, "composition-preview-800x600")
    small = preview_picture(152, 112, "composition-preview")
    s, _, _ = picture_layout.design_fit(152, 112)
    # The same pose scaled correlates above 0.99; another pose, or the
    # scene not scaled, below 0.8.
    alike = picture_layout.same_picture_scaled(design, small)
    check(alike >= 0.95, "a 152 x 112 preview shows the design's picture scaled by %.3f (correlation %.3f)"
          % (s, alike))
    box, ink = clock_in_place(small)
    check(ink > 0 and box[2] - box[0] >= 0.8 * 208 * s,
          "a 152 x 112 preview: the clock's digits are at the bottom centre (%s)" % (box,))


def test():
    if not all(shutil.which(p) for p in ["xscreensaver", "xscreensaver-command"]):
        print("skipped: needs xscreensaver")
        raise SystemExit(SKIP)
    if not SAVER_RENDER:
        print("SAVER_RENDER must name saver-render", file=sys.stderr)
        raise SystemExit(1)
    work = tempfile.mkdtemp(prefix="saver-e2e-fit-")
    os.chmod(work, 0o755)
    try:
        past_a_star_on_a_ray(work)
        with XServer():
            in_a_preview()
        under_the_daemon(work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(test)
