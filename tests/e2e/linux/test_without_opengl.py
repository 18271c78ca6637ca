#!/usr/bin/env python3
"""Run mode where OpenGL cannot draw: an implementation older than 1.1
(Mesa told to say 1.0) or a server without GLX.  The start stops with a
message box the user can answer -- the keyboard and the pointer are let go
for it -- no scene is shown, and the saver ends with status 1."""

from harness import (Saver, XServer, answer_message_box, check, find_windows, host, main, wait_until)

# name, the X server's extra options, the saver's environment, what it says
CASES = [("OpenGL 1.0", [], {"MESA_GL_VERSION_OVERRIDE": "1.0"}, "Need at least OpenGL version 1.1"),
         ("no GLX on the server", ["-extension", "GLX"], {}, "No double-buffered RGBA visual")]


def the_start_stops_with_an_answerable_box(name, env, says):
    env = dict(env, SAVER_DIAGNOSTICS="1")  # the box's text also on standard error
    with Saver(["/s"], env=env) as saver:
        box = wait_until(lambda: find_windows("saver"), 30, "the message box")[0]
        wait_until(lambda: says in saver.stderr(), 10, "the message")
        check(True, "%s: the box says %r" % (name, says))
        check(not find_windows("Form1"), name + ": no scene is shown")
        check(host("grab") == "free", name + ": the keyboard and the pointer are let go for the box")
        answer_message_box(box)
        status = saver.wait_exit(15)
        check(status == 1, "%s: answering the box ends the saver with status 1 (got %d)" % (name, status))
        check(host("grab") == "free" and not find_windows("Form1"), name + ": nothing is left behind")


def test():
    for name, server_args, env, says in CASES:
        with XServer(extra_args=server_args):
            the_start_stops_with_an_answerable_box(name, env, says)


if __name__ == "__main__":
    main(test)
