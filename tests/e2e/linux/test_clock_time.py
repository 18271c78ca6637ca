#!/usr/bin/env python3
"""The clock shows the machine's local time: in run mode the digits on the
screen are those the renderer draws for the time read just before and
after the screenshot, in the locale's time format (%X), in the machine's
time zone and in one half an hour off the hour from UTC; a clock an hour
off, or one showing UTC there, does not pass."""

import locale
import os
import sys
import time
from datetime import datetime
from zoneinfo import ZoneInfo

from harness import (ARTIFACTS, Saver, XServer, check, find_windows, host, main, new_pictures, settings_home,
                     stats, wait_until)

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from clock_face import MATCH_LIMIT, ClockRenderer, read_ppm, seconds_between  # noqa: E402

SAVER_RENDER = os.environ.get("SAVER_RENDER", "")
# The saver formats the time by its locale's LC_TIME; the expected texts
# are formatted by the C library under the same one.
LOCALE = "C.UTF-8"
SHOTS = 2
HOUR = 3600

# what, the saver's TZ (None: the machine's own), the zones whose text at
# the same instant must not pass (besides an hour either way).
CASES = [
    ("the machine's time zone", None, []),
    ("Asia/Kolkata, UTC+05:30", "Asia/Kolkata", ["UTC"]),
]


def clock_text(second, zone):
    """The text of the wall-clock second in zone (None: the machine's)."""
    return datetime.fromtimestamp(second, ZoneInfo(zone) if zone else None).strftime("%X")


def shows_local_time(renderer, what, zone, other_zones):
    env = {"LC_ALL": LOCALE}
    if zone:
        env["TZ"] = zone
    tag = (zone or "local").replace("/", "-")
    with Saver(["/s"], config_home=settings_home({"Clock": 1}), env=env) as saver:
        window = wait_until(lambda: find_windows("Form1"), 30, "the saver's window")[0]
        wait_until(lambda: (stats(window) or (0,))[0] > 0.01, 60, "the scene on the screen")
        for n in range(SHOTS):
            before = time.time()
            # Three pictures after the reading: the newest has the state of
            # a tick after it, so its clock text was read after it too.
            new_pictures(window, 3)
            path = os.path.join(ARTIFACTS, "clock-time-%s-%d.ppm" % (tag, n))
            check(host("shot", window, path) is not None, "%s: a screenshot of the saver" % what)
            after = time.time()
            shot = read_ppm(path)
            seconds = {clock_text(s, zone): s for s in seconds_between(before, after)}
            score, text = renderer.best(shot, seconds)
            check(score <= MATCH_LIMIT, "%s, shot %d: the clock shows one of %s: %s (its worst cell differs by "
                  "%.3f, at most %.2f passes)" % (what, n, "/".join(seconds), text, score, MATCH_LIMIT))
            second = seconds[text]
            wrong = [("an hour later", clock_text(second + HOUR, zone)),
                     ("an hour earlier", clock_text(second - HOUR, zone))]
            wrong += [(other, clock_text(second, other)) for other in other_zones]
            for how, other in wrong:
                differs = renderer.mismatch(shot, other)
                check(differs > MATCH_LIMIT and differs >= score + MATCH_LIMIT,
                      "%s, shot %d: %s, %s, does not pass (%.3f)" % (what, n, how, other, differs))
            check(saver.running(), "%s: the saver runs on" % what)
            # The next shot in a later second: the clock goes on.
            wait_until(lambda: time.time() >= second + 1, 10, "the next second")


def test():
    if not SAVER_RENDER:
        print("SAVER_RENDER must name saver-render", file=sys.stderr)
        sys.exit(2)
    locale.setlocale(locale.LC_TIME, LOCALE)
    renderer = ClockRenderer(SAVER_RENDER, os.path.join(ARTIFACTS, "clock-time-drawn"))
    with XServer():
        for what, zone, other_zones in CASES:
            shows_local_time(renderer, what, zone, other_zones)


if __name__ == "__main__":
    main(test)
