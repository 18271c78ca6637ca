#!/usr/bin/env python3
"""Run mode on a server that offers several modes (Xorg with the dummy
video driver, 1024 x 768 first, 800 x 600 among the rest): the saver
switches to 800 x 600 and the server is back at 1024 x 768 however the
saver ends -- a key, a signal, a crash, SIGKILL.  XScreenSaver's window
leaves the mode alone."""

import os
import signal

from harness import (HostWindow, Saver, check, find_windows, main, new_pictures, on_dummy_xorg, screen_size,
                     screenshot, stats, wait_until, xdotool_ok)

FIRST, SWITCHED = "1024x768", "800x600"
# A crash ends the saver by SIGSEGV; under AddressSanitizer its report ends
# in abort() instead.
CRASHED = {-signal.SIGSEGV, -signal.SIGABRT} if "ASAN_OPTIONS" in os.environ else {-signal.SIGSEGV}


def ends_restore_the_first_mode():
    # name, how, the status it ends with (a signal the saver does not catch
    # ends it by that signal)
    cases = [("a key", lambda s: xdotool_ok("key", "a"), {0}),
             ("SIGTERM", lambda s: s.process.send_signal(signal.SIGTERM), {0}),
             ("SIGINT", lambda s: s.process.send_signal(signal.SIGINT), {0}),
             ("SIGHUP", lambda s: s.process.send_signal(signal.SIGHUP), {0}),
             ("a crash (SIGSEGV)", lambda s: s.process.send_signal(signal.SIGSEGV), CRASHED),
             ("SIGKILL", lambda s: s.process.kill(), {-signal.SIGKILL})]
    for name, stop, want in cases:
        check(screen_size() == FIRST, "the server starts at " + FIRST)
        with Saver(["/s"]) as saver:
            wait_until(lambda: screen_size() == SWITCHED, 20, "the switch to " + SWITCHED)
            window = wait_until(lambda: find_windows("Form1"), 20, "the saver's window")[0]
            wait_until(lambda: (stats(window) or (0, 0, ""))[2] == SWITCHED, 10,
                       "the window to cover the new screen")
            wait_until(lambda: stats(window)[0] > 0.01, 10, "the scene at " + SWITCHED)
            check(True, "run mode switches to %s and shows the scene over it" % SWITCHED)
            if name == "a key":
                screenshot(window, "run_mode_800x600")
            stop(saver)
            status = saver.wait_exit(15)
            check(status in want, "%s ends it with status %s (got %d; %s)" % (name, " or ".join(map(str, sorted(want))),
                                                                            status, saver.stderr()[-2000:]))
            wait_until(lambda: screen_size() == FIRST, 15, FIRST + " after " + name)
            check(True, "the server is back at %s after %s" % (FIRST, name))


def xscreensaver_window_keeps_the_mode():
    with HostWindow(320, 240) as host_window, \
            Saver(["-root"], env={"XSCREENSAVER_WINDOW": str(host_window.id)}) as saver:
        wait_until(lambda: (stats(host_window.id) or (0,))[0] > 0.01, 20, "the scene")
        # A few pictures on, the start-up (where a switch would be) is over.
        new_pictures(host_window.id, 3)
        check(saver.running() and screen_size() == FIRST,
              "inside XScreenSaver's window the mode stays " + FIRST)


def an_old_opengl_switches_nothing():
    # Mesa told to say 1.0: the start stops before any switch, with the
    # reason on standard error (no box waits in run mode).
    with Saver(["/s"], env={"MESA_GL_VERSION_OVERRIDE": "1.0"}) as saver:
        status = saver.wait_exit(30)
        check("Need at least OpenGL version 1.1" in saver.stderr(), "with OpenGL 1.0 standard error says why")
        check(not find_windows("saver"), "no message box waits")
        check(status == 1 and screen_size() == FIRST,
              "the saver ends with status 1 (got %d), the mode still %s" % (status, FIRST))


def test():
    def both():
        ends_restore_the_first_mode()
        xscreensaver_window_keeps_the_mode()
        an_old_opengl_switches_nothing()
    on_dummy_xorg(both)


if __name__ == "__main__":
    main(test)
