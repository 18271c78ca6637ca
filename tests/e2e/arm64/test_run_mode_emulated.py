#!/usr/bin/env python3
"""The arm64 saver in run mode, under the emulator, on an Xvfb of its own
and natively on a headless sway: it covers the screen, the scene moves
from one picture to another, and a key ends it with status 0.  The program must be an arm64 one, so that the
check cannot pass on the build machine's own saver."""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "linux"))
from harness import (EMULATOR, SAVER, Failure, Saver, XServer, check, find_windows, host, main, read_ppm,  # noqa: E402
                     settings_home, stats, wait_until, xdotool_ok, ARTIFACTS)

WIDTH, HEIGHT = 800, 600
EM_AARCH64 = 183  # e_machine of an arm64 ELF file
# Everything waits on progress; these are only the ends of patience on a
# busy two-core machine, where the emulated saver draws a frame in seconds.
START_TIMEOUT = 180
MOVE_TIMEOUT = 120


def elf_machine(path):
    with open(path, "rb") as f:
        header = f.read(20)
    if header[:4] != b"\x7fELF":
        return None
    return int.from_bytes(header[18:20], "little" if header[5] == 1 else "big")


def shot(window, name):
    path = os.path.join(ARTIFACTS, name + ".ppm")
    if host("shot", window, path) is None:
        raise Failure("the test host could not save the window as %s" % name)
    return read_ppm(path)[2]


def differing_pixels(a, b):
    return sum(1 for i in range(0, min(len(a), len(b)), 3) if a[i:i + 3] != b[i:i + 3])


def lit_share(pixels):
    """The share of pixels (every 7th looked at) brighter than dark grey."""
    looked = range(0, len(pixels) - 2, 3 * 7)
    return sum(1 for i in looked if max(pixels[i:i + 3]) > 40) / max(1, len(looked))


def moves(first, later, what):
    """Waits until later() differs from first in enough pixels."""
    # A moving scene changes thousands of pixels between two pictures; a
    # cursor or a stray redraw changes a few.
    enough = WIDTH * HEIGHT // 200
    moved = [0]

    def has_moved():
        moved[0] = differing_pixels(first, later())
        return moved[0] > enough
    try:
        wait_until(has_moved, MOVE_TIMEOUT, what + ": the scene to move", interval=0.5)
    except Failure as failure:
        raise Failure("%s: %d pixels changed at the last look, more than %d wanted" % (failure, moved[0], enough))
    check(True, "%s: the scene moves: %d of %d pixels changed between two pictures" % (what, moved[0], WIDTH * HEIGHT))


def on_sway():
    """The Wayland shell, on a headless sway's one output."""
    import sway_session  # tests/support, on the path harness sets
    with sway_session.Sway(outputs=((WIDTH, HEIGHT),), artifacts=ARTIFACTS, name="sway-arm64") as session:
        output = session.outputs()[0]["name"]
        with Saver(["/s"], config_home=settings_home({"Clock": 0}), env={"SAVER_DIAGNOSTICS": "1"},
                   session=session) as saver:
            scene = "output %s: %dx%d pixels, scale 1, scene" % (output, WIDTH, HEIGHT)
            wait_until(lambda: scene in saver.stderr() or not saver.running(), START_TIMEOUT,
                       "sway: the saver's scene on " + output)
            check(saver.running() and "shell: wayland (layer shell v" in saver.stderr(),
                  "sway: the saver runs on the Wayland shell (%s)" % saver.stderr()[-2000:])
            path = os.path.join(ARTIFACTS, "run_mode_emulated_sway.ppm")
            picture = lambda: session.shot(output, path)[2]
            wait_until(lambda: lit_share(picture()) > 0.01, START_TIMEOUT, "sway: a scene that is not black",
                       interval=0.5)
            moves(picture(), picture, "sway")
            check(saver.running(), "sway: the saver still runs")
            result = session.run(["wtype", "-s", "200", "a"])
            check(result.returncode == 0, "sway: wtype types (%s)" % result.stderr.strip())
            status = saver.wait_exit(60)
            check(status == 0, "sway: a letter key ends it with status 0 (got %d; %s)" % (status, saver.stderr()[-2000:]))


def test():
    check(EMULATOR, "SAVER_EMULATOR names the emulator (%s)" % " ".join(EMULATOR))
    check(elf_machine(SAVER) == EM_AARCH64, "%s is an arm64 program" % SAVER)
    on_sway()
    with XServer(WIDTH, HEIGHT):
        # The clock is off: only the motion changes the picture.
        with Saver(["/s"], config_home=settings_home({"Clock": 0})) as saver:
            window = wait_until(lambda: find_windows("Form1") or not saver.running(), START_TIMEOUT,
                                "the saver's window")
            check(saver.running(), "the saver runs (%s)" % saver.stderr()[-2000:])
            window = window[0]
            wait_until(lambda: (stats(window) or (0,))[0] > 0.01, START_TIMEOUT, "a scene that is not black")
            lit, _, size = stats(window)
            check(size == "%dx%d" % (WIDTH, HEIGHT), "the window covers the %dx%d screen" % (WIDTH, HEIGHT))
            check(host("grab") == "taken", "the keyboard and the pointer are grabbed")
            first = shot(window, "run_mode_emulated_1")
            moves(first, lambda: shot(window, "run_mode_emulated_2"), "Xvfb")
            check(saver.running(), "the saver still runs")
            xdotool_ok("key", "a")
            status = saver.wait_exit(60)
            check(status == 0, "a letter key ends it with status 0 (got %d; %s)" % (status, saver.stderr()[-2000:]))


if __name__ == "__main__":
    main(test)
