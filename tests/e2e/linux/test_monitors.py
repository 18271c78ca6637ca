#!/usr/bin/env python3
"""Run mode with several monitors side by side (Xorg's dummy driver, outputs
laid out with xrandr): the primary monitor switches to 800 x 600 where it
stands and shows the moving scene, every other monitor is black, no desktop
pixel shows, nothing else moves, and the whole layout is back however the
saver ends -- a key, a click on another monitor, SIGTERM, SIGKILL.

The other monitor tests (arrangements, monitors that come and go) use the
helpers here."""

import hashlib
import os
import re
import shutil
import signal
import sys

from harness import (ARTIFACTS, SKIP, TEST_NAME, Failure, Saver, XServer, check, host, main, read_ppm, run,
                     wait_until)

DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"
CONFIG = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xorg-multi-monitor.conf")).read()
DESKTOP = "#808080"  # the root's colour: a desktop pixel wherever it shows
DESKTOP_RGB = (128, 128, 128)
SWITCHED = (800, 600)
# The clock's block on the 800 x 600 scene (its seconds change by
# themselves): motion is looked for above it.
CLOCK_TOP = 540

# name, xrandr calls that make the layout, the primary output, the
# monitors that makes
LAYOUTS = [
    ("two side by side, primary left", [
        ["--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"],
    ], "DUMMY0", {"DUMMY0": (0, 0, 1024, 768), "DUMMY1": (1024, 0, 1024, 768)}),
    ("three of two sizes, primary in the middle", [
        ["--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"],
        ["--output", "DUMMY2", "--mode", "800x600", "--right-of", "DUMMY1"],
        ["--output", "DUMMY1", "--primary"],
    ], "DUMMY1", {"DUMMY0": (0, 0, 1024, 768), "DUMMY1": (1024, 0, 1024, 768), "DUMMY2": (2048, 0, 800, 600)}),
]


def layout():
    """Every output's mode, position, rotation and primary flag, and the
    screen size, as xrandr reports them (without change timestamps)."""
    result = run(["xrandr", "--verbose"])
    if result.returncode != 0:
        raise Failure("xrandr --verbose: %s" % result.stderr.strip())
    return "\n".join(l for l in result.stdout.splitlines() if "Timestamp" not in l)


def monitors():
    """{output: (x, y, width, height)} of the lit monitors."""
    out = run(["xrandr", "--listmonitors"]).stdout
    found = {}
    for m in re.finditer(r"(\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)\s+(\S+)$", out, re.M):
        w, h, x, y, name = m.groups()
        found[name] = (int(x), int(y), int(w), int(h))
    return found


def xrandr(*args):
    result = run(["xrandr"] + list(args))
    if result.returncode != 0:
        raise Failure("xrandr %s: %s" % (" ".join(args), result.stderr.strip()))


def set_up(steps):
    """Offers both modes on every output, lays them out, paints the desktop."""
    for mode in ("1024x768", "800x600"):
        for output in ("DUMMY1", "DUMMY2"):
            run(["xrandr", "--addmode", output, mode])
    for step in steps:
        xrandr(*step)
    result = run(["xsetroot", "-solid", DESKTOP])
    check(result.returncode == 0, "xsetroot paints the desktop %s (%s)" % (DESKTOP, result.stderr.strip()))


def root_shot(name):
    """The whole screen as (width, height, rgb bytes); saved under ARTIFACTS."""
    root = re.search(r"Window id: (0x[0-9a-f]+)", run(["xwininfo", "-root"]).stdout).group(1)
    path = os.path.join(ARTIFACTS, "%s-%s.ppm" % (TEST_NAME, re.sub(r"\W+", "-", name)))
    if host("shot", root, path) is None:
        raise Failure("no screenshot of the screen")
    return read_ppm(path)


def pixels(shot, rect, step=4):
    """Every step-th pixel of rect each way: (x, y, (r, g, b))."""
    width, height, data = shot
    x0, y0, w, h = rect
    for y in range(max(0, y0), min(height, y0 + h), step):
        row = y * width * 3
        for x in range(max(0, x0), min(width, x0 + w), step):
            i = row + x * 3
            yield x, y, (data[i], data[i + 1], data[i + 2])


def is_desktop(c):
    return all(abs(v - d) <= 2 for v, d in zip(c, DESKTOP_RGB))


def is_black(c):
    return max(c) <= 16


def inside(rect, x, y):
    return rect[0] <= x < rect[0] + rect[2] and rect[1] <= y < rect[1] + rect[3]


def judge(shot, now, primary):
    """What the screen shows with the saver running: None when the primary's
    area shows the scene, everything else any monitor shows is black and no
    desktop pixel shows anywhere; else what is wrong."""
    scene = now[primary]
    lit = [c for _, _, c in pixels(shot, scene)]
    lit_share = sum(1 for c in lit if sum(c) > 38) / max(1, len(lit))
    if lit_share < 0.05:
        return "the primary %s shows no scene (%.1f%% lit)" % (primary, lit_share * 100)
    for name, rect in now.items():
        for x, y, c in pixels(shot, rect):
            if is_desktop(c):
                return "a desktop pixel at %d,%d on %s" % (x, y, name)
            if name != primary and not inside(scene, x, y) and not is_black(c):
                return "%s is not black at %d,%d: %s" % (name, x, y, c)
    return None


