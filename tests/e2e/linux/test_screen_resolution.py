#!/usr/bin/env python3
"""The screen's pixels per inch set the camera's field of view: the same
pose in the same window shows the scene blown up about its centre in
proportion on a screen of more pixels per inch (the server's size in
millimetres, as xdpyinfo reports it).  Every other test runs on the
servers' 100 or the renderer's 96 pixels per inch."""

import os
import re

from harness import (ARTIFACTS, HostWindow, Saver, XServer, check, child_of, host, main, read_ppm, run,
                     settings_home, stats, wait_until)

import picture_layout  # noqa: E402  (tests/support, on the path harness sets)

W, H = 400, 300
# What Xvfb is told; what the saver reads is the server's answer.
RESOLUTIONS = [96, 144]


def pixels_per_inch():
    """The server's horizontal pixels per inch, as xdpyinfo reports them."""
    out = run(["xdpyinfo"]).stdout
    m = re.search(r"resolution:\s+(\d+)x\d+ dots per inch", out)
    check(m is not None, "xdpyinfo reports the screen's resolution")
    return int(m.group(1))


def preview_picture(name):
    """A preview's still pose (the clock off) as (width, height, pixels)."""
    with HostWindow(W, H) as host_window, Saver(["/p", str(host_window.id)],
                                                config_home=settings_home({"Clock": 0})) as saver:
        wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
        wait_until(lambda: (stats(host_window.id) or (0,))[0] > 0.01, 20, "the scene")
        last = [None]

        def settled():
            now = stats(host_window.id)[1]
            same, last[0] = now == last[0], now
            return same
        wait_until(settled, 20, "a still picture", interval=0.3)
        path = os.path.join(ARTIFACTS, name + ".ppm")
        check(host("shot", host_window.id, path) is not None and saver.running(), name + ": a picture of the preview")
        return read_ppm(path)


def likeness(low, high, zoom, columns=20, rows=15):
    """How alike the high-resolution picture is to the low one's middle
    part, 1 / zoom of its width and height, blown up to the whole: the
    correlation of their grids' brightness."""
    half_w, half_h = W / (2 * zoom), H / (2 * zoom)
    middle = (W / 2 - half_w, H / 2 - half_h, W / 2 + half_w, H / 2 + half_h)
    return picture_layout.correlation(picture_layout.grid_brightness(low, middle, columns, rows),
                                      picture_layout.grid_brightness(high, (0, 0, W, H), columns, rows))


def test():
    pictures = {}
    for asked in RESOLUTIONS:
        with XServer(extra_args=["-dpi", str(asked)]):
            dpi = pixels_per_inch()
            pictures[dpi] = preview_picture("screen_resolution-%d" % dpi)
    (low, low_picture), (high, high_picture) = sorted(pictures.items())
    check(high >= 1.4 * low, "the servers report %d and %d pixels per inch" % (low, high))
    # The zoom that makes the two pictures most alike, read from them in
    # steps of 0.05 from none to twice.
    zooms = [1 + 0.05 * i for i in range(21)]
    alike = {zoom: likeness(low_picture, high_picture, zoom) for zoom in zooms}
    best = max(alike, key=alike.get)
    want = high / low
    check(abs(best - want) <= 0.075 and alike[best] > 0.8,
          "at %d pixels per inch the picture is that at %d blown up %.2f times (correlation %.2f; %.2f expected,"
          " unzoomed %.2f)" % (high, low, best, alike[best], want, alike[1.0]))


if __name__ == "__main__":
    main(test)
