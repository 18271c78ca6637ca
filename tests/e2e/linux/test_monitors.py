#!/usr/bin/env python3
"""Run mode with several monitors (Xorg's dummy driver, outputs laid out
with xrandr): the primary monitor switches to 800 x 600 where it stands and
shows the scene, every other monitor is black, nothing else moves, and the
whole layout is back however the saver ends -- a key, a click on another
monitor, SIGTERM, SIGKILL."""

import os
import re
import shutil
import signal
import subprocess
import sys

from harness import (ARTIFACTS, SKIP, TEST_NAME, Failure, Saver, XServer, check, main, run, wait_until)

DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"
CONFIG = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xorg-multi-monitor.conf")).read()
DESKTOP = "#808080"  # the root's colour: a desktop pixel wherever it shows

# name, xrandr calls that make the layout, the primary output, monitors
LAYOUTS = [
    ("two side by side, primary left", [
        ["--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"],
    ], "DUMMY0", 2),
    ("three of two sizes, primary in the middle", [
        ["--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"],
        ["--output", "DUMMY2", "--mode", "800x600", "--right-of", "DUMMY1"],
        ["--output", "DUMMY1", "--primary"],
    ], "DUMMY1", 3),
]


def layout():
    """Every output's mode, position, rotation and primary flag, and the
    screen size, as xrandr reports them (without change timestamps)."""
    out = run(["xrandr", "--verbose"]).stdout
    return "\n".join(l for l in out.splitlines() if "Timestamp" not in l)


def monitors():
    """{output: (x, y, width, height)} of the lit monitors."""
    out = run(["xrandr", "--listmonitors"]).stdout
    found = {}
    for m in re.finditer(r"(\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)\s+(\S+)$", out, re.M):
        w, h, x, y, name = m.groups()
        found[name] = (int(x), int(y), int(w), int(h))
    return found


def region_stat(path, rect, fx):
    x, y, w, h = rect
    # Every fourth pixel each way, sampled, not blended: colours stay exact.
    out = subprocess.run(["convert", path, "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-sample", "25%",
                          "-fx", fx,
                          "-format", "%[fx:mean]", "info:"], capture_output=True, text=True, timeout=120).stdout
    return float(out)


def desktop_fraction(path, rect):
    return region_stat(path, rect, "abs(r-0.502)<0.01 && abs(g-0.502)<0.01 && abs(b-0.502)<0.01")


def lit_fraction(path, rect):
    return region_stat(path, rect, "(r+g+b)>0.15")


def set_up(steps):
    for mode in ("1024x768", "800x600"):
        for output in ("DUMMY1", "DUMMY2"):
            run(["xrandr", "--addmode", output, mode])
    for step in steps:
        result = run(["xrandr"] + step)
        if result.returncode != 0:
            raise Failure("xrandr %s: %s" % (" ".join(step), result.stderr.strip()))
    run(["xsetroot", "-solid", DESKTOP])


def one_run(name, primary, end):
    before = layout()
    start = monitors()
    shots = os.path.join(ARTIFACTS, re.sub(r"\W+", "-", name))
    with Saver(["/s"]) as saver:
        x, y = start[primary][:2]
        wait_until(lambda: monitors().get(primary) == (x, y, 800, 600), 20,
                   "the primary at 800 x 600 where it stood")
        now = monitors()
        check(all(now[o] == start[o] for o in start if o != primary),
              "the other monitors keep their modes and places: %s" % now)

        def covered():
            run(["import", "-window", "root", shots + ".png"])
            return (lit_fraction(shots + ".png", now[primary]) > 0.05 and
                    all(desktop_fraction(shots + ".png", now[o]) == 0 for o in now))

        wait_until(covered, 30, "the scene on the primary and no desktop on any monitor", interval=0.5)
        check(True, "the scene fills the primary; every other monitor is black")
        end(saver, now, primary)
        saver.wait_exit(20)
    wait_until(lambda: layout() == before, 15, "the whole layout back")
    check(True, "the whole layout is back after %s" % end.__doc__)


def key(saver, now, primary):
    """a key"""
    run(["xdotool", "key", "a"])


def click_beside(saver, now, primary):
    """a click on another monitor"""
    other = [o for o in now if o != primary][-1]
    x, y, w, h = now[other]
    run(["xdotool", "mousemove", x + w // 2, y + h // 2, "click", "1"])


def sigterm(saver, now, primary):
    """SIGTERM"""
    saver.process.send_signal(signal.SIGTERM)


def sigkill(saver, now, primary):
    """SIGKILL"""
    saver.process.kill()


def test():
    if not shutil.which("Xorg") or not os.path.exists(DUMMY_DRIVER):
        print("skipped: needs Xorg and its dummy video driver")
        sys.exit(SKIP)
    os.makedirs(ARTIFACTS, exist_ok=True)
    config = os.path.join(ARTIFACTS, "multi-%s.conf" % TEST_NAME)
    with open(config, "w") as f:
        f.write(CONFIG)
    for name, steps, primary, count in LAYOUTS:
        with XServer(xorg_config=config):
            set_up(steps)
            check(len(monitors()) == count, "%s: %s" % (name, monitors()))
            for end in (key, click_beside, sigterm, sigkill):
                one_run(name, primary, end)


if __name__ == "__main__":
    main(test)
