#!/usr/bin/env python3
"""Ticks and frames per second of the saver's Wayland shell beside its X11
shell, in one run, at each size.

  bench/wayland_fps/run.py [--saver PATH] [--seconds N] [--unseen-seconds N]
                           [--sizes 800x600,1920x1080,320x240] [--busy N]

For each size: the X11 shell ("saver /s", SAVER_SHELL=x11) on an Xvfb of
that size, as bench/x11_fps measures it; then the Wayland shell
(SAVER_SHELL=wayland) on a headless sway whose one output has that mode.
Both report "ticks/s=<n> frames/s=<n>" once a second with
SAVER_DIAGNOSTICS=1; the first (start-up) second is dropped.  Then the
Wayland output is made unseen and the saver's CPU time (from /proc) and
frames are counted while it stays so.

The targets: Wayland ticks/s at least 0.95 x the X11 shell's; Wayland
frames/s (the mean) at most the compositor's frame rate + 1 (a frame
only when the compositor asks for one): the higher of the output's
refresh rate (sway's headless output says 60 Hz) and the rate at which
weston-simple-egl, a client paced by frame callbacks, draws in the same
session (wlroots' headless output answers on a 16 ms timer, about 62/s);
unseen, at most 2 % of a core and no frame.  The exit status says whether
all were met.  Where Mesa's software renderer draws fewer frames than the
refresh rate (800 x 600 and more on a busy machine) the frame rate tells
nothing of the pacing, and the X11 shell's ticks are as slow as its
frames: 320 x 240 is where both show.

sway 1.7 (wlroots 0.15) cannot power off an output of its headless
backend, nor of its nested Wayland or X11 backends ("dpms off" fails to
commit on each), so where that fails the unseen phase runs the shell's
xdg-shell path (SAVER_SHELL=wayland-xdg) and switches sway to an empty
workspace: sway then sends the saver's full-screen window no frame
callbacks, as for an output powered off.  It says which it used.  A second
unseen reading, where weston is installed, is the compositor's own power
saving: weston's headless backend with --idle-time, whose desktop shell
locks the screen and puts its outputs to sleep once nobody has touched a
key for that long; a client learns of either only as frame callbacks that
stop.

--busy N keeps N other processes busy throughout (a shared machine): the
X11 and the Wayland shell then run beside the same load.
"""

import argparse
import importlib.util
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
import sway_session  # noqa: E402
from polling import end_process  # noqa: E402

_spec = importlib.util.spec_from_file_location("x11_fps", os.path.join(HERE, "..", "x11_fps", "run.py"))
x11_fps = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(x11_fps)

DEFAULT_SAVER = os.path.join(HERE, "..", "..", "build", "linux", "src", "platform", "linux", "saver")
LINE = re.compile(r"^ticks/s=(\d+) frames/s=(\d+)")
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS  # utime, stime


class Reports:
    """The saver's once-a-second lines, read on a thread of their own."""

    def __init__(self, process):
        self.process = process
        self.lines = []
        self.samples = []  # (time seen, ticks, frames)
        self.lock = threading.Lock()
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        for line in self.process.stderr:
            line = line.strip()
            with self.lock:
                self.lines.append(line)
                match = LINE.match(line)
                if match:
                    self.samples.append((time.monotonic(), int(match.group(1)), int(match.group(2))))

    def count(self):
        with self.lock:
            return len(self.samples)

    def since(self, n):
        with self.lock:
            return list(self.samples[n:])

    def wait(self, n, timeout):
        deadline = time.monotonic() + timeout
        while self.count() < n:
            if self.process.poll() is not None:
                raise RuntimeError("the saver ended (%s): %s" % (self.process.returncode, "\n".join(self.lines[-20:])))
            if time.monotonic() > deadline:
                raise RuntimeError("the saver gave %d reports in %ss, not %d" % (self.count(), timeout, n))
            time.sleep(0.05)


