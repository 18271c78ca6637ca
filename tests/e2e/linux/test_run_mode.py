#!/usr/bin/env python3
"""Run mode on a screen with one mode: the scene covers the screen and
animates; only a character key or a left click ends it."""

from harness import (HostWindow, Saver, host, XServer, check, find_windows, main, new_pictures, run, screen_size,
                     screenshot, settings_home, stats, wait_until, xdotool_ok)

WIDTH, HEIGHT = 1024, 768
# Xlib ends a client whose server went away with status 1.
LOST_SERVER_STATUS = 1


def start(config_home=None, env=None):
    saver = Saver(["/s"], config_home=config_home, env=env)
    window = wait_until(lambda: find_windows("Form1"), 20, "the saver's window")[0]
    # The first frames come once the window is shown.
    wait_until(lambda: (stats(window) or (0,))[0] > 0.01, 20, "a scene that is not black")
    return saver, window


def covers_the_screen_and_animates():
    # With the clock off only the motion changes the picture.
    saver, window = start(settings_home({"Clock": 0}))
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
        wait_until(lambda: stats(window)[1] != first, 10, "the scene to move (the clock is off)")
        screenshot(window, "run_mode_2")
        check(True, "the scene moves")

        # A window mapped later (no window manager: it lands on top) goes
        # under the saver again; the test host's window is black.
        with HostWindow(300, 200) as other:
            wait_until(lambda: (stats(other.id) or (0,))[0] > 0.01, 10,
                       "the scene over the window mapped later")
            check(True, "the saver stays above a window mapped after it")

        # Keys that produce no character, and the mouse, leave it running.
        for keys in (["key", "shift"], ["key", "ctrl"], ["key", "Left", "Up"],
                     ["mousemove", "100", "100"], ["mousemove", "700", "500"], ["click", "3"]):
            xdotool_ok(*keys)
        # Two pictures later the saver has read them all.
        new_pictures(window, 2)
        check(saver.running(), "Shift, Ctrl, the arrows, mouse movement and a right click do nothing")
        check(screen_size() == "%dx%d" % (WIDTH, HEIGHT), "the screen keeps its only mode")

        xdotool_ok("key", "a")
        check(saver.wait_exit(15) == 0, "a letter key ends it with status 0")


def each_character_key_and_a_left_click_end_it():
    cases = [(["key", "Escape"], "Esc"), (["key", "Return"], "Enter"),
             (["key", "space"], "Space"), (["key", "7"], "a digit"), (["click", "1"], "a left click")]
    for action, name in cases:
        saver, _ = start()
        with saver:
            xdotool_ok(*action)
            check(saver.wait_exit(15) == 0, name + " ends the saver")


def a_bad_stored_value_is_told_on_standard_error_and_the_saver_goes_on():
    # Nobody could answer a box under the cover: the keyboard and the
    # pointer stay the saver's, and the first key ends it.
    home = settings_home({"Resolutions": 2}, raw='"Clock"="abc"\n')
    with Saver(["/s"], config_home=home) as saver:
        window = wait_until(lambda: find_windows("Form1"), 20, "the saver's window")[0]
        says = "Invalid data type for 'Clock'. The saver uses the default instead: the clock shown."
        wait_until(lambda: says in saver.stderr(), 10, "the error's message")
        wait_until(lambda: (stats(window) or (0,))[0] > 0.01, 20, "the scene")
        check(not find_windows("saver"), "no message box")
        check(host("grab") == "taken", "the keyboard and the pointer stay grabbed")
        check(host("focus") == str(window), "the scene has the keyboard focus")
        xdotool_ok("key", "a")
        status = saver.wait_exit(15)
        check(status == 0, "a key ends the saver with status 0 (got %d)" % status)
        check(saver.stderr().count("Invalid data type for 'Clock'") == 1, "the error is told once")


def losing_the_x_server_ends_it(server):
    saver, _ = start()
    with saver:
        server.process.kill()
        status = saver.wait_exit(15)
        check(status == LOST_SERVER_STATUS, "when the X server goes the saver ends with status %d (got %d; %s)"
              % (LOST_SERVER_STATUS, status, saver.stderr()[-2000:]))


def test():
    with XServer(WIDTH, HEIGHT):
        covers_the_screen_and_animates()
        each_character_key_and_a_left_click_end_it()
        a_bad_stored_value_is_told_on_standard_error_and_the_saver_goes_on()
    with XServer(WIDTH, HEIGHT) as server:
        losing_the_x_server_ends_it(server)


if __name__ == "__main__":
    main(test)
