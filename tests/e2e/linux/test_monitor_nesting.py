#!/usr/bin/env python3
"""Run mode over monitors inside one another (Xorg's dummy driver): a
smaller monitor inside the primary, the primary inside a larger one.  The
scene's window stays above every black cover, the primary's area shows the
moving scene, what the other monitor shows beside it is black, no desktop
pixel shows, and the layout comes back exactly after a key, a click,
SIGTERM and SIGKILL."""

from harness import main
from test_monitors import run_layouts

# name, xrandr calls that make the layout, the primary output, the
# monitors that makes
NESTINGS = [
    ("a smaller monitor inside the primary", [
        ["--output", "DUMMY1", "--mode", "800x600", "--pos", "100x100"],
        ["--output", "DUMMY0", "--primary"],
    ], "DUMMY0", {"DUMMY0": (0, 0, 1024, 768), "DUMMY1": (100, 100, 800, 600)}),
    ("the primary inside a larger monitor", [
        ["--output", "DUMMY1", "--mode", "1024x768", "--pos", "0x0"],
        ["--output", "DUMMY0", "--mode", "800x600", "--pos", "112x84"],
        ["--output", "DUMMY0", "--primary"],
    ], "DUMMY0", {"DUMMY0": (112, 84, 800, 600), "DUMMY1": (0, 0, 1024, 768)}),
]


def test():
    run_layouts(NESTINGS)


if __name__ == "__main__":
    main(test)
