#!/usr/bin/env python3
"""As an XScreenSaver hack: drawing with ticks into the window that
XSCREENSAVER_WINDOW or -window-id names, following its size, without
grabbing input or touching the display mode."""

from harness import (HostWindow, host, Saver, XServer, check, child_of, main, new_pictures, run, screen_size,
                     screenshot, settings_home, stats, wait_until, xdotool_ok)

W, H = 320, 240


def size_of(window):
    out = run(["xwininfo", "-id", window]).stdout
    width = [l.split()[-1] for l in out.splitlines() if "Width:" in l]
    height = [l.split()[-1] for l in out.splitlines() if "Height:" in l]
    return (int(width[0]), int(height[0])) if width and height else None


def animates_in(args, env_of, name):
    screen = screen_size()
    # With the clock off only the motion changes the picture.
    with HostWindow(W, H) as host_window, Saver(args(host_window.id), config_home=settings_home({"Clock": 0}),
                                                 env=env_of(host_window.id)) as saver:
        child = wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
        wait_until(lambda: (stats(host_window.id) or (0,))[0] > 0.01, 20, "the scene")
        first = stats(host_window.id)[1]
        wait_until(lambda: stats(host_window.id)[1] != first, 10, "the scene to move")
        check(True, name + ": the scene animates inside the window")
        screenshot(host_window.id, "xscreensaver")

        check(host("grab") == "free", name + ": the keyboard and the pointer are left to the locker")
        xdotool_ok("mousemove", "--window", host_window.id, 20, 20, "click", "1", "key", "a")
        # Two pictures later the saver has read the click and the key.
        new_pictures(host_window.id, 2)
        check(saver.running(), name + ": keys and clicks are the locker's, the saver goes on")

        xdotool_ok("windowsize", host_window.id, 400, 300)
        wait_until(lambda: size_of(child) == (400, 300), 10, "the saver's window to follow")
        check(True, name + ": the saver's window follows the window's size")
        check(screen_size() == screen, name + ": the display mode is untouched")

        saver.process.terminate()
        check(saver.wait_exit(15) == 0, name + ": SIGTERM ends it with status 0")


def ends_when_its_window_goes():
    with HostWindow(W, H) as host_window, Saver(["-root"], env={"XSCREENSAVER_WINDOW": hex(host_window.id)}) as saver:
        wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
        wait_until(lambda: (stats(host_window.id) or (0,))[0] > 0.01, 20, "the scene")
        check(host_window.destroy(), "XScreenSaver's window is destroyed under the running saver")
        status = saver.wait_exit(15)
        check(status == 0, "the saver ends with status 0 (got %d; %s)" % (status, saver.stderr()[-2000:]))


def test():
    with XServer():
        ends_when_its_window_goes()
        animates_in(lambda id: ["-root"], lambda id: {"XSCREENSAVER_WINDOW": hex(id)},
                    "XSCREENSAVER_WINDOW")
        animates_in(lambda id: ["-window-id", str(id)], lambda id: {}, "-window-id")


if __name__ == "__main__":
    main(test)
