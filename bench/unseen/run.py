#!/usr/bin/env python3
"""What a saver nobody can see costs, and how soon it draws once it can.

  bench/unseen/run.py [--saver PATH] [--test-host PATH] [--seconds N]
                      [--repeats N] [--size 160x120]

On an Xvfb of its own (free display number) a test host makes a window of
--size and the saver draws into it with -window-id and SAVER_DIAGNOSTICS=1,
as a settings program's preview does.  For each state (shown, host window
unmapped, host window wholly covered by an override-redirect window) it
reads the saver's CPU time from /proc over --seconds and its frames/s
lines.  Then, --repeats times each, it hides the window and shows it again
(XMapWindow, removing the cover) and measures the delay to the first frame:
from the request as this script sends it to the saver's "drawing again"
line, and the saver's own figure from the event to the end of the frame.

Targets: at most 2 % of one core and no frame while hidden or covered; the
first frame within one tick (10 ms) of the event, every time.  The exit
status says whether they were met.  On a loaded machine a frame now and
then waits for the processor longer than that: the median and the 90th
percentile say what is usual.
"""

import argparse
import ctypes
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
import x_server  # noqa: E402
from polling import end_process  # noqa: E402

BUILD = os.path.join(HERE, "..", "..", "build", "linux")
DEFAULT_SAVER = os.path.join(BUILD, "src", "platform", "linux", "saver")
DEFAULT_TEST_HOST = os.path.join(BUILD, "tests", "e2e", "linux", "x11_test_host")
RATES = re.compile(r"^ticks/s=(\d+) frames/s=(\d+)")
AGAIN = re.compile(r"^drawing again: first frame ([\d.]+) ms after (.+)$")
CLK_TCK = os.sysconf("SC_CLK_TCK")


