#!/usr/bin/env python3
"""Run mode and preview in a Wayland session: weston's X11 backend with
XWayland, nested in an Xvfb of the test's own.  The user sees the outer
display, so the pictures are taken there.  XWayland only emulates mode
changes (per client, on outputs marked "RANDR Emulation"): the saver's
800 x 600 switch shows as its window scaled over the whole output, and the
layout other clients see never changes -- also not after SIGKILL."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

import harness
from harness import (ARTIFACTS, SKIP, Failure, HostWindow, Saver, XServer, _die_with_parent, check, main,
                     run, wait_until)

OUTER = None  # the outer X server's display, once it runs
OUTPUT = (1024, 768)  # weston's output, at 0, 0 of the outer screen


def outer(*args, timeout=20):
    env = dict(os.environ, DISPLAY=OUTER)
    return subprocess.run([str(a) for a in args], env=env, capture_output=True, text=True, timeout=timeout)


def shot(name):
    os.makedirs(ARTIFACTS, exist_ok=True)
    path = os.path.join(ARTIFACTS, name + ".png")
    if os.path.exists(path):
        os.remove(path)  # an old picture must not stand in for a failed one
    result = outer("import", "-window", "root", "-crop", "%dx%d+0+0" % OUTPUT, path)
    if result.returncode != 0 or not os.path.exists(path):
        raise Failure("no screenshot of the outer display (%d): %s" % (result.returncode, result.stderr.strip()))
    return path


def blue_fraction(path):
    """Fraction of the output's pixels that are clearly blue: the scene's
    star burst is, weston's grey desktop is not."""
    result = subprocess.run(["convert", path, "-resize", "25%", "-fx", "(b-r)>0.15", "-format", "%[fx:mean]",
                             "info:"], capture_output=True, text=True, timeout=60)
    try:
        return float(result.stdout)
    except ValueError:
        raise Failure("cannot read %s (%d): %s" % (path, result.returncode, result.stderr.strip()))


def layout():
    """What xrandr (another client) reports on the XWayland display: every
    output's mode, position, rotation and primary flag, and the screen
    size (without the change timestamps, which any query may move)."""
    out = run(["xrandr", "--verbose"]).stdout
    return "\n".join(l for l in out.splitlines() if "Timestamp" not in l)


class Weston:
    """weston with XWayland on the outer display; the X display it gives."""

    def __enter__(self):
        self.runtime = tempfile.mkdtemp(prefix="saver-wayland-")
        os.chmod(self.runtime, 0o700)
        self.log_path = os.path.join(ARTIFACTS, "weston.log")
        self.log = open(self.log_path, "w")
        # A home of its own: weston reads ~/.config/weston.ini, which would
        # bring the user's panel, shell and key bindings into the test.
        self.home = tempfile.mkdtemp(prefix="saver-wayland-home-")
        env = dict(os.environ, DISPLAY=OUTER, XDG_RUNTIME_DIR=self.runtime, HOME=self.home,
                   XDG_CONFIG_HOME=os.path.join(self.home, ".config"))
        env.pop("XDG_CONFIG_DIRS", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", "--xwayland", "--width=%d" % OUTPUT[0],
             "--height=%d" % OUTPUT[1], "--socket=saver-e2e", "--idle-time=0"],
            env=env, stdout=self.log, stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)

        def display():
            if self.process.poll() is not None:
                raise Failure("weston ended; see " + self.log_path)
            with open(self.log_path) as f:
                m = re.search(r"xserver listening on display (:\d+)", f.read())
            return m and m.group(1)

        # weston picks a free X display number itself (its lock file and
        # socket) and logs it.
        self.display = wait_until(display, 60, "weston's XWayland display")
        harness.DISPLAY = self.display
        # XWayland itself starts with its first client.
        wait_until(lambda: run(["xdpyinfo"]).returncode == 0, 60, "XWayland on " + self.display)
        return self

    def __exit__(self, *exc):
        harness.DISPLAY = OUTER
        if self.process.poll() is None:
            self.process.terminate()
            harness.wait_or_kill(self.process)
        self.log.close()
        shutil.rmtree(self.runtime, ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)
        return False


def saver_window():
    out = run(["xwininfo", "-root", "-tree"]).stdout
    m = re.search(r"^\s+(0x[0-9a-f]+) \"Form1\": \(\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)", out, re.M)
    return m and (int(m.group(1), 16), int(m.group(2)), int(m.group(3)))


