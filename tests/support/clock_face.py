"""The clock's text as the saver's own renderer draws it, to hold a
screenshot's clock against: saver-render draws the scene with a given clock
text at a given size, and picture_layout.clock_mismatch compares the
clock's character cells of the two pictures.

A screenshot taken between two readings of the wall clock shows one of the
texts of the seconds between them; the saver may have drawn its frame a
little before the first reading unless the caller waited for fresh frames
after it (see the tests).
"""

import math
import os
import subprocess

import picture_layout

# The worst character cell of the right text stays below this share of
# pixels that differ (anti-aliasing and what the scene adds over the
# clock); a character that is another one differs in far more.
MATCH_LIMIT = 0.25


def read_ppm(path):
    """(width, height, rgb bytes) of a binary PPM with a one-line header;
    of 16 bits a channel (as ImageMagick's import writes), the high bytes."""
    with open(path, "rb") as f:
        _, size, maxval, pixels = f.read().split(b"\n", 3)
    width, height = map(int, size.split())
    if int(maxval) > 255:
        pixels = pixels[0::2]
    return width, height, pixels


def seconds_between(before, after):
    """The whole seconds of the wall clock from reading before to reading
    after (time.time() values), oldest first."""
    return list(range(math.floor(before), math.floor(after) + 1))


class ClockRenderer:
    """saver-render's pictures of clock texts, drawn once each."""

    def __init__(self, program, folder):
        self.program, self.folder = program, folder
        self._drawn = {}
        os.makedirs(folder, exist_ok=True)

    def draw(self, text, width, height):
        key = (text, width, height)
        if key not in self._drawn:
            stem = os.path.join(self.folder, "clock-text-%d" % len(self._drawn))
            result = subprocess.run([self.program, "--clock-text", text, "--size", "%dx%d" % (width, height),
                                     "--clock-only", "1", "--out", stem + ".png"], capture_output=True, text=True, timeout=300)
            if result.returncode != 0:
                raise RuntimeError("saver-render failed on %r: %s" % (text, result.stderr.strip()))
            subprocess.run(["convert", stem + ".png", stem + ".ppm"], check=True, timeout=60)
            self._drawn[key] = read_ppm(stem + ".ppm")
        return self._drawn[key]

    def mismatch(self, shot, text):
        """picture_layout.clock_mismatch of shot's clock against text."""
        width, height, _ = shot
        return picture_layout.clock_mismatch(shot, self.draw(text, width, height))

    def best(self, shot, texts):
        """(mismatch, text) of the text of texts closest to shot's clock."""
        return min((self.mismatch(shot, text), text) for text in dict.fromkeys(texts))
