#!/usr/bin/env python3
"""Run mode where Xinerama joins screens that RandR lists as one monitor
(Xephyr with two screens and +xinerama, as Xorg set-ups joined by Xinerama
are): the scene fills the first head, the second is black, no desktop
pixel shows.

With two 1024 x 768 heads the screen is 2048 x 768, beyond the largest
size the server can set (1600 x 1200): a switch to 800 x 600 could not be
taken back, so none is made -- the diagnostics say why -- and the screen
keeps its size while the saver runs and after it, however it ends."""

import signal

from harness import Failure, NestedXServer, Saver, check, host, main, run, wait_until
from test_monitors import DESKTOP, cover_windows, judge, root_shot

# name, Xephyr's screens, the heads they make, whether the server could
# take a switch back
LAYOUTS = [
    ("two 800 x 600 heads", ["-screen", "800x600", "-screen", "800x600"],
     {"head 1": (0, 0, 800, 600), "head 2": (800, 0, 800, 600)}),
    ("two 1024 x 768 heads", ["-screen", "1024x768", "-screen", "1024x768"],
     {"head 1": (0, 0, 1024, 768), "head 2": (1024, 0, 1024, 768)}),
]


def randr_mode():
    """The mode RandR's one output shows, as xrandr prints it ("1024x768")."""
    for line in run(["xrandr"]).stdout.splitlines():
        if "*" in line:
            return line.split()[0]
    return None


def one_run(name, heads, end, signal_number=None):
    size, mode = host("size"), randr_mode()
    with Saver(["/s"], env={"SAVER_DIAGNOSTICS": "1"}) as saver:
        problems = []

        def covered():
            shot = root_shot("%s-%s" % (name, end))
            outside = [h for h, (x, y, w, hh) in heads.items() if x + w > shot[0] or y + hh > shot[1]]
            problems[:] = ["the screen (%dx%d) no longer holds %s" % (shot[0], shot[1], outside[0])
                           if outside else judge(shot, heads, "head 1")]
            return problems[0] is None or not saver.running()

        try:
            wait_until(covered, 40, "the scene on the first head, the second black", interval=0.2)
        except Failure:
            raise Failure("%s: %s" % (name, problems[0]))
        check(saver.running(), "%s: the saver runs (%s)" % (name, saver.stderr().strip()[-300:]))
        check(problems[0] is None, "%s: the scene fills the first head, the second is black, no desktop pixel"
              % name)
        check(cover_windows() == [heads["head 2"]], "%s: one cover, over the second head: %s"
              % (name, cover_windows()))
        check(host("size") == size and randr_mode() == mode,
              "%s: the screen keeps %s and the mode %s while it runs (%s, %s)"
              % (name, size, mode, host("size"), randr_mode()))
        wait_until(lambda: "kept the desktop's mode: " in saver.stderr(), 20, "the diagnostics' reason")
        reason = [l for l in saver.stderr().splitlines() if l.startswith("kept the desktop's mode: ")][0]
        check(True, "%s: the diagnostics say %r" % (name, reason))
        if signal_number is None:
            run(["xdotool", "key", "a"])
        else:
            saver.process.send_signal(signal_number)
        # SIGTERM ends it the ordinary way; SIGKILL leaves it to the guardian.
        wanted = -signal.SIGKILL if signal_number == signal.SIGKILL else 0
        status = saver.wait_exit(20)
        check(status == wanted, "%s: %s ends the saver with status %s (%s)" % (name, end, wanted, status))
    # A killed saver's guardian puts back what it switched, a moment later.
    wait_until(lambda: host("size") == size and randr_mode() == mode, 15,
               "%s: after %s the screen %s at %s as before" % (name, end, size, mode))
    check(True, "%s: after %s the screen is %s at %s as before" % (name, end, size, mode))
    return reason


def test():
    for name, screens, heads in LAYOUTS:
        with NestedXServer(screens + ["+xinerama"]):
            run(["xsetroot", "-solid", DESKTOP])
            reason = one_run(name, heads, "a key")
            if name == "two 1024 x 768 heads":
                check("outside the sizes the server can set" in reason,
                      "%s: the reason names the screen beyond the server's sizes" % name)
                one_run(name, heads, "SIGKILL", signal.SIGKILL)
                one_run(name, heads, "SIGTERM", signal.SIGTERM)


if __name__ == "__main__":
    main(test)
