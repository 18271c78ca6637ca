#!/usr/bin/env python3
"""Run mode on TigerVNC's Xvnc, an X server nobody here wrote: the one
monitor switches to 800 x 600 and shows the scene, and the layout comes
back exactly -- every output, mode and the screen's size -- after a key
and after SIGKILL (the guardian's restore)."""

import shutil
import sys

from harness import SKIP, XServer, check, main, run
from test_monitors import DESKTOP, key, monitors, one_run, sigkill

XVNC = ["Xvnc", "-geometry", "1024x768", "-depth", "24", "-SecurityTypes", "None", "-rfbport", "-1",
        "-nolisten", "tcp", "-noreset"]


def test():
    if not shutil.which("Xvnc"):
        print("skipped: needs Xvnc (tigervnc-standalone-server)")
        sys.exit(SKIP)
    with XServer(command=XVNC):
        check(run(["xsetroot", "-solid", DESKTOP]).returncode == 0, "xsetroot paints the desktop")
        check(monitors() == {"VNC-0": (0, 0, 1024, 768)}, "one monitor, 1024 x 768: %s" % monitors())
        for i, end in enumerate((key, sigkill)):
            one_run("Xvnc", "VNC-0", end, moving=i == 0)


if __name__ == "__main__":
    main(test)
