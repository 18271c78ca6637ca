#!/usr/bin/env python3
"""What a frame costs, every figure beside its reference from the same run.

  bench/frame_cost.py [--seconds N] [--rounds N] [--linux-build DIR]
                      [--windows-build DIR]

A busy machine slows a whole run alike, so each figure is given as a ratio
to a reference measured in the same run, the two measured by turns rather
than one after the other.

1. The headless frame (bench_render --paired, Mesa llvmpipe, 800 x 600 and
   1920 x 1080): as drawn before (the pbuffer EGL offers first, every frame
   in full), in the window's buffer format, and with the background
   shortcuts, a few frames of each in turn round after round; each figure is
   the median of its per-round ratios to "before"; target: the shortcuts at
   most 0.85 x.
2. The composition scaled to fit the viewer (bench_render --fit-paired):
   ticks per second, each tick followed by a whole frame, at 1920 x 1080
   and 3840 x 2160, drawn at the design's scale (the picture before the fit)
   and fitted, by turns, for our own code alone (GL entry points that do
   nothing) and rasterised by llvmpipe; the figure is the median of the
   per-round ratios fitted / unfitted; target at 1920 x 1080: at least
   0.97.  The fitted picture covers s squared times the pixels (3.24 at
   1920 x 1080), which llvmpipe pays for.
3. Run mode on Xvfb, ticks per second with a frame each (medians of the
   once-a-second reports), every frame in full (what the saver drew before)
   and with the shortcuts, by turns a second each inside one run
   (SAVER_FULL_FRAMES=alternate); the ratio is the median over neighbouring
   seconds drawn each way:
   Linux at 800 x 600 (target >= 97) and at 1920 x 1080 (target >= 75, the
   size a hack draws at on a full-HD screen); Windows under Wine at
   800 x 600 (target >= 0.97 x Linux at 800 x 600 in this run).  A fresh
   Wine session starts its own services beside the saver, which delays the
   tick hand-off by milliseconds for the first seconds; the Wine turns leave
   out their first 8 seconds.

The exit status is 0 when every target is met.  Wine is left out (and said
so) when the Windows build tree has no saver.scr.
"""

import argparse
import importlib.util
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


x11_fps = load("x11_fps", os.path.join(HERE, "x11_fps", "run.py"))
win32_fps = load("win32_fps", os.path.join(HERE, "win32_fps", "run.py"))

VARIANTS = {0: "before", 1: "window format", 2: "after", 3: "after, clock hidden"}


def headless(linux_build, rounds):
    """(median ms per frame, median of the per-round ratios to "before") by
    (width, height, variant), the variants drawn in turn round after round."""
    binary = os.path.join(linux_build, "bench", "render", "bench_render")
    out = subprocess.run([binary, "--paired", str(rounds)], capture_output=True, text=True, check=True).stdout
    figures = {}
    for line in out.splitlines():
        m = re.match(r"^paired (\d+)x(\d+) variant=(\d+) ms=([\d.]+) ratio=([\d.]+)$", line)
        if m:
            figures[(int(m.group(1)), int(m.group(2)), int(m.group(3)))] = (float(m.group(4)), float(m.group(5)))
    return figures


