#!/usr/bin/env python3
"""Nothing drawn that nobody can see: a saver drawing into a host's window
(-window-id, -root with XSCREENSAVER_WINDOW) draws no frame while that
window is unmapped or wholly covered by an override-redirect window, its
ticks go on, and it draws again as soon as the window shows; a /p preview
likewise stops and draws its picture again."""

import re

from harness import (HostWindow, Saver, XServer, check, child_of, main, new_pictures, settings_home, stats,
                     wait_until, xdotool_ok)

W, H = 160, 120
RATES = re.compile(r"^ticks/s=(\d+) frames/s=(\d+)(?: \S+)?$")
AGAIN = re.compile(r"^drawing again: first frame ([\d.]+) ms after (\S+(?: on)?)$")


def Cover(x, y, width, height):
    """A black override-redirect window over (x, y, width, height)."""
    return HostWindow(width, height, at=(x, y))


def lines(saver):
    return saver.stderr().splitlines()


def lines_after(saver, text):
    """The saver's lines after the last one equal to text (None before it)."""
    got = lines(saver)
    if text not in got:
        return None
    return got[len(got) - 1 - got[::-1].index(text) + 1:]


def rates(some_lines):
    return [(int(m.group(1)), int(m.group(2))) for m in map(RATES.match, some_lines) if m]


def scene_shows(window):
    return (stats(window) or (0,))[0] > 0.01


def no_frames_while_unseen(saver, why, what):
    """Waits for the note that drawing stopped, then for two whole seconds
    of rates after it: no frame in them, the ticks going on."""
    note = "not drawing: " + why
    wait_until(lambda: lines_after(saver, note) is not None, 20, "%r from the saver" % note)
    # The first second after the note may hold frames from before it.
    seconds = wait_until(lambda: (lambda r: r[1:3] if len(r) >= 3 else None)(rates(lines_after(saver, note))),
                         20, "three seconds of rates after %r" % note)
    check(all(frames == 0 for _, frames in seconds), "%s: no frame while %s %s" % (what, why, seconds))
    check(all(ticks >= 20 for ticks, _ in seconds), "%s: the ticks go on while %s %s" % (what, why, seconds))


def draws_again(saver, window, before, back, what):
    """After the event that shows the window: the saver's first frame, the
    scene in the window, moved on from the picture before it was hidden."""
    def note():
        for line in reversed(lines(saver)):
            m = AGAIN.match(line)
            if m and m.group(2) == back:
                return m
        return None
    m = wait_until(note, 20, "the first frame after %s" % back)
    delay = float(m.group(1))
    check(delay < 1000, "%s: the first frame %.2f ms after %s" % (what, delay, back))
    wait_until(lambda: scene_shows(window), 20, "the scene in the window again")
    after = stats(window)[1]
    check(after != before, "%s: the scene moved on while it was not drawn" % what)
    new_pictures(window, 2)
    check(True, "%s: it animates again" % what)


def unseen_while_embedded(args, env_of, what):
    with HostWindow(W, H) as host_window, Saver(args(host_window.id), config_home=settings_home({"Clock": 0}),
                                                 env=dict(env_of(host_window.id), SAVER_DIAGNOSTICS="1")) as saver:
        wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
        wait_until(lambda: scene_shows(host_window.id), 20, "the scene")
        wait_until(lambda: any(f > 0 for _, f in rates(lines(saver))), 20, "a second with frames")

        before = stats(host_window.id)[1]
        xdotool_ok("windowunmap", host_window.id)
        no_frames_while_unseen(saver, "hidden", what + ", host window unmapped")
        xdotool_ok("windowmap", host_window.id)
        draws_again(saver, host_window.id, before, "shown", what + ", host window mapped again")

        before = stats(host_window.id)[1]
        with Cover(0, 0, W + 40, H + 40):
            no_frames_while_unseen(saver, "covered", what + ", covered by an override-redirect window")
        draws_again(saver, host_window.id, before, "uncovered", what + ", uncovered")

        # Covering only part of it leaves it drawn.
        mark = len(lines(saver))
        with Cover(0, 0, W // 2, H // 2):
            seconds = wait_until(lambda: (lambda r: r[1:3] if len(r) >= 3 else None)(rates(lines(saver)[mark:])),
                                 20, "three seconds of rates")
            check(all(frames > 0 for _, frames in seconds), "%s: half covered, it draws %s" % (what, seconds))
        check(saver.running(), what + ": it runs on")


def preview_draws_its_picture_again():
    with HostWindow(W, H) as host_window, Saver(["/p", str(host_window.id)], env={"SAVER_DIAGNOSTICS": "1"}) as saver:
        wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
        wait_until(lambda: scene_shows(host_window.id), 20, "the scene")
        xdotool_ok("windowunmap", host_window.id)
        wait_until(lambda: "not drawing: hidden" in lines(saver), 20, "the note that the preview is hidden")
        check(True, "/p: drawing stops while the host window is unmapped")
        xdotool_ok("windowmap", host_window.id)
        wait_until(lambda: any(AGAIN.match(l) for l in lines(saver)), 20, "the first frame after shown")
        wait_until(lambda: scene_shows(host_window.id), 20, "the preview's picture again")
        check(True, "/p: the picture is drawn again once the host window is mapped")


def test():
    with XServer():
        unseen_while_embedded(lambda id: ["-window-id", str(id)], lambda id: {}, "-window-id")
        unseen_while_embedded(lambda id: ["-root"], lambda id: {"XSCREENSAVER_WINDOW": hex(id)},
                              "-root in XSCREENSAVER_WINDOW")
        preview_draws_its_picture_again()


if __name__ == "__main__":
    main(test)