def reference_rate(session):
    """Frames per second of weston-simple-egl full screen in the session: a
    client that draws on each frame callback, so the rate at which this
    compositor answers them (wlroots' headless output answers on a 16 ms
    timer, a little above its 60 Hz); None where it is not installed."""
    if not shutil.which("weston-simple-egl"):
        return None
    process = session.start(["stdbuf", "-oL", "weston-simple-egl", "-f"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    rates = []
    deadline = time.monotonic() + 30
    try:
        while len(rates) < 2 and time.monotonic() < deadline:
            line = process.stdout.readline()
            if not line:
                break
            match = re.search(r"frames in \d+ seconds: ([\d.]+) fps", line)
            if match:
                rates.append(float(match.group(1)))
    finally:
        process.kill()
        process.wait()
    return max(rates) if rates else None


def wayland(saver, size, seconds, unseen_seconds):
    width, height = map(int, size.split("x"))
    result = {}
    with sway_session.Sway(((width, height),), name="bench-sway") as session:
        output = session.names[0]
        refresh = session.output(output)["current_mode"]["refresh"] / 1000.0
        result["refresh"] = refresh
        result["paced"] = reference_rate(session)
        home = tempfile.mkdtemp(prefix="saver-bench-")

        def start(shell):
            return subprocess.Popen([saver, "/s"], env=session.env({
                "SAVER_SHELL": shell, "SAVER_DIAGNOSTICS": "1", "XDG_CONFIG_HOME": home, "HOME": home}),
                stderr=subprocess.PIPE, text=True)

        process = start("wayland")
        try:
            reports = Reports(process)
            reports.wait(seconds + 1, seconds + 60)
            steady = reports.since(1)[:seconds]
            result["shell"] = next((l for l in reports.lines if l.startswith("shell:")), "(no shell line)")
            result["ticks"] = [t for _, t, _ in steady]
            result["frames"] = [f for _, _, f in steady]
            dpms = session.swaymsg("output", output, "dpms", "off", check=False)
            powered_off = isinstance(dpms, list) and all(r.get("success") for r in dpms) and \
                not session.output(output).get("dpms", True)
            if not powered_off:
                process.send_signal(signal.SIGTERM)
                process.wait(10)
                process = start("wayland-xdg")
                reports = Reports(process)
                reports.wait(2, 60)
                session.swaymsg("workspace", "unseen")
                result["unseen_by"] = "xdg-shell path, its workspace switched away (dpms off: %s)" % (
                    (dpms or [{}])[0].get("error") or "did not take")
            else:
                result["unseen_by"] = "dpms off"
            # A second to settle, then the count.
            settle = reports.count()
            reports.wait(settle + 2, 60)
            first = reports.count()
            cpu_before, at = cpu_seconds(process.pid), time.monotonic()
            reports.wait(first + unseen_seconds, unseen_seconds + 60)
            cpu_after, now = cpu_seconds(process.pid), time.monotonic()
            unseen = reports.since(first)[:unseen_seconds]
            result["unseen_cpu"] = 100.0 * (cpu_after - cpu_before) / (now - at)
            result["unseen_frames"] = [f for _, _, f in unseen]
            result["unseen_ticks"] = [t for _, t, _ in unseen]
        finally:
            end_process(process)
    return result


def weston_asleep(saver, size, unseen_seconds, idle_seconds=2):
    """CPU and frames of the saver (its xdg-shell path: weston has no layer
    shell) on weston's headless backend once weston has gone idle: the
    screen locked and the outputs put to sleep, so no frame callbacks."""
    width, height = map(int, size.split("x"))
    work = tempfile.mkdtemp(prefix="saver-bench-weston-")
    runtime = os.path.join(work, "runtime")
    os.mkdir(runtime, 0o700)
    home = os.path.join(work, "home")
    os.mkdir(home)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "XDG_RUNTIME_DIR": runtime,
           "XDG_CONFIG_HOME": os.path.join(home, ".config")}
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--width=%d" % width,
                               "--height=%d" % height, "--idle-time=%d" % idle_seconds, "--socket=saver-bench"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process = None
    try:
        deadline = time.monotonic() + 30
        while not os.path.exists(os.path.join(runtime, "saver-bench.lock")):
            if weston.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("weston did not start (%s)" % weston.poll())
            time.sleep(0.05)
        process = subprocess.Popen([saver, "/s"], env=dict(env, WAYLAND_DISPLAY="saver-bench", SAVER_SHELL="wayland",
                                                           SAVER_DIAGNOSTICS="1"),
                                   stderr=subprocess.PIPE, text=True)
        reports = Reports(process)
        deadline = time.monotonic() + 60
        while not any(l.startswith("not drawing") for l in list(reports.lines)):
            if process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("weston idle: the saver never stopped drawing: %s" % reports.lines[-10:])
            time.sleep(0.1)
        # Locked first, then asleep: a while more before the count.
        reports.wait(reports.count() + 2 * idle_seconds + 1, 60)
        first = reports.count()
        cpu_before, at = cpu_seconds(process.pid), time.monotonic()
        reports.wait(first + unseen_seconds, unseen_seconds + 60)
        cpu_after, now = cpu_seconds(process.pid), time.monotonic()
        unseen = reports.since(first)[:unseen_seconds]
        return {"cpu": 100.0 * (cpu_after - cpu_before) / (now - at), "frames": [f for _, _, f in unseen],
                "ticks": [t for _, t, _ in unseen]}
    finally:
        end_process(process)
        end_process(weston)
        shutil.rmtree(work, ignore_errors=True)


class Busy:
    """n processes that keep a processor busy each, for as long as it lasts."""

    def __init__(self, n):
        self.processes = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(n)]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for p in self.processes:
            p.kill()
            p.wait()
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--saver", default=DEFAULT_SAVER)
    parser.add_argument("--seconds", type=int, default=10)
    parser.add_argument("--unseen-seconds", type=int, default=10)
    parser.add_argument("--sizes", default="800x600,1920x1080,320x240")
    parser.add_argument("--busy", type=int, default=0, help="other processes kept busy throughout")
    options = parser.parse_args()
    with Busy(options.busy):
        return measure_all(options)


