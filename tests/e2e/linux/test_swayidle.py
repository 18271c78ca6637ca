#!/usr/bin/env python3
"""The saver started by swayidle in a sway session, as the README's recipe
has it: sway (its X11 backend, nested in an Xvfb of the test's own, with
XWayland) runs `swayidle timeout 1 'SAVER /s'`.  sway will not run as
root, so as root the session belongs to the user nobody.  The user sees
the outer display: once the session is idle the saver's moving scene fills
sway's output there, and a key pressed on it ends the saver."""

import ctypes
import os
import pwd
import shutil
import signal
import subprocess
import tempfile

from harness import (SAVER, SKIP, XServer, Failure, check, env_for_display, main, run, wait_or_kill, wait_until,
                     ARTIFACTS, _die_with_parent)
from saver_hosts import descendants, ended, hacks_of

PR_SET_CHILD_SUBREAPER = 36
OUTPUT = (1024, 768)  # the size of sway's output window on the outer display


def blue_fraction(path):
    """Fraction of the output's pixels that are clearly blue: the scene's
    star burst is, an empty sway output is not."""
    out = subprocess.run(["convert", path, "-resize", "25%", "-fx", "(b-r)>0.15", "-format", "%[fx:mean]",
                          "info:"], capture_output=True, text=True, timeout=60).stdout
    return float(out) if out else 0.0


def shot(name):
    path = os.path.join(ARTIFACTS, name + ".png")
    result = run(["import", "-window", "root", "-crop", "%dx%d+0+0" % OUTPUT, path], timeout=60)
    return path if result.returncode == 0 else None


def session_user():
    return pwd.getpwnam("nobody") if os.getuid() == 0 else pwd.getpwuid(os.getuid())


def as_user(user, args):
    if os.getuid() == user.pw_uid:
        return args
    return ["setpriv", "--reuid", str(user.pw_uid), "--regid", str(user.pw_gid), "--clear-groups", "--"] + args


def adopt_orphans():
    """sway starts its commands detached (they leave its tree): as their
    subreaper this test finds them among its own descendants."""
    if ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1) != 0:
        raise Failure("cannot adopt sway's commands: %s" % os.strerror(ctypes.get_errno()))


def test():
    missing = [p for p in ("sway", "swayidle", "Xwayland", "convert", "import", "xdotool", "setpriv")
               if not shutil.which(p)]
    if missing:
        print("skipped: needs %s" % ", ".join(missing))
        raise SystemExit(SKIP)
    user = session_user()
    adopt_orphans()
    work = tempfile.mkdtemp(prefix="saver-e2e-sway-")
    os.chmod(work, 0o755)
    runtime, home = os.path.join(work, "runtime"), os.path.join(work, "home")
    for folder, mode in ((runtime, 0o700), (home, 0o755)):
        os.mkdir(folder, mode)
        os.chown(folder, user.pw_uid, user.pw_gid)
    config = os.path.join(work, "config")
    with open(config, "w") as f:
        f.write("xwayland enable\n"
                "output * bg #000000 solid_color\n"
                "exec swayidle -w timeout 1 '%s /s'\n" % SAVER)
    os.makedirs(ARTIFACTS, exist_ok=True)
    try:
        with XServer(*OUTPUT), open(os.path.join(ARTIFACTS, "sway.log"), "w") as log:
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": env_for_display()["DISPLAY"],
                   "HOME": home, "XDG_CONFIG_HOME": home, "XDG_RUNTIME_DIR": runtime,
                   "USER": user.pw_name, "LOGNAME": user.pw_name,
                   "WLR_BACKENDS": "x11", "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1",
                   "WLR_X11_OUTPUTS": "1"}
            # The checked builds' settings reach the saver.
            env.update((k, v) for k, v in os.environ.items() if k.endswith("SAN_OPTIONS"))
            before = set(descendants(os.getpid()))  # the X server
            sway = subprocess.Popen(as_user(user, ["sway", "-c", config]), env=env, cwd=home, stdout=log,
                                    stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
            try:
                found = wait_until(lambda: (hacks_of(os.getpid(), SAVER) or [None])[0] or
                                   (sway.poll() is not None and "ended"), 120,
                                   "swayidle to start the saver", interval=0.3)
                if found == "ended":
                    raise Failure("sway ended (status %s), see %s" % (sway.returncode, log.name))
                pid, args = found
                check(args == ["/s"], "swayidle runs the saver with /s: %s" % args)

                def scene():
                    first = shot("swayidle-scene-1")
                    second = shot("swayidle-scene-2")
                    if not (first and second) or ended(pid):
                        return None
                    same = subprocess.run(["cmp", "-s", first, second]).returncode == 0
                    blue = blue_fraction(second)
                    return blue if blue > 0.02 and not same else None
                blue = wait_until(scene, 120, "the moving scene on sway's output", interval=0.5)
                print("ok: the saver's moving scene fills sway's output (%.0f%% star burst)" % (blue * 100),
                      flush=True)

                run(["xdotool", "mousemove", "512", "384"])
                run(["xdotool", "key", "a"])
                wait_until(lambda: ended(pid), 60, "the saver to end on a key")
                print("ok: a key ends the saver", flush=True)
            finally:
                # swayidle and what it started outlive sway for a moment.
                left = [p for p in descendants(os.getpid()) if p != sway.pid and p not in before]
                if sway.poll() is None:
                    sway.terminate()
                    wait_or_kill(sway)
                for p in left:
                    if not ended(p):
                        try:
                            os.kill(p, signal.SIGKILL)
                        except OSError:
                            pass
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(test)
