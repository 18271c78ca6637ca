#!/usr/bin/env python3
"""Run mode on a screen with one mode: the scene covers the screen and
animates; only a character key or a left click ends it."""

import time

from harness import (HostWindow, Saver, host, XServer, check, find_windows, main, run, screen_size, screenshot,
                     stats, wait_until)

WIDTH, HEIGHT = 1024, 768


def start():
    saver = Saver(["/s"])
    window = wait_until(lambda: find_windows("Form1"), 20, "the saver's window")[0]
    # The first frames come once the window is shown.
    wait_until(lambda: (stats(window) or (0,))[0] > 0.01, 20, "a scene that is not black")
    return saver, window


def covers_the_screen_and_animates():
    saver, window = start()
    with saver:
        lit, first, size = stats(window)
        check(size == "%dx%d" % (WIDTH, HEIGHT), "the window covers the %dx%d screen" % (WIDTH, HEIGHT))
        out = run(["xwininfo", "-id", window]).stdout
        check("Absolute upper-left X:  0" in out and "Absolute upper-left Y:  0" in out,
              "the window is at the screen's 0, 0")
        check("Override Redirect State: yes" in out,
              "the window is borderless, outside any window manager")
        check(host("focus") == str(window), "the window has the keyboard focus")
        check(host("grab") == "taken", "the keyboard and the pointer are grabbed")
        check(host("cursor").startswith("hidden"), "the mouse pointer is invisible")
        check(lit > 0.01, "the scene is not black (%.1f%% of the pixels lit)" % (lit * 100))
        screenshot(window, "run_mode_1")
        time.sleep(1)
        second = stats(window)[1]
        screenshot(window, "run_mode_2")
        check(first != second, "two screenshots a second apart differ")

        # A window mapped later (no window manager: it lands on top) goes
        # under the saver again; the test host's window is black.
        with HostWindow(300, 200) as other:
            wait_until(lambda: (stats(other.id) or (0,))[0] > 0.01, 10,
                       "the scene over the window mapped later")
            check(True, "the saver stays above a window mapped after it")

        # Keys that produce no character, and the mouse, leave it running.
        for keys in (["key", "shift"], ["key", "ctrl"], ["key", "Left", "Up"],
                     ["mousemove", "100", "100"], ["mousemove", "700", "500"], ["click", "3"]):
            run(["xdotool"] + keys)
        time.sleep(1)
        check(saver.running(), "Shift, Ctrl, the arrows, mouse movement and a right click do nothing")
        check(screen_size() == "%dx%d" % (WIDTH, HEIGHT), "the screen keeps its only mode")

        run(["xdotool", "key", "a"])
        check(saver.wait_exit(15) == 0, "a letter key ends it with status 0")


def each_character_key_and_a_left_click_end_it():
    cases = [(["key", "Escape"], "Esc"), (["key", "Return"], "Enter"),
             (["key", "space"], "Space"), (["key", "7"], "a digit"), (["click", "1"], "a left click")]
    for action, name in cases:
        saver, _ = start()
        with saver:
            run(["xdotool"] + action)
            check(saver.wait_exit(15) == 0, name + " ends the saver")


def test():
    with XServer(WIDTH, HEIGHT):
        covers_the_screen_and_animates()
        each_character_key_and_a_left_click_end_it()


if __name__ == "__main__":
    main(test)
