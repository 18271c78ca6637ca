#!/usr/bin/env python3
"""Monitors that come and go while run mode runs (a laptop docked or
undocked, a monitor that drops off in its sleep; Xorg's dummy driver, the
change made with xrandr as a tool such as autorandr would): one turned on
gets a black cover at once, one turned off loses its cover, and at the end
only the saver's own switch is taken back -- the monitor stays as it was
left, on or off, whether the saver ends with a key or is killed."""

from harness import Failure, Saver, check, main, run, wait_until
from test_monitors import (ENDINGS, cover_windows, desktop_everywhere, judge, layout, monitors,
                           on_multi_monitor_xorg, root_shot, set_up, wait_running, xrandr)

PRIMARY = "DUMMY0"
SIDE_BY_SIDE = [["--output", "DUMMY1", "--mode", "1024x768", "--right-of", "DUMMY0"],
                ["--output", "DUMMY0", "--primary"]]
THIRD_ON = ["--output", "DUMMY2", "--mode", "800x600", "--right-of", "DUMMY1"]
THIRD_OFF = ["--output", "DUMMY2", "--off"]
ENDS = [e for e in ENDINGS if e.__name__ in ("key", "sigkill")]

# name, the change made during the run, the change that undoes it, the
# monitors with the saver running after it
CHANGES = [
    ("a monitor turned on during the run", THIRD_ON, THIRD_OFF,
     {"DUMMY0": (0, 0, 800, 600), "DUMMY1": (1024, 0, 1024, 768), "DUMMY2": (2048, 0, 800, 600)}),
    ("a monitor turned off during the run", THIRD_OFF, THIRD_ON,
     {"DUMMY0": (0, 0, 800, 600), "DUMMY1": (1024, 0, 1024, 768)}),
]


def covers_fit(expected):
    """None when every mapped cover lies on a monitor other than the
    primary, and every such monitor has one; else what is wrong."""
    covers = cover_windows()
    others = {n: r for n, r in expected.items() if n != PRIMARY}
    for c in covers:
        if not any(r[0] <= c[0] and r[1] <= c[1] and c[0] + c[2] <= r[0] + r[2] and c[1] + c[3] <= r[1] + r[3]
                   for r in others.values()):
            return "a cover at %s lies on no other monitor (%s)" % (c, covers)
    for n, r in others.items():
        if not any(c[:2] == r[:2] for c in covers):
            return "%s has no cover (%s)" % (n, covers)
    return None


def one_change(name, change, expected, after, end):
    start = monitors()
    desktop_everywhere(name)
    with Saver(["/s"]) as saver:
        wait_running(saver, name, PRIMARY, start)
        xrandr(*change)
        wait_until(lambda: monitors() == expected, 15, "the change to take: %s" % expected)
        problems = [None]

        def followed():
            problems[0] = covers_fit(expected) or judge(root_shot(name), expected, PRIMARY)
            return problems[0] is None

        try:
            wait_until(followed, 15, "the covers to follow", interval=0.2)
        except Failure:
            raise Failure("%s: %s" % (name, problems[0]))
        check(saver.running(), "%s: the saver runs on" % name)
        check(True, "%s: the covers follow, no desktop pixel shows, the scene stays on the primary" % name)
        status = end(saver, expected, PRIMARY)
        check(saver.wait_exit(20) == status,
              "%s ends the saver with status %s (%s)" % (end.__doc__, status, saver.stderr().strip()))
    wait_until(lambda: layout() == after, 15, "the layout as the change left it, the primary's mode put back")
    check(True, "%s, then %s: the monitor stays as it was left; only the saver's switch is put back" %
          (name, end.__doc__))


def test():
    def body(server):
        for name, change, undo, expected in CHANGES:
            with server():
                # The dummy driver reports an output connected from the
                # first time it is lit: light the third once beforehand.
                set_up(SIDE_BY_SIDE + [THIRD_ON] + ([THIRD_OFF] if change == THIRD_ON else []))
                before = layout()
                # What the change makes of the desktop when no saver runs.
                xrandr(*change)
                after = layout()
                for end in ENDS:
                    xrandr(*undo)
                    check(layout() == before, "%s: the layout before the run again" % name)
                    one_change(name, change, expected, after, end)
    on_multi_monitor_xorg(body)


if __name__ == "__main__":
    main(test)
