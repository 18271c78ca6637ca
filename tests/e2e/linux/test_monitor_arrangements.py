#!/usr/bin/env python3
"""Run mode over monitors that show the same part of the screen (Xorg's
dummy driver): a mirror of the primary, one partly over it (one inside
another: test_monitor_nesting.py).  The scene's window stays above every
black cover, so the primary's area always shows the moving scene; what the
other monitors show beside it is black, no desktop pixel shows, and the
layout comes back exactly after a key, a click, SIGTERM and SIGKILL."""

from harness import main
from test_monitors import run_layouts

# name, xrandr calls that make the layout, the primary output, the
# monitors that makes
ARRANGEMENTS = [
    ("mirrored, no primary named", [
        ["--output", "DUMMY1", "--mode", "1024x768", "--same-as", "DUMMY0"],
    ], "DUMMY0", {"DUMMY0": (0, 0, 1024, 768), "DUMMY1": (0, 0, 1024, 768)}),
    ("partly overlapping (at +512)", [
        ["--output", "DUMMY1", "--mode", "1024x768", "--pos", "512x0"],
        ["--output", "DUMMY0", "--primary"],
    ], "DUMMY0", {"DUMMY0": (0, 0, 1024, 768), "DUMMY1": (512, 0, 1024, 768)}),
]


def test():
    run_layouts(ARRANGEMENTS)


if __name__ == "__main__":
    main(test)