def fit_paired(linux_build, rounds):
    """{(what, width, height): (unfitted ticks/s, fitted ticks/s, median ratio)}, what "cpu" (our code
    alone) or "llvmpipe" (the whole frame)"""
    binary = os.path.join(linux_build, "bench", "render", "bench_render")
    out = subprocess.run([binary, "--fit-paired", str(rounds)], capture_output=True, text=True, check=True).stdout
    figures = {}
    for line in out.splitlines():
        m = re.match(r"^fit (\w+) (\d+)x(\d+) unfitted_ticks_per_s=([\d.]+) fitted_ticks_per_s=([\d.]+) "
                     r"ratio=([\d.]+)$", line)
        if m:
            figures[(m.group(1), int(m.group(2)), int(m.group(3)))] = tuple(float(m.group(i)) for i in (4, 5, 6))
    return figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=int, default=20, help="seconds measured per run")
    parser.add_argument("--rounds", type=int, default=2, help="runs per system and size")
    parser.add_argument("--headless-rounds", type=int, default=30, help="rounds of the headless variants")
    parser.add_argument("--linux-build", default=os.path.join(ROOT, "build", "linux"))
    parser.add_argument("--windows-build", default=os.path.join(ROOT, "build", "windows"))
    options = parser.parse_args()
    saver = os.path.join(options.linux_build, "src", "platform", "linux", "saver")
    scr = os.path.join(options.windows_build, "src", "platform", "win32", "saver.scr")
    wine = os.path.exists(scr)
    results = []  # (figure, value, reference, ratio text, target met or None)

    print("headless frame (bench_render --paired %d) ..." % options.headless_rounds, flush=True)
    figures = headless(options.linux_build, options.headless_rounds)
    for w, h in ((800, 600), (1920, 1080)):
        before = figures[(w, h, 0)][0]
        for variant in (1, 2, 3):
            ms, ratio = figures[(w, h, variant)]
            met = ratio <= 0.85 if variant == 2 else None
            results.append(("headless frame %dx%d, %s" % (w, h, VARIANTS[variant]), "%.2f ms" % ms,
                            "%.2f ms before" % before, "%.3f x" % ratio, met))

    print("composition fitted and unfitted (bench_render --fit-paired %d) ..." % options.headless_rounds,
          flush=True)
    for (what, w, h), (unfitted, fitted, ratio) in sorted(fit_paired(options.linux_build,
                                                                     options.headless_rounds).items()):
        results.append(("%s ticks/s %dx%d, fitted" % (what, w, h), "%.1f" % fitted, "%.1f unfitted" % unfitted,
                        "%.3f x" % ratio, ratio >= 0.97 if (w, h) == (1920, 1080) else None))

    turns = [("linux", "800x600"), ("linux", "1920x1080")] + ([("wine", "800x600")] if wine else [])
    # How frames are drawn alternates second by second inside each run:
    # (system, size) -> {"full": [ticks/s], "shortcuts": [...], "pairs": [shortcuts / full]}
    runs = {}
    renderers = {}
    for round_index in range(options.rounds):
        for system, size in turns:
            print("round %d: %s %s ..." % (round_index + 1, system, size), flush=True)
            env = {"SAVER_FULL_FRAMES": "alternate"}
            if system == "linux":
                renderer, samples = x11_fps.measure(saver, None, size, options.seconds, env)
            else:
                _, renderer, samples = win32_fps.measure(os.path.abspath(options.windows_build),
                                                         options.seconds, None, env, warmup=8)
            renderers[system] = renderer
            got = runs.setdefault((system, size), {"full": [], "shortcuts": [], "pairs": [], "drawn": True})
            for ticks, frames, how in samples:
                got[how].append(ticks)
                got["drawn"] = got["drawn"] and frames >= ticks - 1
            # A second drawn each way, next to each other.
            for first, second in zip(samples, samples[1:]):
                if {first[2], second[2]} == {"full", "shortcuts"}:
                    full, fast = (first, second) if first[2] == "full" else (second, first)
                    got["pairs"].append(fast[0] / full[0])

    targets = {("linux", "800x600"): 97, ("linux", "1920x1080"): 75}
    for system, size in turns:
        got = runs[(system, size)]
        after, before = statistics.median(got["shortcuts"]), statistics.median(got["full"])
        met = None
        if (system, size) in targets:
            met = after >= targets[(system, size)] and got["drawn"]
        results.append(("%s run mode %s, ticks/s" % (system, size), "%.1f" % after, "%.1f full frames" % before,
                        "%.3f x" % statistics.median(got["pairs"]), met))
    if wine:
        linux = statistics.median(runs[("linux", "800x600")]["shortcuts"])
        windows = statistics.median(runs[("wine", "800x600")]["shortcuts"])
        ratio = windows / linux
        results.append(("wine / linux run mode 800x600", "%.1f" % windows, "%.1f linux" % linux,
                        "%.3f x" % ratio, ratio >= 0.97 and runs[("wine", "800x600")]["drawn"]))

    print()
    for system, renderer in sorted(renderers.items()):
        print("%s: %s" % (system, renderer))
    if not wine:
        print("wine: left out, no %s" % scr)
    for (system, size), got in sorted(runs.items()):
        for how in ("full", "shortcuts"):
            print("%s %s %s: ticks/s each second %s" % (system, size, how, " ".join(map(str, got[how]))))
    width = max(len(r[0]) for r in results)
    for figure, value, reference, ratio, met in results:
        verdict = "" if met is None else ("  target met" if met else "  target NOT met")
        print("%-*s  %12s  %22s  %9s%s" % (width, figure, value, reference, ratio, verdict))
    return 0 if all(r[4] is not False for r in results) else 1


if __name__ == "__main__":
    sys.exit(main())
