#!/usr/bin/env python3
"""One saver at a time: a second run-mode saver started while one runs ends
at once with status 0, the first goes on, and when the first ends the
server is back at its own mode (Xorg with the dummy video driver, which
offers 800 x 600 beside its first 1024 x 768)."""

from harness import Saver, check, find_windows, main, on_dummy_xorg, screen_size, wait_until, xdotool_ok

FIRST, SWITCHED = "1024x768", "800x600"


def a_second_run_ends_at_once():
    with Saver(["/s"]) as first:
        wait_until(lambda: screen_size() == SWITCHED, 20, "the switch to " + SWITCHED)
        wait_until(lambda: find_windows("Form1"), 20, "the first saver's window")
        with Saver(["/s"]) as second:
            check(second.wait_exit(15) == 0, "a second /s ends with status 0")
        check(first.running(), "the first saver goes on")
        check(len(find_windows("Form1")) == 1, "one saver window only")
        xdotool_ok("key", "a")
        status = first.wait_exit(15)
        check(status == 0, "a key ends the first saver with status 0 (got %d; %s)" % (status, first.stderr()[-2000:]))
    wait_until(lambda: screen_size() == FIRST, 15, FIRST + " after the first saver ended")
    check(True, "the server is back at " + FIRST)


def test():
    on_dummy_xorg(a_second_run_ends_at_once)


if __name__ == "__main__":
    main(test)
