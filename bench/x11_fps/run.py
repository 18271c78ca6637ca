#!/usr/bin/env python3
"""Ticks and frames per second of the Linux saver in run mode, drawn natively
by Mesa (llvmpipe under Xvfb).

  bench/x11_fps/run.py [--saver PATH] [--seconds N] [--display :N]
                       [--size 800x600] [--env NAME=VALUE ...]

Starts its own Xvfb of the given size (x 24) on a free display number (or
the one --display names), runs "saver /s" with SAVER_DIAGNOSTICS=1 and the
given environment, reads its once-a-second "ticks/s=<n> frames/s=<n>"
lines, drops the first (start-up) second and prints each second and the
summary.  The target is at least 97 ticks per
second (the timer's limit is 100) with a frame for every tick; the exit
status says whether it was met.  bench/frame_cost.py calls measure().
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
import x_server  # noqa: E402
from polling import end_process  # noqa: E402

DEFAULT_SAVER = os.path.join(HERE, "..", "..", "build", "linux", "src", "platform", "linux", "saver")
# With SAVER_FULL_FRAMES=alternate a report also says how its frames were drawn.
LINE = re.compile(r"^ticks/s=(\d+) frames/s=(\d+)(?: (full|shortcuts))?$")


def measure(saver, display, size, seconds, extra_env=None, echo=False):
    """Runs the saver in run mode on a fresh Xvfb of `size` ("800x600"), on
    `display` or a free one when that is None, and returns (renderer line, [(ticks, frames, how drawn or None), ...]) for
    `seconds` seconds after the first."""
    try:
        xvfb, display = x_server.start(["Xvfb", "-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"],
                                       display, timeout=20, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
    except x_server.XServerError as e:
        raise RuntimeError(str(e))
    saver_process = None
    home = tempfile.mkdtemp(prefix="saver-bench-")
    try:
        env = dict(os.environ, DISPLAY=display, SAVER_DIAGNOSTICS="1",
                   XDG_CONFIG_HOME=home, HOME=home, **(extra_env or {}))
        env.pop("XSCREENSAVER_WINDOW", None)
        saver_process = subprocess.Popen([saver, "/s"], env=env, stderr=subprocess.PIPE, text=True)
        samples = []
        renderer = ""
        for line in saver_process.stderr:
            line = line.strip()
            if line.startswith("renderer="):
                renderer = line.split("=", 1)[1]
            match = LINE.match(line)
            if match:
                samples.append((int(match.group(1)), int(match.group(2)), match.group(3)))
                if echo:
                    print(line, flush=True)
            if len(samples) > seconds:
                break
        if len(samples) < 2:
            raise RuntimeError("the saver reported no figures")
        return renderer, samples[1:]
    finally:
        end_process(saver_process)
        x_server.stop(xvfb)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--saver", default=DEFAULT_SAVER)
    parser.add_argument("--seconds", type=int, default=12)
    parser.add_argument("--display", default=None, help="a display to use instead of a free one")
    parser.add_argument("--size", default="800x600")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE")
    options = parser.parse_args()
    extra = dict(item.split("=", 1) for item in options.env)
    try:
        renderer, steady = measure(options.saver, options.display, options.size, options.seconds, extra,
                                   echo=True)
    except RuntimeError as e:
        sys.exit(str(e))
    ticks = [t for t, _, _ in steady]
    frames = [f for _, f, _ in steady]
    print("renderer: %s" % (renderer or "(not reported)"))
    print("ticks/s  min %d  mean %.1f  max %d" % (min(ticks), statistics.mean(ticks), max(ticks)))
    print("frames/s min %d  mean %.1f  max %d" % (min(frames), statistics.mean(frames), max(frames)))
    met = statistics.mean(ticks) >= 97 and all(f >= t - 1 for t, f, _ in steady)
    print("target (>= 97 ticks/s, a frame for each tick): %s" % ("met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