def measure_all(options):
    met = True
    rows = []
    if options.busy:
        print("beside %d busy process%s" % (options.busy, "" if options.busy == 1 else "es"))
    for size in options.sizes.split(","):
        try:
            renderer, steady = x11_fps.measure(options.saver, None, size, options.seconds, {"SAVER_SHELL": "x11"})
            w = wayland(options.saver, size, options.seconds, options.unseen_seconds)
            asleep = weston_asleep(options.saver, size, options.unseen_seconds) if shutil.which("weston") else None
        except (RuntimeError, sway_session.SessionError) as e:
            sys.exit("%s: %s" % (size, e))
        x_ticks = statistics.mean(t for t, _, _ in steady)
        x_frames = statistics.mean(f for _, f, _ in steady)
        w_ticks, w_frames = statistics.mean(w["ticks"]), statistics.mean(w["frames"])
        ticks_ok = w_ticks >= 0.95 * x_ticks
        # The mean: a once-a-second count of a 60 Hz callback is 60 or 61,
        # now and then 62 where the saver's second runs a little long.
        limit = max(w["refresh"], w["paced"] or 0) + 1
        frames_ok = w_frames <= limit
        unseen_ok = w["unseen_cpu"] <= 2.0 and not any(w["unseen_frames"])
        asleep_ok = asleep is None or (asleep["cpu"] <= 2.0 and not any(asleep["frames"]))
        unseen_ok = unseen_ok and asleep_ok
        met = met and ticks_ok and frames_ok and unseen_ok
        print("%s  X11 (Xvfb, %s)" % (size, renderer or "renderer not reported"))
        print("    ticks/s  mean %.1f (min %d, max %d)   frames/s mean %.1f (min %d, max %d)" % (
            x_ticks, min(t for t, _, _ in steady), max(t for t, _, _ in steady), x_frames,
            min(f for _, f, _ in steady), max(f for _, f, _ in steady)))
        print("%s  Wayland (sway headless, %.0f Hz; %s)" % (size, w["refresh"], w["shell"]))
        print("    ticks/s  mean %.1f (min %d, max %d)   frames/s mean %.1f (min %d, max %d)" % (
            w_ticks, min(w["ticks"]), max(w["ticks"]), w_frames, min(w["frames"]), max(w["frames"])))
        print("    ticks/s >= 0.95 x X11's (%.1f): %s" % (0.95 * x_ticks, "met" if ticks_ok else "NOT met"))
        print("    frames/s <= the compositor's frame rate + 1 (%.1f; refresh %.0f Hz, weston-simple-egl %s): %s%s" % (
            limit, w["refresh"], "%.1f fps" % w["paced"] if w["paced"] else "not installed",
            "met" if frames_ok else "NOT met",
            "" if x_frames > w["refresh"] + 1 else
            " (telling nothing of the pacing here: the X11 shell draws only %.0f frames/s at this size)" % x_frames))
        print("    unseen (%s): CPU %.2f %% of a core, frames/s %s, ticks/s %s: %s" % (
            w["unseen_by"], w["unseen_cpu"], w["unseen_frames"], w["unseen_ticks"],
            "met" if w["unseen_cpu"] <= 2.0 and not any(w["unseen_frames"]) else "NOT met"))
        if asleep:
            print("    unseen (weston idle: screen locked, outputs asleep; xdg-shell path): CPU %.2f %% of a core, "
                  "frames/s %s, ticks/s %s: %s" % (asleep["cpu"], asleep["frames"], asleep["ticks"],
                                                  "met" if asleep_ok else "NOT met"))
        else:
            print("    unseen (weston idle): not measured, weston is not installed")
        rows.append(size)
    print("targets: %s" % ("met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
