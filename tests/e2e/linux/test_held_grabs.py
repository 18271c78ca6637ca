#!/usr/bin/env python3
"""Run mode while another program holds the keyboard or the pointer (a
virtual-machine viewer, a remote desktop, a game with pointer lock, a menu
left open): no key or click could reach the saver, so it does not start.
It says on standard error which grab another program holds and ends by
itself with a non-zero status, without showing a window or switching the
mode (Xorg with the dummy driver, which offers the 800 x 600 the saver
would switch to).  A grab let go while the saver still tries is taken, and
the saver runs and ends on a key."""

import subprocess

from harness import (TEST_HOST, Failure, Saver, _die_with_parent, check, env_for_display, find_windows, host,
                     main, on_dummy_xorg, run, screen_size, stats, wait_until)

FIRST = "1024x768"
WAITING = "waiting for the keyboard and pointer grabs"


class Holder:
    """The test host holding grabs on the root window; it also counts the
    windows mapped and the screen changes while it holds them."""

    def __init__(self, what):
        self.what = what

    def __enter__(self):
        self.process = subprocess.Popen([TEST_HOST, "hold", self.what], env=env_for_display(),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        preexec_fn=_die_with_parent)
        if self.process.stdout.readline().strip() != "held":
            raise Failure("the test host could not grab " + self.what)
        return self

    def ask(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip()

    def seen(self):
        return dict(field.split("=") for field in self.ask("seen").split())

    def __exit__(self, *exc):
        self.process.stdin.close()
        self.process.wait(10)
        return False


def a_held_grab_stops_run_mode():
    cases = [("keyboard", "the keyboard"), ("pointer", "the pointer"),
             ("both", "both the keyboard and the pointer")]
    for what, named in cases:
        with Holder(what) as holder, Saver(["/s"]) as saver:
            status = saver.wait_exit(30)
            check(status not in (0, None), "%s held: the saver ends by itself (status %s)" % (what, status))
            said = saver.stderr()
            check("another program holds %s (an X input grab)" % named in said,
                  "%s held: standard error says so: %r" % (what, said))
            seen = holder.seen()
            check(seen == {"maps": "0", "screen-changes": "0"},
                  "%s held: no window was shown and the mode never changed (%s)" % (what, seen))
            check(screen_size() == FIRST, "%s held: the screen is still at %s" % (what, FIRST))


def a_grab_let_go_in_time_is_taken():
    with Holder("both") as holder, Saver(["/s"], env={"SAVER_DIAGNOSTICS": "1"}) as saver:
        wait_until(lambda: WAITING in saver.stderr() or not saver.running(), 30, "the saver to try for the grabs")
        check(saver.running(), "the saver waits while the grabs are held")
        check(holder.ask("release") == "released", "the other program lets go of the grabs")
        window = wait_until(lambda: find_windows("Form1"), 20, "the saver's window")[0]
        wait_until(lambda: (stats(window) or (0,))[0] > 0.01, 20, "a scene that is not black")
        check(True, "the saver then runs and draws the scene")
        check(host("grab") == "taken", "the saver holds the keyboard and the pointer")
        run(["xdotool", "key", "a"])
        check(saver.wait_exit(15) == 0, "a key ends it with status 0")
    wait_until(lambda: screen_size() == FIRST, 15, FIRST + " after the saver ended")


def test():
    def both():
        a_held_grab_stops_run_mode()
        a_grab_let_go_in_time_is_taken()
    on_dummy_xorg(both)


if __name__ == "__main__":
    main(test)
