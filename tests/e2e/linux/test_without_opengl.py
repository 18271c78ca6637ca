#!/usr/bin/env python3
"""Where OpenGL cannot draw: an implementation older than 1.1 (Mesa told to
say 1.0), a server without GLX, or one that refuses the indirect contexts a
client asks for.

Nobody could answer a box in run mode or a preview: each says why on
standard error and ends with status 1 at once, showing no scene (a preview
maps nothing).  The Properties
dialog draws no OpenGL and works as anywhere else."""

from harness import (HostWindow, RootWatcher, Saver, XServer, check, find_windows, host,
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


def the_start_stops_with_a_sentence_on_standard_error(name, env, says):
    with Saver(["/s"], env=env) as saver:
        # No box waits for an answer under run mode: it ends by itself.
        status = saver.wait_exit(30)
        err = saver.stderr()
        check(says in err, "%s: standard error says why: %r" % (name, err.strip()[-300:]))
        check(status == 1, "%s: the saver ends by itself with status 1 (got %d)" % (name, status))
        check(not find_windows("saver"), name + ": no message box")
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
            the_start_stops_with_a_sentence_on_standard_error(name, env, says)
    for name, server_args, env, says in PREVIEW_CASES:
        with XServer(extra_args=server_args):
            the_preview_says_why_on_standard_error_and_ends(name, env, says)
    with XServer(extra_args=["-extension", "GLX"]):
        # The dialog opens, stores a click and ends as on any display.
        fresh_settings_are_stored_and_a_click_keeps_the_others()


if __name__ == "__main__":
    main(test)
