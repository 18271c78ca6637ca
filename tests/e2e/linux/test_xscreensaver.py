#!/usr/bin/env python3
"""As an XScreenSaver hack: drawing with ticks into the window that
XSCREENSAVER_WINDOW or -window-id names, following its size, without
grabbing input or touching the display mode."""

import time

from harness import (HostWindow, host, Saver, XServer, check, child_of, main, run, screen_size,
                     screenshot, stats, wait_until)

W, H = 320, 240


def size_of(window):
    out = run(["xwininfo", "-id", window]).stdout
    width = [l.split()[-1] for l in out.splitlines() if "Width:" in l]
    height = [l.split()[-1] for l in out.splitlines() if "Height:" in l]
    return (int(width[0]), int(height[0])) if width and height else None


def animates_in(args, env_of, name):
    screen = screen_size()
    with HostWindow(W, H) as host_window, Saver(args(host_window.id),
                                                 env=env_of(host_window.id)) as saver:
        child = wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
        wait_until(lambda: (stats(host_window.id) or (0,))[0] > 0.01, 20, "the scene")
        first = stats(host_window.id)[1]
        time.sleep(1)
        check(stats(host_window.id)[1] != first, name + ": the scene animates inside the window")
        screenshot(host_window.id, "xscreensaver")

        check(host("grab") == "free", name + ": the keyboard and the pointer are left to the locker")
        run(["xdotool", "mousemove", "--window", host_window.id, 20, 20, "click", "1", "key", "a"])
        time.sleep(0.5)
        check(saver.running(), name + ": keys and clicks are the locker's, the saver goes on")

        run(["xdotool", "windowsize", host_window.id, 400, 300])
        wait_until(lambda: size_of(child) == (400, 300), 10, "the saver's window to follow")
        check(True, name + ": the saver's window follows the window's size")
        check(screen_size() == screen, name + ": the display mode is untouched")

        saver.process.terminate()
        check(saver.wait_exit(15) == 0, name + ": SIGTERM ends it with status 0")


def test():
    with XServer():
        animates_in(lambda id: ["-root"], lambda id: {"XSCREENSAVER_WINDOW": hex(id)},
                    "XSCREENSAVER_WINDOW")
        animates_in(lambda id: ["-window-id", str(id)], lambda id: {}, "-window-id")


if __name__ == "__main__":
    main(test)
