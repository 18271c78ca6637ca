#!/usr/bin/env python3
"""Holds the arm64 headless picture to the build machine's (amd64's).

    picture_check.py <arm64 saver-render> <amd64 saver-render>

Both renderers draw the same scenes at 800 x 600, the arm64 one under the
emulator (SAVER_EMULATOR).  Mesa's llvmpipe works with vectors of another
width on arm64 (128 bits against 256), so edges and blends round a little
differently and a few per cent of the pixels differ by a few levels.  A
fault of the arm64 build (motion that goes another way, a matrix built
wrongly, a colour channel out of place) moves or recolours whole objects,
far past the bounds below.  Exits 77 when there is no amd64 renderer (a tree
without the native build beside it).
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
SIZE = (800, 600)
# Bounds, from the difference measured between the two (3.2 % of the
# pixels, at most 6 of 255 per channel, PSNR 61.8 dB), with room for
# another Mesa release.
MAX_DIFFERING = 0.08    # share of pixels with any channel different
MAX_LEVELS = 24         # largest difference of one channel, of 255
MIN_PSNR = 50.0         # dB, over all channels
# Scenes: the first picture, and the motion after a while (each setting of
# the rotation, which moves the nest by other code).
SCENES = [
    ("first picture", ["--ticks", "0"]),
    ("after 3000 ticks, swinging", ["--ticks", "3000", "--rot", "0"]),
    ("after 3000 ticks, spinning", ["--ticks", "3000", "--rot", "1"]),
]


def render(command, args, out):
    r = subprocess.run(command + ["--out", out, "--size", "%dx%d" % SIZE] + args, capture_output=True,
                       text=True, timeout=600)
    if r.returncode != 0:
        raise SystemExit("FAILED: %s exited %d: %s" % (" ".join(command), r.returncode, r.stderr))
    return out


def rgb(png):
    """The picture's pixels as RGB bytes (ImageMagick reads the PNG)."""
    data = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True,
                          timeout=60).stdout
    if len(data) != SIZE[0] * SIZE[1] * 3:
        raise SystemExit("FAILED: %s holds %d bytes of RGB, not %dx%d" % (png, len(data), *SIZE))
    return data


def compare(a, b):
    """(share of differing pixels, largest channel difference, PSNR in dB)."""
    import math
    differing = largest = 0
    squares = 0
    for i in range(0, len(a), 3):
        if a[i:i + 3] != b[i:i + 3]:
            differing += 1
            for k in range(3):
                d = abs(a[i + k] - b[i + k])
                squares += d * d
                largest = max(largest, d)
    mse = squares / len(a)
    psnr = float("inf") if mse == 0 else 10 * math.log10(255 * 255 / mse)
    return differing / (len(a) // 3), largest, psnr


def main():
    arm64, amd64 = sys.argv[1:3]
    emulator = shlex.split(os.environ.get("SAVER_EMULATOR", ""))
    if not os.path.exists(amd64):
        print("skipped: no amd64 renderer at %s (build the linux preset first)" % amd64)
        return SKIP
    if not shutil.which("convert"):
        print("skipped: needs ImageMagick's convert")
        return SKIP
    if not emulator:
        print("FAILED: SAVER_EMULATOR must name the emulator the arm64 renderer runs under")
        return 1
    failures = []
    out = tempfile.mkdtemp(prefix="saver-picture-")
    keep = os.environ.get("ARTIFACTS")
    try:
        for name, args in SCENES:
            tag = name.split(",")[0].replace(" ", "_")
            mine = rgb(render(emulator + [arm64], args, os.path.join(out, "arm64-%s.png" % tag)))
            theirs = rgb(render([amd64], args, os.path.join(out, "amd64-%s.png" % tag)))
            share, largest, psnr = compare(mine, theirs)
            lit = sum(1 for i in range(0, len(mine), 3) if max(mine[i:i + 3]) > 16) / (len(mine) // 3)
            print("%s: %.2f %% of the pixels differ, by at most %d/255, PSNR %.1f dB; %.1f %% lit"
                  % (name, share * 100, largest, psnr, lit * 100), flush=True)
            # Two black pictures agree too: the scene must be there.
            if lit < 0.05:
                failures.append("%s: the arm64 picture is nearly black (%.1f %% lit)" % (name, lit * 100))
            if share > MAX_DIFFERING or largest > MAX_LEVELS or psnr < MIN_PSNR:
                failures.append("%s: differs from amd64's past the bounds (%.0f %%, %d/255, %.0f dB)"
                                % (name, MAX_DIFFERING * 100, MAX_LEVELS, MIN_PSNR))
                if keep:
                    os.makedirs(keep, exist_ok=True)
                    for f in os.listdir(out):
                        shutil.copy(os.path.join(out, f), keep)
    finally:
        shutil.rmtree(out, ignore_errors=True)
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
