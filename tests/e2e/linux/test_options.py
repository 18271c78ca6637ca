#!/usr/bin/env python3
"""The hack's own options (-speed, -clock, -rotate, -stars, -fps) hold for
the run they are given to, change the picture and are never saved; --help
and usage errors end before the display is touched.  The clock, the stars
and the frame rate are compared in preview, which draws one still pose, so
two runs compare without timing; speed and direction where the scene moves,
inside a window as XScreenSaver gives one."""

import os
import shutil
import tempfile
import time

from harness import (HostWindow, Saver, XServer, check, child_of, host, main, read_ppm, screenshot,
                     settings_home, stats, wait_for_still_preview, wait_until)

W, H = 800, 600  # the clock sits near the bottom of an 800 x 600 frame
FPS_TEXT = (255, 255, 51)  # the overlay's colour


def still_picture(args, name, config_home=None):
    """(hash, rgb pixels) of the preview drawn with args; hex window id."""
    with HostWindow(W, H) as host_window, Saver(["/p", hex(host_window.id)] + args,
                                                config_home=config_home) as saver:
        still = wait_for_still_preview(host_window)
        path = screenshot(host_window.id, name)
        check(saver.running(), "%s: the preview runs" % " ".join(args or ["no options"]))
        ppm = os.path.join(os.path.dirname(path), name + "-raw.ppm")
        host("shot", host_window.id, ppm)
        width, height, pixels = read_ppm(ppm)
        saver.process.terminate()
        status = saver.wait_exit(15)
        check(status == 0, "%s: SIGTERM ends the preview with status 0 (got %d)" % (" ".join(args), status))
        return still, (width, height, pixels)


def text_pixels(picture, left, top, right, bottom):
    width, _, pixels = picture
    count = 0
    for y in range(top, bottom):
        row = pixels[3 * (y * width + left):3 * (y * width + right)]
        count += sum(1 for i in range(0, len(row), 3) if tuple(row[i:i + 3]) == FPS_TEXT)
    return count


def help_and_usage_errors_never_touch_the_display():
    # Without a display any attempt to open one fails with status 1.
    cases = [(["--help"], 0, "stdout"), (["-h"], 0, "stdout"), (["/x", "5"], 2, "stderr"),
             (["x"], 2, "stderr"), ([""], 2, "stderr"), (["/p"], 2, "stderr"),
             (["-speed", "9"], 2, "stderr"), (["-window-id", "window"], 2, "stderr")]
    for args, status, stream in cases:
        with Saver(args, env={"DISPLAY": ""}) as saver:
            got = saver.wait_exit(15)
            err = saver.stderr()
            check(got == status, "%r ends with status %d (got %d)" % (args, status, got))
            check(("Usage:" in err) == (stream == "stderr") and "Cannot open" not in err,
                  "%r: usage on %s, no display opened" % (args, stream))


def options_change_the_picture_for_that_run_only():
    home = tempfile.mkdtemp(prefix="saver-e2e-options-")
    settings = os.path.join(home, "Software", "Quenvold", "ScreenSaver1.reg")
    os.makedirs(os.path.dirname(settings))
    stored = ('REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\n'
              '"Resolutions"=dword:00000002\n"Clock"=dword:00000001\n"Rot"=dword:00000000\n'
              '"Star"=dword:00000000\n')
    with open(settings, "w") as f:
        f.write(stored)
    before = open(settings).read()

    plain, plain_picture = still_picture([], "options-plain", home)
    again, _ = still_picture(["-clock", "-no-stars"], "options-same", home)
    check(again == plain, "the stored values given again as options draw the same picture")
    no_clock, _ = still_picture(["-no-clock"], "options-no-clock", home)
    check(no_clock != plain, "-no-clock hides the clock")
    stars, _ = still_picture(["-stars"], "options-stars", home)
    check(stars != plain, "-stars shows the star sphere")
    _, fps_picture = still_picture(["-fps"], "options-fps", home)
    corner = (0, H - 40, 200, H)  # the lower left corner
    check(text_pixels(plain_picture, *corner) == 0, "without -fps no text in the corner")
    count = text_pixels(fps_picture, *corner)
    check(count > 20, "-fps writes the frame rate in the lower left corner (%d pixels)" % count)
    check(open(settings).read() == before, "the settings file is left as it was")
    shutil.rmtree(home, ignore_errors=True)


def moving_pictures(stored, options, seconds=4):
    """The pictures a saver shows inside a small window for a few seconds,
    with the clock and the stars off.  The motion starts the same way every
    time and takes one step a tick, so two runs with the same speed and
    direction show many of the same pictures, other settings none."""
    home = settings_home(dict(stored, Clock=0, Star=0))
    with HostWindow(160, 120) as host_window, \
            Saver(["-window-id", str(host_window.id)] + options, config_home=home) as saver:
        wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
        wait_until(lambda: (stats(host_window.id) or (0,))[0] > 0.01, 20, "the scene")
        seen = set()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            seen.add(stats(host_window.id)[1])
        check(saver.running(), "%r %s: the saver runs" % (stored, " ".join(options)))
        saver.process.terminate()
        status = saver.wait_exit(15)
        check(status == 0, "SIGTERM ends it with status 0 (got %d)" % status)
    shutil.rmtree(home, ignore_errors=True)
    return seen


def speed_and_direction_hold_where_the_scene_moves():
    fast_spin = moving_pictures({"Resolutions": 5, "Rot": 1}, [])
    slow_swing = moving_pictures({"Resolutions": 2, "Rot": 0}, [])
    check(not fast_spin & slow_swing, "speed 5 spinning and speed 2 swinging show different pictures")
    # stored values, options, the stored run it must look like
    cases = [({"Resolutions": 2, "Rot": 0}, ["-speed", "5", "-rotate"], fast_spin, slow_swing),
             ({"Resolutions": 5, "Rot": 1}, ["-speed", "2", "-balance"], slow_swing, fast_spin)]
    for stored, options, like, unlike in cases:
        got = moving_pictures(stored, options)
        check(got & like and not got & unlike,
              "%s over stored speed %d, %s moves as those values stored do (%d pictures in common, %d with "
              "the others)" % (" ".join(options), stored["Resolutions"], "spinning" if stored["Rot"] else "swinging",
                               len(got & like), len(got & unlike)))


def test():
    help_and_usage_errors_never_touch_the_display()
    with XServer():
        options_change_the_picture_for_that_run_only()
        speed_and_direction_hold_where_the_scene_moves()


if __name__ == "__main__":
    main(test)