def strip(path):
    """The top 30 rows of the output, where weston's panel lies."""
    out = path[:-4] + "-strip.png"
    subprocess.run(["convert", path, "-crop", "%dx30+0+0" % OUTPUT[0], "+repage", out], check=True, timeout=60)
    return out


def differing(a, b):
    """Fraction of the pixels that differ by more than 10 %."""
    result = subprocess.run(["compare", "-metric", "AE", "-fuzz", "10%", a, b, "null:"], capture_output=True,
                            text=True, timeout=60)
    return float(result.stderr.split()[0]) / (OUTPUT[0] * 30)


def run_mode(name, end, want, desktop):
    before = layout()
    check("RANDR Emulation: 1" in before, "XWayland marks its output as emulating mode changes")
    with Saver(["/s"], env={"SAVER_DIAGNOSTICS": "1"}) as saver:
        wait_until(lambda: "switched to 800x600 (emulated)" in saver.stderr(), 30, "the switch")
        check(True, "run mode switches to 800 x 600 on the emulated output, by the CRTC alone")
        window = wait_until(saver_window, 30, "the saver's window")[0]
        wait_until(lambda: blue_fraction(shot("wayland-run")) > 0.05, 30, "the scene over weston's output",
                   interval=0.5)
        # Full screen: the picture reaches the output's far corner and covers
        # weston's panel.
        corner = subprocess.run(["convert", shot("wayland-run"), "-crop", "200x150+824+618", "-format",
                                 "%[fx:mean]", "info:"], capture_output=True, text=True).stdout
        check(float(corner) < 0.3, "the scene fills weston's output, the far corner included (%s)" % corner)
        panel = differing(strip(desktop), strip(shot("wayland-run")))
        check(panel > 0.5, "above weston's panel (%.2f of its strip changed)" % panel)
        during = layout()
        if during != before:
            import difflib
            print("\n".join(difflib.unified_diff(before.splitlines(), during.splitlines(), lineterm="")))
        check(during == before, "other clients still see the layout as it was")
        end(saver, window)
        status = saver.wait_exit(20)
        check(status == want, "%s ends the saver with status %d (got %d; %s)" % (name, want, status,
                                                                             saver.stderr()[-2000:]))
    check(layout() == before, "the layout is the same after %s" % name)


def outer_xdotool(*args):
    result = outer("xdotool", *args)
    if result.returncode != 0:
        raise Failure("xdotool %s failed on the outer display: %s" % (" ".join(args), result.stderr.strip()))


def key(saver, window):
    outer_xdotool("key", "a")


def click(saver, window):
    outer_xdotool("mousemove", "512", "384", "click", "1")


def kill(saver, window):
    saver.process.kill()


def nudge():
    """Moves the outer pointer a little.  A nested weston repaints its output
    when something happens there; a window that goes away waits for that."""
    outer("xdotool", "mousemove", "900", "700")
    outer("xdotool", "mousemove", "910", "710")


def preview():
    def desktop_again():
        nudge()
        return blue_fraction(shot("wayland-desktop-again")) == 0

    wait_until(desktop_again, 30, "weston's desktop after the last saver", interval=0.5)
    with HostWindow(320, 240) as host_window, Saver(["/p", str(host_window.id)]) as saver:
        def shown():
            nudge()
            return blue_fraction(shot("wayland-preview")) > 0.01

        wait_until(shown, 30, "the preview on weston's output", interval=0.5)
        check(saver.running(), "the preview shows the scene inside a host window under XWayland")


def test():
    missing = [p for p in ("weston", "Xwayland", "xrandr", "convert") if not shutil.which(p)]
    if missing:
        print("skipped: needs " + ", ".join(missing))
        sys.exit(SKIP)
    global OUTER
    with XServer(width=1280, height=1024):
        OUTER = harness.DISPLAY
        with Weston():
            # weston's desktop as the user sees it before any saver ran.
            desktop = shot("wayland-desktop")
            for name, end, want in (("a key", key, 0), ("a left click", click, 0),
                                    ("SIGKILL", kill, -signal.SIGKILL)):
                run_mode(name, end, want, desktop)
            preview()


if __name__ == "__main__":
    main(test)
