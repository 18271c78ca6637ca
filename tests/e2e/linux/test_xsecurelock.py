#!/usr/bin/env python3
"""The saver as xsecurelock's saver module (XSECURELOCK_SAVER).

xsecurelock locks the display and its saver multiplexer starts the module
once per monitor with -root and XSCREENSAVER_WINDOW (in decimal) naming
a window inside the lock.  Checked: those arguments, the moving scene in
that window, the restart when a password prompt times out (the locker
sends SIGUSR1, with XSECURELOCK_SAVER_RESET_ON_AUTH_CLOSE) after which the
scene moves again, and the saver's end when the locker is ended with
SIGTERM."""

import os
import re
import shutil
import signal
import subprocess

from harness import (SAVER, SKIP, XServer, Failure, check, env_for_display, main, run, wait_or_kill,
                     wait_until, ARTIFACTS, _die_with_parent)
from saver_hosts import ended, environment, hacks_of, moving_scene, root_window, window_of



def running_saver(locker):
    """(pid, arguments) of the saver running under the locker."""
    found = hacks_of(locker.pid, SAVER)
    return found[0] if found else None


def drawn_in_its_window(pid, args):
    check(args == ["-root"], "xsecurelock runs the saver with -root: %s" % args)
    value = environment(pid).get("XSCREENSAVER_WINDOW", "")
    window = window_of(value) if re.fullmatch(r"[0-9]+|0x[0-9a-fA-F]+", value) else None
    check(window, "XSCREENSAVER_WINDOW names a window of the lock: %r" % value)
    # The screen as the user sees it, the lock over everything.
    lit = moving_scene(root_window(), pid, 120)
    print("ok: the scene moves on the locked screen (%.0f%% lit)" % (lit * 100), flush=True)


def test():
    if not shutil.which("xsecurelock"):
        print("skipped: needs xsecurelock")
        raise SystemExit(SKIP)
    with XServer():
        env = env_for_display({"XSECURELOCK_SAVER": SAVER, "XSECURELOCK_AUTH_TIMEOUT": "2",
                               "XSECURELOCK_SAVER_RESET_ON_AUTH_CLOSE": "1"})
        os.makedirs(ARTIFACTS, exist_ok=True)
        with open(os.path.join(ARTIFACTS, "xsecurelock.log"), "w") as log:
            locker = subprocess.Popen(["xsecurelock"], env=env, stdout=log, stderr=subprocess.STDOUT,
                                      preexec_fn=_die_with_parent)
            ours = set()  # every saver seen under this locker

            def saver():
                found = running_saver(locker)
                if found:
                    ours.add(found[0])
                return found
            try:
                found = wait_until(lambda: saver() or (locker.poll() is not None and "ended"), 60,
                                   "xsecurelock to start the saver", interval=0.2)
                if found == "ended":
                    raise Failure("xsecurelock ended (status %s)" % locker.returncode)
                pid, args = found
                drawn_in_its_window(pid, args)

                # A key opens the password prompt; when it times out the
                # locker resets its saver with SIGUSR1, which ends it, and
                # starts it again.
                check(run(["xdotool", "key", "a"]).returncode == 0, "a key pressed on the lock")
                again = wait_until(lambda: (lambda s: s if s and s[0] != pid else None)(saver()), 60,
                                   "the saver to start again after the password prompt timed out",
                                   interval=0.2)
                check(ended(pid), "the first saver ended on the restart")
                drawn_in_its_window(*again)

                saver()
                locker.send_signal(signal.SIGTERM)
                wait_until(lambda: locker.poll() is not None, 30, "xsecurelock to end on SIGTERM")
                wait_until(lambda: all(ended(p) for p in ours), 30, "the saver to end with the locker")
                print("ok: the saver ends with the locker", flush=True)
            finally:
                if locker.poll() is None:
                    locker.kill()
                    wait_or_kill(locker)
                for p in ours:
                    if not ended(p):
                        os.kill(p, signal.SIGKILL)


if __name__ == "__main__":
    main(test)
