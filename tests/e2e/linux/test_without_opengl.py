#!/usr/bin/env python3
"""Where OpenGL cannot draw: an implementation older than 1.1 (Mesa told to
say 1.0), a server without GLX, or one that refuses the indirect contexts a
client asks for.

Run mode stops with a message box the user can answer -- the keyboard and
the pointer are let go for it -- no scene is shown, and the saver ends with
status 1.  A preview has nobody to answer a box: it says why on standard
error and ends with status 1 at once, mapping nothing.  The Properties
dialog draws no OpenGL and works as anywhere else."""

from harness import (HostWindow, RootWatcher, Saver, XServer, answer_message_box, check, find_windows, host,
                     main, wait_until)
from test_configure import fresh_settings_are_stored_and_a_click_keeps_the_others

NO_GLX = "offers no OpenGL (it has no GLX extension)"

# name, the X server's extra options, the saver's environment, what it says
RUN_CASES = [("OpenGL 1.0", [], {"MESA_GL_VERSION_OVERRIDE": "1.0"}, "Need at least OpenGL version 1.1"),
             ("no GLX on the server", ["-extension", "GLX"], {}, NO_GLX)]

# name, the X server's extra options, the saver's environment, what it says.
# The X server refuses indirect contexts unless started with +iglx.
PREVIEW_CASES = [("no GLX on the server", ["-extension", "GLX"], {}, NO_GLX),
                 ("indirect contexts refused", [], {"LIBGL_ALWAYS_INDIRECT": "1"},
                  "Could not make an OpenGL drawing context")]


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


def the_preview_says_why_on_standard_error_and_ends(name, env, says):
    with HostWindow(240, 180) as host_window, RootWatcher() as watcher, \
            Saver(["/p", str(host_window.id)], env=env) as saver:
        # No box waits for an answer: it ends by itself.
        status = saver.wait_exit(20)
        err = saver.stderr()
        check(status == 1, "%s: the preview ends by itself with status 1 (got %d; %r)" % (name, status, err[-500:]))
        check(says in err, "%s: standard error says why: %r" % (name, err.strip()[-300:]))
        seen = watcher.seen()
        check(seen["maps"] == 0, "%s: no window is mapped but the host's (%r)" % (name, seen))


def test():
    for name, server_args, env, says in RUN_CASES:
        with XServer(extra_args=server_args):
            the_start_stops_with_an_answerable_box(name, env, says)
    for name, server_args, env, says in PREVIEW_CASES:
        with XServer(extra_args=server_args):
            the_preview_says_why_on_standard_error_and_ends(name, env, says)
    with XServer(extra_args=["-extension", "GLX"]):
        # The dialog opens, stores a click and ends as on any display.
        fresh_settings_are_stored_and_a_click_keeps_the_others()


if __name__ == "__main__":
    main(test)
