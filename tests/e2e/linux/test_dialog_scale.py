#!/usr/bin/env python3
"""The Properties dialog at the desktop's density: the Xft.dpi resource,
a settings daemon's XSETTINGS (which wins over the resource; a malformed
property gives way to it), GDK_SCALE on top.  At each density the window
has the scaled client size, the text grows with it, and the version line
and the web address stay inside their group box."""

import os
import re
import subprocess

from harness import (ARTIFACTS, Failure, Saver, XServer, _die_with_parent, check, env_for_display,
                     find_windows, host, main, read_ppm, run, wait_until)

XSETTINGS_OWNER = os.environ.get("XSETTINGS_OWNER", "")


def design(v, scale):
    """v design pixels at scale, rounded as the layout rounds (halves up)."""
    return int(v * scale + 0.5)


class SettingsDaemon:
    """The test's XSETTINGS owner with the given arguments."""

    def __init__(self, args):
        self.args = args

    def __enter__(self):
        self.process = subprocess.Popen([XSETTINGS_OWNER] + self.args, env=env_for_display(),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        preexec_fn=_die_with_parent)
        if not self.process.stdout.readline().startswith("owner "):
            raise Failure("the settings daemon did not take the selection")
        return self

    def __exit__(self, *exc):
        self.process.stdin.close()
        self.process.wait(10)
        return False


def geometry(window):
    out = run(["xwininfo", "-id", str(window)]).stdout
    return tuple(int(re.search(name + r":\s+(-?\d+)", out).group(1)) for name in ("Width", "Height"))


def measure(dialog, scale, name):
    """The frame of the "www" box on an empty row inside it, and the columns
    and rows of ink of the version line and of the address."""
    path = os.path.join(ARTIFACTS, "dialog_scale_%s.ppm" % name)
    if host("shot", dialog, path) is None:
        raise Failure("no picture of the dialog")
    width, height, px = read_ppm(path)
    pixel = lambda x, y: tuple(px[(y * width + x) * 3:(y * width + x) * 3 + 3])
    background = pixel(width - 1, height // 2)
    ink = lambda p: max(abs(a - b) for a, b in zip(p, background)) > 40
    # The box spans design rows 184 to 345; rows 200 to 300 hold nothing.
    row = design(284, scale)
    frame_left = next(x for x in range(width) if ink(pixel(x, row)))
    frame_right = next(x for x in range(width - 1, -1, -1) if ink(pixel(x, row)))

    def spans(top, bottom, kind):
        xs, ys = [], []
        for y in range(max(0, top), min(height, bottom)):
            for x in range(width):
                r, g, b = pixel(x, y)
                blue = b - r > 50 and b - g > 50
                dark = max(r, g, b) < 120 and not blue
                if (kind == "blue" and blue) or (kind == "dark" and dark):
                    xs.append(x)
                    ys.append(y)
        return (min(xs), max(xs), min(ys), max(ys)) if xs else None

    # The version line: design rows 304 to 317; the address: 320 to 333.
    version = spans(design(300, scale), design(320, scale), "dark")
    address = spans(design(314, scale), design(342, scale), "blue")
    return frame_left, frame_right, version, address


CASES = [
    # name, Xft.dpi resource, XSETTINGS owner's arguments, extra environment, density
    ("96", None, None, {}, 1.0),
    ("resource-120", "120", None, {}, 1.25),
    ("resource-144", "144", None, {}, 1.5),
    ("xsettings-192", "120", ["Xft/DPI=%d" % (192 * 1024)], {}, 2.0),
    ("malformed-xsettings", "144", ["--raw", "000000000100000005000000"], {}, 1.5),
    ("gdk-scale-2", None, None, {"GDK_SCALE": "2"}, 2.0),
    # GNOME at 200 %: GTK doubles the window, the dialog keeps its design.
    ("daemon-doubles", None, ["Gdk/WindowScalingFactor=2", "Gdk/UnscaledDPI=%d" % (96 * 1024),
                              "Xft/DPI=%d" % (192 * 1024)], {}, 2.0),
]


def one_case(name, resource, daemon_args, env, scale, reference):
    with XServer(1280, 1024):
        if resource:
            result = run(["xrdb", "-merge"], input="Xft.dpi: %s\n" % resource)
            check(result.returncode == 0, "xrdb sets Xft.dpi %s" % resource)
        daemon = SettingsDaemon(daemon_args) if daemon_args else None
        if daemon:
            daemon.__enter__()
        try:
            with Saver(["/c"], env=env) as saver:
                dialog = wait_until(lambda: find_windows("Properties"), 20, "the Properties window")[0]
                size = geometry(dialog)
                check(size == (design(199, scale), design(352, scale)),
                      "%s: the dialog is %d x %d (%d x %d)" % ((name, design(199, scale), design(352, scale)) + size))
                # Drawn once the window is up: wait for the address's ink.
                frame_left, frame_right, version, address = wait_until(
                    lambda: (lambda m: m if m[2] and m[3] else None)(measure(dialog, scale, name)), 10,
                    "the version line and the address drawn")
                print("%s: dialog %d x %d, box %d..%d, version ink %d..%d, address ink %d..%d (rows %d..%d)"
                      % ((name,) + size + (frame_left, frame_right) + version[:2] + address), flush=True)
                for what, (left, right, _, _) in (("version line", version), ("address", address)):
                    check(frame_left < left and right < frame_right,
                          "%s: the %s's ink %d..%d lies inside the box's frame %d..%d"
                          % (name, what, left, right, frame_left, frame_right))
                text_height = address[3] - address[2] + 1
                if reference:
                    ratio = text_height / reference
                    check(0.8 * scale <= ratio <= 1.25 * scale,
                          "%s: the address's text is %.2f times as tall as at 96 (%d px)"
                          % (name, ratio, text_height))
                host("close", dialog)
                check(saver.wait_exit(15) == 0, "%s: closing the dialog ends the process" % name)
                return text_height
        finally:
            if daemon:
                daemon.__exit__(None, None, None)


def test():
    reference = None
    for name, resource, daemon_args, env, scale in CASES:
        height = one_case(name, resource, daemon_args, env, scale, reference)
        if reference is None:
            reference = height


if __name__ == "__main__":
    main(test)