def scene_hash(shot, rect):
    """A hash of the scene's pixels above the clock."""
    x, y, w, h = rect
    digest = hashlib.sha1()
    for _, _, c in pixels(shot, (x, y, w, min(h, CLOCK_TOP)), step=2):
        digest.update(bytes(c))
    return digest.hexdigest()


def cover_windows():
    """The rectangles of the saver's mapped cover windows."""
    found = []
    for line in run(["xdotool", "search", "--onlyvisible", "--name", "^Form1 cover$"]).stdout.split():
        out = run(["xwininfo", "-id", line]).stdout
        fields = [re.search(r"%s:\s+(-?\d+)" % key, out)
                  for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
        # The saver takes a cover away when its monitor goes: one found by
        # the search may be gone before it is looked at, and is no cover.
        if all(fields):
            found.append(tuple(int(f.group(1)) for f in fields))
    return found


def desktop_everywhere(name):
    """Before a run: every monitor shows the desktop's colour and nothing else."""
    shot = root_shot(name + "-before")
    now = monitors()
    bad = [(n, x, y, c) for n, r in now.items() for x, y, c in pixels(shot, r) if not is_desktop(c)]
    check(not bad, "before the saver starts every monitor shows the desktop %s%s" %
          (DESKTOP, "" if not bad else ": not at %s" % (bad[0],)))


def wait_running(saver, name, primary, start):
    """Waits for the switch and for a screen the saver covers; returns the
    monitors while it runs."""
    x, y = start[primary][:2]
    wait_until(lambda: monitors().get(primary) == (x, y) + SWITCHED or (not saver.running() and
                                                                          "the saver ended"),
               20, "the primary at 800 x 600 where it stood")
    check(saver.running(), "the saver runs (%s)" % saver.stderr().strip())
    now = monitors()
    check(all(now[o] == start[o] for o in start if o != primary),
          "the other monitors keep their modes and places: %s" % now)
    problems = []

    def covered():
        problems[:] = [judge(root_shot(name + "-running"), now, primary)]
        return problems[0] is None

    try:
        wait_until(covered, 30, "a covered screen", interval=0.2)
    except Failure:
        raise Failure("%s: %s" % (name, problems[0]))
    check(True, "%s: the scene fills the primary, the rest is black, no desktop pixel" % name)
    order = stacking()
    check(order[:1] == ["Form1"] and order.count("Form1") == 1,
          "%s: the scene's window stands above every cover: %s" % (name, order))
    return now


def stacking():
    """The saver's windows among the root's children, the topmost first."""
    out = run(["xwininfo", "-root", "-children"]).stdout
    # xwininfo lists the children from the top of the stack down.
    return re.findall(r'^\s+0x[0-9a-f]+ "(Form1(?: cover)?)"', out, re.M)


def check_moving(name, now, primary):
    first = scene_hash(root_shot(name + "-moving"), now[primary])
    wait_until(lambda: scene_hash(root_shot(name + "-moving"), now[primary]) != first, 15,
               "the scene to move above the clock")
    check(True, "%s: the scene on the primary moves" % name)


def key(saver, now, primary):
    """a key"""
    run(["xdotool", "key", "a"])
    return 0


def click_beside(saver, now, primary):
    """a click on another monitor"""
    scene = now[primary]
    # A point another monitor shows that the scene does not.
    for o, (x, y, w, h) in now.items():
        for px, py in ((x + w - 5, y + h - 5), (x + 5, y + h - 5), (x + w - 5, y + 5), (x + 5, y + 5)):
            if o != primary and not inside(scene, px, py):
                run(["xdotool", "mousemove", px, py, "click", "1"])
                return 0
    raise Failure("no monitor shows anything beside the scene")


def sigterm(saver, now, primary):
    """SIGTERM"""
    saver.process.send_signal(signal.SIGTERM)
    return 0


def sigkill(saver, now, primary):
    """SIGKILL"""
    saver.process.kill()
    return -signal.SIGKILL


ENDINGS = (key, click_beside, sigterm, sigkill)


def one_run(name, primary, end, moving=False):
    before = layout()
    start = monitors()
    desktop_everywhere(name)
    with Saver(["/s"]) as saver:
        now = wait_running(saver, name, primary, start)
        if moving:
            check_moving(name, now, primary)
        status = end(saver, now, primary)
        check(saver.wait_exit(20) == status,
              "%s ends the saver with status %s (%s)" % (end.__doc__, status, saver.stderr().strip()))
    wait_until(lambda: layout() == before, 15, "the whole layout back")
    check(True, "%s: the whole layout is back after %s" % (name, end.__doc__))


def on_multi_monitor_xorg(body):
    if not shutil.which("Xorg") or not os.path.exists(DUMMY_DRIVER):
        print("skipped: needs Xorg and its dummy video driver")
        sys.exit(SKIP)
    os.makedirs(ARTIFACTS, exist_ok=True)
    config = os.path.join(ARTIFACTS, "multi-%s.conf" % TEST_NAME)
    with open(config, "w") as f:
        f.write(CONFIG)
    body(lambda: XServer(xorg_config=config))


def run_layouts(layouts):
    def body(server):
        for name, steps, primary, expected in layouts:
            with server():
                set_up(steps)
                check(monitors() == expected, "%s: %s" % (name, monitors()))
                for i, end in enumerate(ENDINGS):
                    one_run(name, primary, end, moving=i == 0)
    on_multi_monitor_xorg(body)


def test():
    run_layouts(LAYOUTS)


if __name__ == "__main__":
    main(test)
