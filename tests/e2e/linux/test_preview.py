#!/usr/bin/env python3
"""Preview mode inside a window of a test host: a still scene, ended by a
left click or by the host window going away; a bad id is refused."""

import time

from harness import (HostWindow, Saver, host, XServer, check, child_of, main, run, screenshot, stats,
                     wait_until)

W, H = 240, 180


def shows_a_still_scene_and_ends_on_a_click():
    with HostWindow(W, H) as host_window, Saver(["/p", str(host_window.id)]) as saver:
        child = wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
        out = run(["xwininfo", "-id", child]).stdout
        check("Relative upper-left X:  0" in out and "Relative upper-left Y:  0" in out
              and "Width: %d" % W in out and "Height: %d" % H in out,
              "a child of the host's window at 0, 0 with its size")
        wait_until(lambda: (stats(host_window.id) or (0,))[0] > 0.01, 20, "the scene")
        first = stats(host_window.id)[1]
        screenshot(host_window.id, "preview")
        time.sleep(1.5)
        check(stats(host_window.id)[1] == first, "the picture stays still (no timer)")
        check(saver.running(), "it keeps running")
        run(["xdotool", "mousemove", "--window", child, W // 2, H // 2])
        wait_until(lambda: (host("cursor") or "").startswith("hidden"), 10, "no pointer shape")
        check(True, "the pointer shows no shape over the preview")

        run(["xdotool", "mousemove", "--window", child, W // 2, H // 2, "click", "1"])
        check(saver.wait_exit(15) == 0, "a left click ends the preview")


def ends_when_the_host_window_goes():
    with HostWindow(W, H) as host_window, Saver(["/p", str(host_window.id)]) as saver:
        wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
        check(host_window.destroy(), "the host destroys its window")
        check(saver.wait_exit(15) == 0, "the saver ends by itself when the window goes")


def a_bad_id_is_refused():
    with Saver(["/p", "12345"]) as saver:
        check(saver.wait_exit(15) == 1, "/p 12345 ends with status 1")
        check("not the id of a window" in saver.stderr(),
              "/p 12345 says that it is not a window: %r" % saver.stderr().strip())
    with Saver(["/p", "abc"]) as saver:
        check(saver.wait_exit(15) == 2 and "window id" in saver.stderr(),
              "/p abc is a usage error (status 2): %r" % saver.stderr().splitlines()[0])


def test():
    with XServer():
        shows_a_still_scene_and_ends_on_a_click()
        ends_when_the_host_window_goes()
        a_bad_id_is_refused()


if __name__ == "__main__":
    main(test)