class Xlib:
    """The few Xlib calls this needs, straight from libX11."""

    def __init__(self, display):
        self.lib = ctypes.CDLL("libX11.so.6")
        self.lib.XOpenDisplay.restype = ctypes.c_void_p
        self.lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XMapWindow", "XUnmapWindow"):
            getattr(self.lib, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.dpy = self.lib.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open %s" % display)

    def map(self, window):
        self.lib.XMapWindow(self.dpy, window)
        self.lib.XSync(self.dpy, 0)

    def unmap(self, window):
        self.lib.XUnmapWindow(self.dpy, window)
        self.lib.XSync(self.dpy, 0)


class Lines:
    """The saver's standard error, each line with the time it was read."""

    def __init__(self, stream):
        self.lines = []
        self.cond = threading.Condition()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            with self.cond:
                self.lines.append((time.monotonic(), line.strip()))
                self.cond.notify_all()

    def mark(self):
        with self.cond:
            return len(self.lines)

    def wait(self, since, pattern, timeout=20):
        """The first (time, match) after index since whose line matches."""
        deadline = time.monotonic() + timeout
        with self.cond:
            while True:
                for t, line in self.lines[since:]:
                    m = pattern.match(line)
                    if m:
                        return t, m
                left = deadline - time.monotonic()
                if left <= 0:
                    raise RuntimeError("no line like %r" % pattern.pattern)
                self.cond.wait(left)

    def rates(self, since):
        with self.cond:
            return [(int(m.group(1)), int(m.group(2))) for m in (RATES.match(l) for _, l in self.lines[since:]) if m]


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def cpu_over(pid, lines, seconds):
    """(percent of one core, [(ticks/s, frames/s)]) over the next seconds."""
    mark = lines.mark()
    start, t0 = cpu_ticks(pid), time.monotonic()
    time.sleep(seconds)
    used, elapsed = cpu_ticks(pid) - start, time.monotonic() - t0
    return 100.0 * used / CLK_TCK / elapsed, lines.rates(mark)[1:]


def start_window(test_host, env, *args):
    p = subprocess.Popen([test_host] + [str(a) for a in args], env=env, stdin=subprocess.PIPE,
                         stdout=subprocess.PIPE, text=True)
    return p, int(p.stdout.readline())


def end_window(process):
    process.stdin.write("destroy\n")
    process.stdin.flush()
    process.stdout.readline()
    process.stdin.close()
    process.wait(10)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--saver", default=DEFAULT_SAVER)
    parser.add_argument("--test-host", default=DEFAULT_TEST_HOST)
    parser.add_argument("--seconds", type=float, default=6)
    parser.add_argument("--repeats", type=int, default=20)
    parser.add_argument("--size", default="160x120")
    a = parser.parse_args()
    width, height = map(int, a.size.split("x"))

    xvfb, display = x_server.start(["Xvfb", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
                                   None, timeout=20, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    home = tempfile.mkdtemp(prefix="saver-bench-")
    env = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=home, HOME=home)
    env.pop("XSCREENSAVER_WINDOW", None)
    host = saver = None
    ok = True
    try:
        x = Xlib(display)
        host, window = start_window(a.test_host, env, "window", width, height)
        saver = subprocess.Popen([a.saver, "-window-id", str(window)], env=dict(env, SAVER_DIAGNOSTICS="1"),
                                 stderr=subprocess.PIPE, text=True)
        lines = Lines(saver.stderr)
        lines.wait(0, RATES)
        print("saver drawing into a %dx%d window on Xvfb; %.0f s per state; CPU in %% of one core"
              % (width, height, a.seconds))

        def state(name, must_be_quiet):
            nonlocal ok
            cpu, seconds = cpu_over(saver.pid, lines, a.seconds)
            frames = [f for _, f in seconds]
            ticks = [t for t, _ in seconds]
            met = not must_be_quiet or (cpu <= 2.0 and not any(frames))
            ok = ok and met
            print("%-30s CPU %5.2f %%   ticks/s %s   frames/s %s%s" % (
                name, cpu, ticks, frames, "" if not must_be_quiet else ("   target met" if met else "   target NOT met")))

        state("shown", False)
        mark = lines.mark()
        x.unmap(window)
        lines.wait(mark, re.compile("^not drawing: hidden$"))
        state("host window unmapped", True)
        x.map(window)
        lines.wait(mark, AGAIN)
        cover, _ = start_window(a.test_host, env, "cover", 0, 0, width + 40, height + 40)
        lines.wait(mark, re.compile("^not drawing: covered$"))
        state("covered (override-redirect)", True)
        end_window(cover)
        lines.wait(mark, re.compile("^drawing again: .* after uncovered$"))

        def delays(name, hide, show, back):
            nonlocal ok
            outside, inside = [], []
            for _ in range(a.repeats):
                mark = lines.mark()
                hide()
                lines.wait(mark, re.compile("^not drawing: "))
                time.sleep(0.05)
                mark = lines.mark()
                t0 = time.monotonic()
                show()
                t, m = lines.wait(mark, AGAIN)
                if m.group(2) != back:
                    raise RuntimeError("drawing again after %r, not %r" % (m.group(2), back))
                outside.append((t - t0) * 1e3)
                inside.append(float(m.group(1)))
                time.sleep(0.05)
            met = max(inside) <= 10.0
            ok = ok and met
            print("%s: first frame after %s, %d times (ms)" % (name, back, a.repeats))
            for label, xs in (("event to frame drawn (saver)", inside), ("request to line read (outside)", outside)):
                print("  %-32s median %6.2f   mean %6.2f   90th percentile %6.2f   max %6.2f" % (
                    label, statistics.median(xs), statistics.mean(xs), statistics.quantiles(xs, n=10)[-1],
                    max(xs)))
            print("  target (within one tick, 10 ms, of the event): %s" % ("met" if met else "NOT met"))

        delays("host window mapped again", lambda: x.unmap(window), lambda: x.map(window), "shown")
        covers = []
        delays("override-redirect cover removed",
               lambda: covers.append(start_window(a.test_host, env, "cover", 0, 0, width + 40, height + 40)[0]),
               lambda: end_window(covers.pop()), "uncovered")
    finally:
        end_process(saver)
        if host:
            host.stdin.close()
            host.wait(10)
        x_server.stop(xvfb)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
