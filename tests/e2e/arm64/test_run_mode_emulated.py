#!/usr/bin/env python3
"""The arm64 saver in run mode, under the emulator, on an Xvfb of its own:
it covers the screen, the scene moves from one picture to another, and a
key ends it with status 0.  The program must be an arm64 one, so that the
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


def test():
    check(EMULATOR, "SAVER_EMULATOR names the emulator (%s)" % " ".join(EMULATOR))
    check(elf_machine(SAVER) == EM_AARCH64, "%s is an arm64 program" % SAVER)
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
            # A moving scene changes thousands of pixels between two
            # pictures; a cursor or a stray redraw changes a few.
            enough = WIDTH * HEIGHT // 200
            moved = [0]

            def has_moved():
                moved[0] = differing_pixels(first, shot(window, "run_mode_emulated_2"))
                return moved[0] > enough
            try:
                wait_until(has_moved, MOVE_TIMEOUT, "the scene to move", interval=0.5)
            except Failure as failure:
                raise Failure("%s: %d pixels changed at the last look, more than %d wanted"
                              % (failure, moved[0], enough))
            check(True, "the scene moves: %d of %d pixels changed between two pictures" % (moved[0], WIDTH * HEIGHT))
            check(saver.running(), "the saver still runs")
            xdotool_ok("key", "a")
            status = saver.wait_exit(60)
            check(status == 0, "a letter key ends it with status 0 (got %d; %s)" % (status, saver.stderr()[-2000:]))


if __name__ == "__main__":
    main(test)
