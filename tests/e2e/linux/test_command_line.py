#!/usr/bin/env python3
"""The command line table as the host's screen-saver service uses it."""

import re
import time

from harness import HostWindow, RootWatcher, Saver, XServer, check, find_windows, host, main, new_pictures, run, screen_size, wait_until, xdotool_ok

# A tolerant band around the 100 ticks a second of a 10 ms timer: a timer
# ten times too slow, or one that does not wait at all, falls outside.
TICKS_LOW, TICKS_HIGH = 40, 110


def mode_shown(saver):
    """"configure" once the Properties dialog shows, "run" once the
    full-screen window does."""
    if find_windows("Properties"):
        return "configure"
    if find_windows("Form1"):
        return "run"
    return None if saver.running() else "ended"


def end(saver, mode):
    if mode == "configure":
        host("close", find_windows("Properties")[0])
    else:
        run(["xdotool", "key", "q"])
    return saver.wait_exit(15)


def each_command_line_starts_its_mode():
    cases = [([], "configure"), (["/c"], "configure"), (["-C"], "configure"),
             (["/c:1234"], "configure"), (["/c", "99"], "configure"),
             (["/s"], "run"), (["-root"], "run"), (["-no-clock"], "run")]
    for args, want in cases:
        with Saver(args) as saver:
            got = wait_until(lambda: mode_shown(saver), 60, "a mode for %s" % args)
            check(got == want, "%s starts %s mode" % (" ".join(args) or "no arguments", want))
            status = end(saver, got)
            check(status == 0, "%s ends with status 0 (%r; %s)" % (" ".join(args) or "no arguments", status,
                                                                 saver.stderr()[-2000:]))


def usage_errors_leave_the_display_alone():
    for args in (["/p"], ["x"], ["/x", "5"], [""], ["/p", "0"]):
        # Watched while the saver runs: a window it made and took away
        # again before it ended is counted too.
        with RootWatcher() as watcher, Saver(args) as saver:
            check(saver.wait_exit(15) == 2, "%r is a usage error: status 2" % args)
            seen = watcher.seen()
            check("Usage:" in saver.stderr() and seen["creates"] == 0,
                  "%r: usage on standard error, no window made (%r)" % (args, seen))
    # Ids no X window can have are refused before any display is opened:
    # here there is none to open.
    for args in (["/p", "0x20000000"], ["/p", "18446744073709551615"], ["/c:0x8000000000000000"],
                 ["/a", "0x8000000000000000"], ["-window-id", "18446744073709551616"]):
        with Saver(args, env={"DISPLAY": ":no-such-display"}) as saver:
            status = saver.wait_exit(15)
            check(status == 2, "%r is a usage error: status 2 (%r)" % (args, status))
            check("is no X window id" in saver.stderr() and "Usage:" in saver.stderr(),
                  "%r: the id named and the usage on standard error: %r" % (args, saver.stderr()[-300:]))


def change_password_ends_at_once():
    with Saver(["/a", "1234"]) as saver:
        check(saver.wait_exit(15) == 0, "/a 1234 ends at once with status 0")
        check("no screen-saver password" in saver.stderr(),
              "/a says this host has no password of the saver's own: %r" % saver.stderr().strip())


def without_a_display():
    # DISPLAY unset or empty: the saver says none is set and how to name
    # one; a display named but not there is named back.
    none_set = ["No X display is set", "-display :0"]
    cases = [("DISPLAY unset", {"DISPLAY": None}, none_set),
             ("DISPLAY empty", {"DISPLAY": ""}, none_set),
             ("DISPLAY=:no-such-display", {"DISPLAY": ":no-such-display"},
              ['Cannot open the X display ":no-such-display"'])]
    for what, env, said in cases:
        with Saver(["/a", "1234"], env=env) as saver:
            check(saver.wait_exit(15) == 0 and "no screen-saver password" in saver.stderr(),
                  "with %s /a still ends with status 0 and its message" % what)
        for args in (["/s"], ["/c"]):
            with Saver(args, env=env) as saver:
                status, err = saver.wait_exit(15), saver.stderr()
                check(status == 1 and all(s in err for s in said),
                      "with %s %s ends with status 1 and says %r (status %d, %r)" % (what, args[0], said, status,
                                                                                    err[-300:]))


def diagnostics_switch():
    pattern = re.compile(r"^ticks/s=(\d+) frames/s=(\d+)$", re.M)
    with Saver(["/s"], env={"SAVER_DIAGNOSTICS": "1"}) as saver:
        line = wait_until(lambda: pattern.search(saver.stderr()), 15, "a diagnostics line")
        check(True, "SAVER_DIAGNOSTICS=1 reports %r once a second" % line.group(0))
        # Xvfb offers its one mode alone: the saver keeps it, and says so.
        size = screen_size()
        kept = "kept the desktop's mode %s at 24 bits: asked for 800x600 at 16 bits or more, and the desktop's " \
               "is the closest" % size
        check(kept in saver.stderr().splitlines() and "switched to" not in saver.stderr(),
              "on a %s screen with no other mode the diagnostics say %r, not that it switched: %r"
              % (size, kept, saver.stderr()[:400]))
        xdotool_ok("key", "q")
        check(saver.wait_exit(15) == 0, "a key ends the saver with status 0")
    # The rate, where frames cost next to nothing (a small window): one tick
    # each 10 ms, the next after the frame it caused, so about 100 a second,
    # fewer on a loaded machine and while it starts, never many more.
    with HostWindow(32, 24) as host_window, \
            Saver(["-window-id", str(host_window.id)], env={"SAVER_DIAGNOSTICS": "1"}) as saver:
        def rates():
            return [int(ticks) for ticks, _ in pattern.findall(saver.stderr())]
        wait_until(lambda: any(r >= TICKS_LOW for r in rates()), 30, "a second with %d ticks or more" % TICKS_LOW)
        check(max(rates()) <= TICKS_HIGH, "the motion ticks about 100 times a second, never more (%r)" % rates())
        saver.process.terminate()
        check(saver.wait_exit(15) == 0, "SIGTERM ends it with status 0")
    with Saver(["/s"]) as saver:
        window = wait_until(lambda: find_windows("Form1"), 20, "the saver's window")[0]
        # A line would come each second the loop runs: give it two, then
        # see the loop go round after them.
        started = time.monotonic()
        wait_until(lambda: time.monotonic() - started > 2, 5, "two seconds of running")
        new_pictures(window, 2)
        xdotool_ok("key", "q")
        check(saver.wait_exit(15) == 0, "a key ends the saver with status 0")
        check(saver.stderr() == "", "without the switch the saver writes nothing")


def test():
    without_a_display()
    with XServer():
        change_password_ends_at_once()
        usage_errors_leave_the_display_alone()
        diagnostics_switch()
        each_command_line_starts_its_mode()


if __name__ == "__main__":
    main(test)
