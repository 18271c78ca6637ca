#!/usr/bin/env python3
"""Ticks and frames per second of the Linux saver in run mode at 800 x 600,
drawn natively by Mesa (llvmpipe under Xvfb).

  bench/x11_fps/run.py [--saver PATH] [--seconds N] [--display :89]

Starts its own Xvfb of 800 x 600 x 24, runs "saver /s" with
SAVER_DIAGNOSTICS=1, reads its once-a-second "ticks/s=<n> frames/s=<n>"
lines, drops the first (start-up) second and prints each second and the
summary.  The target is at least 97 ticks per second (the timer's limit is
100) with a frame for every tick; the exit status says whether it was met.
"""

import argparse
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_SAVER = os.path.join(HERE, "..", "..", "build", "linux", "src", "platform", "x11", "saver")
LINE = re.compile(r"^ticks/s=(\d+) frames/s=(\d+)$")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--saver", default=DEFAULT_SAVER)
    parser.add_argument("--seconds", type=int, default=12)
    parser.add_argument("--display", default=":89")
    options = parser.parse_args()

    xvfb = subprocess.Popen(["Xvfb", options.display, "-screen", "0", "800x600x24", "-nolisten",
                             "tcp", "-noreset"], stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    saver = None
    home = tempfile.mkdtemp(prefix="saver-bench-")
    try:
        env = dict(os.environ, DISPLAY=options.display, SAVER_DIAGNOSTICS="1",
                   XDG_CONFIG_HOME=home, HOME=home)
        env.pop("XSCREENSAVER_WINDOW", None)
        deadline = time.monotonic() + 20
        while subprocess.run(["xdotool", "getmouselocation"], env=env,
                             capture_output=True).returncode != 0:
            if time.monotonic() > deadline or xvfb.poll() is not None:
                sys.exit("Xvfb on %s did not start" % options.display)
            time.sleep(0.1)

        saver = subprocess.Popen([options.saver, "/s"], env=env, stderr=subprocess.PIPE,
                                 text=True)
        samples = []
        renderer = ""
        for line in saver.stderr:
            line = line.strip()
            if line.startswith("renderer="):
                renderer = line.split("=", 1)[1]
            match = LINE.match(line)
            if match:
                samples.append((int(match.group(1)), int(match.group(2))))
                print(line, flush=True)
            if len(samples) > options.seconds:
                break
        if len(samples) < 2:
            sys.exit("the saver reported no figures")
        steady = samples[1:]
        ticks = [t for t, _ in steady]
        frames = [f for _, f in steady]
        print("renderer: %s" % (renderer or "(not reported)"))
        print("ticks/s  min %d  mean %.1f  max %d" % (min(ticks), statistics.mean(ticks), max(ticks)))
        print("frames/s min %d  mean %.1f  max %d" % (min(frames), statistics.mean(frames), max(frames)))
        met = statistics.mean(ticks) >= 97 and all(f >= t - 1 for t, f in steady)
        print("target (>= 97 ticks/s, a frame for each tick): %s" % ("met" if met else "NOT met"))
        return 0 if met else 1
    finally:
        if saver and saver.poll() is None:
            saver.send_signal(signal.SIGTERM)
            try:
                saver.wait(10)
            except subprocess.TimeoutExpired:
                saver.kill()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    sys.exit(main())
