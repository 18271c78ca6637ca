#!/usr/bin/env python3
"""-fps writes the frame rate the saver draws at: over several seconds the
number in the lower left corner holds to the frames per second the
diagnostics count, and the picture shows that very number.

The number is read twice: from the overlay's own record (with
SAVER_DIAGNOSTICS=1 it writes each new text as "fps overlay: FPS: 59.9"),
and from the window's pixels, which must be the glyphs of one of the texts
recorded around the moment they were read (drawn here with the server's
own font by overlay_text)."""

import os
import re

from harness import (ARTIFACTS, Failure, HostWindow, Saver, XServer, check, child_of, find_windows, host, main,
                     new_pictures, read_ppm, run, settings_home, stats, wait_until)

OVERLAY_TEXT = os.environ.get("OVERLAY_TEXT", "")
FPS_TEXT = (255, 255, 51)  # the overlay's colour
RECORD = re.compile(r"^fps overlay: (FPS: (?:\.\.\.|\d+\.\d))$")
RATES = re.compile(r"^ticks/s=\d+ frames/s=(\d+)(?: \S+)?$")
SECONDS = 6  # overlay numbers to hold to the diagnostics


def events(saver):
    """The saver's records and rates in the order written: ("text", "FPS:
    12.5") and ("rate", 12)."""
    out = []
    for line in saver.stderr().splitlines():
        m = RECORD.match(line)
        if m:
            out.append(("text", m.group(1)))
            continue
        m = RATES.match(line)
        if m:
            out.append(("rate", int(m.group(1))))
    return out


def texts(saver):
    return [value for kind, value in events(saver) if kind == "text"]


def ink(rows):
    """The rows of a mask ('#' ink) cut to the box of its ink; None when
    there is none."""
    marked = [y for y, row in enumerate(rows) if "#" in row]
    if not marked:
        return None
    left = min(row.index("#") for row in rows if "#" in row)
    right = max(row.rindex("#") for row in rows if "#" in row)
    return [row[left:right + 1] for row in rows[marked[0]:marked[-1] + 1]]


def glyphs(text):
    """text as the overlay draws it, cut to its ink."""
    result = run([OVERLAY_TEXT, text])
    if result.returncode != 0:
        raise Failure("overlay_text failed: " + result.stderr)
    return ink(result.stdout.splitlines()[1:])


def shown_text(window, name):
    """The overlay's pixels in the lower left corner of window, cut to their
    ink."""
    ppm = os.path.join(ARTIFACTS, name + ".ppm")
    if host("shot", window, ppm) is None:
        raise Failure("no picture of window 0x%x" % window)
    width, height, pixels = read_ppm(ppm)
    rows = []
    for y in range(max(0, height - 80), height):
        row = ""
        for x in range(0, min(width, 400)):
            i = 3 * (y * width + x)
            row += "#" if tuple(pixels[i:i + 3]) == FPS_TEXT else "."
        rows.append(row)
    return ink(rows)


def holds_to_the_diagnostics(saver, what):
    """Each measured number lies within the frames/s of the diagnostics'
    seconds on either side of it, and their means agree."""
    def enough():
        got = events(saver)
        numbers = [i for i, (kind, value) in enumerate(got) if kind == "text" and value != "FPS: ..."]
        # One rates line after the last number that is held.
        return got if len(numbers) > SECONDS and got[-1][0] == "rate" else None
    got = wait_until(enough, 60, "%d seconds of the overlay's numbers" % (SECONDS + 1))
    held, rates = [], []
    for i, (kind, value) in enumerate(got):
        if kind != "text" or value == "FPS: ...":
            continue
        before = [v for k, v in got[:i] if k == "rate"]
        after = [v for k, v in got[i + 1:] if k == "rate"]
        if not before or not after:
            continue
        number = float(value.split()[1])
        # The overlay's second straddles those two; on a busy machine the
        # rate changes within a second too.
        low, high = min(before[-1], after[0]), max(before[-1], after[0])
        check(0.75 * low - 3 <= number <= 1.25 * high + 3,
              "%s: %r within the frames/s on either side (%d, %d)" % (what, value, before[-1], after[0]))
        held.append(number)
        rates += [before[-1], after[0]]
    check(len(held) >= SECONDS - 1, "%s: %d of the overlay's numbers held to the diagnostics" % (what, len(held)))
    mean, mean_rate = sum(held) / len(held), sum(rates) / len(rates)
    check(mean_rate > 0 and abs(mean - mean_rate) <= 2 + 0.1 * mean_rate,
          "%s: the overlay's mean %.1f is the diagnostics' %.1f frames/s" % (what, mean, mean_rate))


def the_picture_shows_the_number(saver, window, what):
    """Two pictures of the corner, each the glyphs of a text recorded just
    before or while it was taken, a measured number."""
    read = []
    for look in range(2):
        count = len(texts(saver))
        # After a new measurement, so that the text drawn is a number; its
        # record comes just before the frame it is drawn in, so the picture
        # is read once a frame after that is on the screen.
        wait_until(lambda: len(texts(saver)) > count, 20, "a new number on the overlay")
        new_pictures(window, 1)
        shown = shown_text(window, "frame_rate-%s-%d" % (what.strip("-/").replace(" ", "_"), look))
        candidates = texts(saver)[count:]
        matches = [t for t in candidates if t != "FPS: ..." and glyphs(t) == shown]
        check(shown is not None and matches,
              "%s: the corner shows %s (one of %s, drawn with the server's glyphs)"
              % (what, matches[0] if matches else "none of those texts", candidates))
        read.append(matches[0])
    return read


# Placement, window size (None: the screen, in run mode).
PLACEMENTS = [("-window-id", (640, 360)), ("/s", None)]


def test():
    if not os.path.exists(OVERLAY_TEXT):
        raise Failure("OVERLAY_TEXT must name the overlay_text program")
    with XServer(1024, 768):
        for what, size in PLACEMENTS:
            home = settings_home({"Clock": 0})
            env = {"SAVER_DIAGNOSTICS": "1"}
            if size is None:
                with Saver(["/s", "-fps"], config_home=home, env=env) as saver:
                    window = wait_until(lambda: find_windows("Form1"), 20, "the saver's window")[0]
                    wait_until(lambda: (stats(window) or (0,))[0] > 0.01, 20, "the scene")
                    check(stats(window)[2] == "1024x768", "/s covers the 1024x768 screen")
                    the_picture_shows_the_number(saver, window, what)
                    holds_to_the_diagnostics(saver, what)
                continue
            with HostWindow(*size) as host_window, \
                    Saver(["-window-id", str(host_window.id), "-fps"], config_home=home, env=env) as saver:
                wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
                wait_until(lambda: (stats(host_window.id) or (0,))[0] > 0.01, 20, "the scene")
                the_picture_shows_the_number(saver, host_window.id, "%s %dx%d" % ((what,) + size))
                holds_to_the_diagnostics(saver, "%s %dx%d" % ((what,) + size))


if __name__ == "__main__":
    main(test)
