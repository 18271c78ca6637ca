#!/usr/bin/env python3
"""Nothing drawn while the monitor is off: in each placement (-window-id,
-root with XSCREENSAVER_WINDOW, a /p preview, /s) the saver draws no frame
while the server's DPMS says the monitor sleeps: its ticks go on and the
picture stays still (a preview's grown window stays undrawn), and it draws
the moving scene (the preview's pose) again once the monitor is on.

No X server the tests can start has DPMS, so the server's answers come from
a stand-in preloaded into the saver (dpms_stand_in.cpp) that reads the
power level from a file this test writes."""

import os
import tempfile

from harness import (Failure, HostWindow, Saver, XServer, check, child_of, find_windows, main, settings_home, stats,
                     wait_until, xdotool_ok)
from test_unseen import AGAIN, draws_again, lines, lines_after, no_frames_while_unseen, rates, scene_shows

W, H = 160, 120
STAND_IN = os.environ.get("DPMS_STAND_IN_LIB", "")


class Monitor:
    """The power level the stand-in answers, in a file of its own."""

    def __init__(self):
        fd, self.path = tempfile.mkstemp(prefix="dpms-", suffix=".txt")
        os.close(fd)
        self.set("on")

    def set(self, state):
        # Written aside and renamed: the saver never reads half a file.
        with open(self.path + ".new", "w") as f:
            f.write(state + "\n")
        os.replace(self.path + ".new", self.path)

    def env(self):
        preload = " ".join(p for p in (STAND_IN, os.environ.get("LD_PRELOAD", "")) if p)
        return {"LD_PRELOAD": preload, "DPMS_STAND_IN": self.path, "SAVER_DIAGNOSTICS": "1"}

    def asked(self):
        """How many times the saver asked for the power level."""
        try:
            return os.path.getsize(self.path + ".asked")
        except OSError:
            return 0

    def remove(self):
        for path in (self.path, self.path + ".asked"):
            if os.path.exists(path):
                os.remove(path)


def still_while_off(saver, window, what):
    """The picture at the start of two more seconds without frames is the
    picture at their end."""
    before = stats(window)[1]
    mark = len(lines(saver))
    seconds = wait_until(lambda: (lambda r: r if len(r) >= 2 else None)(rates(lines(saver)[mark:])), 20,
                         "two more seconds of rates")
    after = stats(window)[1]
    check(all(frames == 0 for _, frames in seconds), "%s: still no frame %s" % (what, seconds))
    check(after == before, "%s: the picture stands still while the monitor is off" % what)


def sleeps_and_wakes(saver, window, monitor, off, on, what):
    """The monitor goes to `off`, then to `on` (the stand-in's words)."""
    wait_until(lambda: scene_shows(window), 20, "the scene")
    wait_until(lambda: any(f > 0 for _, f in rates(lines(saver))), 20, "a second with frames")
    check(lines_after(saver, "not drawing: monitor off") is None, what + ": drawing while the monitor is on")
    # The picture a moment before the monitor sleeps: once it wakes the
    # scene must have moved on from it.
    before = stats(window)[1]
    monitor.set(off)
    no_frames_while_unseen(saver, "monitor off", "%s, monitor %s" % (what, off))
    still_while_off(saver, window, "%s, monitor %s" % (what, off))
    monitor.set(on)
    draws_again(saver, window, before, "monitor on", "%s, monitor %s again" % (what, on))
    check(saver.running(), what + ": it runs on")


def preview_sleeps_and_wakes(saver, window, monitor, off, on, what):
    """A preview draws one still pose, again when its host window changes
    size: while the monitor is off the window grown is not drawn anew;
    once on, the pose fills it."""
    wait_until(lambda: scene_shows(window), 20, "the preview's picture")
    last = [None]

    def settled():
        now = stats(window)
        same, last[0] = now == last[0], now
        return same and now
    lit = wait_until(settled, 20, "the preview's still pose", interval=0.3)[0]
    monitor.set(off)
    wait_until(lambda: lines_after(saver, "not drawing: monitor off") is not None, 20,
               "'not drawing: monitor off' from the saver")
    check(True, "%s, monitor %s: drawing stops" % (what, off))
    mark = len(lines(saver))
    grown = (W * 5 // 4, H * 5 // 4)
    xdotool_ok("windowsize", window, *grown)

    def child_grown():
        child = child_of(window)
        return child and (stats(child) or (0, "", ""))[2] == "%dx%d" % grown
    wait_until(child_grown, 20, "the preview's window grown with it")
    # Two more looks at the monitor: the saver has gone round its loop,
    # where a frame for the new size would be drawn, since.
    asked = monitor.asked()
    wait_until(lambda: monitor.asked() >= asked + 2, 20, "the saver to look at the monitor twice more")
    bare = stats(window)[0]
    check(bare < 0.8 * lit and not any(AGAIN.match(l) for l in lines(saver)[mark:]),
          "%s, monitor %s: the grown window is not drawn (%.1f%% lit, the pose %.1f%%)"
          % (what, off, bare * 100, lit * 100))
    monitor.set(on)
    wait_until(lambda: any((m := AGAIN.match(l)) and m.group(2) == "monitor on" for l in lines(saver)[mark:]), 20,
               "the first frame after monitor on")
    wait_until(lambda: stats(window)[0] > 0.95 * lit, 20, "the pose over the whole grown window")
    check(True, "%s, monitor %s again: the pose is drawn over the whole window" % (what, on))


# Placement, its arguments for the host window's id (None: run mode), its
# environment, what it shows (a moving scene or a preview's still pose),
# and the power levels that put the monitor to sleep and wake it (DPMS
# turned off on the server wakes it too).
PLACEMENTS = [
    ("-window-id", lambda id: ["-window-id", str(id)], lambda id: {}, sleeps_and_wakes, "off", "on"),
    ("-root in XSCREENSAVER_WINDOW", lambda id: ["-root"], lambda id: {"XSCREENSAVER_WINDOW": hex(id)},
     sleeps_and_wakes, "standby", "on"),
    ("/p", lambda id: ["/p", str(id)], lambda id: {}, preview_sleeps_and_wakes, "suspend", "on"),
    ("/s", None, lambda id: {}, sleeps_and_wakes, "off", "off disabled"),
]


def test():
    if not os.path.exists(STAND_IN):
        raise Failure("DPMS_STAND_IN_LIB must name the DPMS stand-in library")
    with XServer():
        for what, args, env_of, watch, off, on in PLACEMENTS:
            monitor = Monitor()
            try:
                # With the clock off only the motion changes the picture.
                home = settings_home({"Clock": 0})
                if args is None:
                    with Saver(["/s"], config_home=home, env=monitor.env()) as saver:
                        window = wait_until(lambda: find_windows("Form1"), 20, "the saver's window")[0]
                        watch(saver, window, monitor, off, on, what)
                    continue
                with HostWindow(W, H) as host_window, \
                        Saver(args(host_window.id), config_home=home,
                              env=dict(env_of(host_window.id), **monitor.env())) as saver:
                    wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
                    watch(saver, host_window.id, monitor, off, on, what)
            finally:
                monitor.remove()


if __name__ == "__main__":
    main(test)
