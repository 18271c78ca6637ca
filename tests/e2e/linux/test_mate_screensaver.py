#!/usr/bin/env python3
"""The Debian package under MATE's screen saver daemon (mate-screensaver).

The daemon finds its themes through the menu of entries in
/usr/share/applications/screensavers and starts only programs under the
folders it knows, such as /usr/libexec/xscreensaver.  So the package built
with CPack is unpacked and laid over /usr (a read-only overlay) in a mount
namespace of this test's own: the daemon sees the package installed, the
machine is left as it was.  The daemon runs in a D-Bus session of its own
with a home of its own (its settings go through dconf there), the theme is
chosen with gsettings, and mate-screensaver-command activates and
deactivates it.  Checked: the theme entry, the hack's arguments and
environment as the daemon gives them, the moving scene in the daemon's
window, and the hack's end on deactivation."""

import ctypes
import os
import re
import shutil
import subprocess
import tempfile

from harness import (SKIP, XServer, Failure, check, env_for_display, main, screenshot,
                     wait_or_kill, wait_until, ARTIFACTS, _die_with_parent)
from saver_hosts import ended, environment, hacks_of, moving_scene, root_window, window_of
from test_xscreensaver_daemon import build_package

HACK = "/usr/libexec/xscreensaver/quenvold"
ENTRY = "/usr/share/applications/screensavers/quenvold.desktop"
THEME = "screensavers-quenvold"
PROGRAMS = ["mate-screensaver", "mate-screensaver-command", "dbus-run-session", "gsettings", "cpack",
            "dpkg-deb", "mount"]
CLONE_NEWNS = 0x00020000
CLONE_NEWUSER = 0x10000000


def unshare(flags):
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.unshare(flags) != 0:
        raise Failure("no mount namespace of our own: %s" % os.strerror(ctypes.get_errno()))


def install_privately(root):
    """Lays the unpacked package over /usr for this process and its children
    only.  Without root a user namespace gives the right to mount."""
    uid, gid = os.getuid(), os.getgid()
    if uid == 0:
        unshare(CLONE_NEWNS)
    else:
        unshare(CLONE_NEWUSER | CLONE_NEWNS)
        with open("/proc/self/setgroups", "w") as f:
            f.write("deny")
        with open("/proc/self/uid_map", "w") as f:
            f.write("0 %d 1" % uid)
        with open("/proc/self/gid_map", "w") as f:
            f.write("0 %d 1" % gid)
    for args in (["mount", "--make-rprivate", "/"],
                 ["mount", "-t", "overlay", "overlay", "-o", "lowerdir=%s:/usr" % os.path.join(root, "usr"),
                  "/usr"]):
        result = subprocess.run(args, capture_output=True, text=True)
        check(result.returncode == 0, "%s: %s" % (" ".join(args[:3]), result.stderr.strip() or "done"))


def theme_entry():
    """The package's theme entry, as the daemon's menu reads it."""
    with open(ENTRY) as f:
        text = f.read()
    fields = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    check(fields.get("Exec") == HACK + " --root" and fields.get("TryExec") == HACK,
          "the theme entry runs %s --root: %s" % (HACK, fields.get("Exec")))
    check("Screensaver" in fields.get("Categories", "").split(";") and
          {"MATE", "XFCE"} <= set(fields.get("OnlyShowIn", "").split(";")),
          "the theme entry is a screen saver for MATE and Xfce only: %s, %s" % (
              fields.get("Categories"), fields.get("OnlyShowIn")))


class Session:
    """A D-Bus session (dbus-run-session) whose environment is a home of
    its own, so the services it starts (dconf) keep their files there."""

    def __init__(self, home):
        self.home = home
        self.env = env_for_display({
            "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local/share"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            "XDG_CURRENT_DESKTOP": "MATE"})
        for name in ("DBUS_SESSION_BUS_ADDRESS", "XDG_DATA_DIRS", "SESSION_MANAGER", "GSETTINGS_BACKEND"):
            self.env.pop(name, None)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)

    def __enter__(self):
        # The session lasts as long as its one program reads its input.
        self.process = subprocess.Popen(
            ["dbus-run-session", "--", "sh", "-c", 'echo "$DBUS_SESSION_BUS_ADDRESS"; exec cat >/dev/null'],
            env=self.env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True, preexec_fn=_die_with_parent)
        address = self.process.stdout.readline().strip()
        if not address:
            raise Failure("dbus-run-session started no bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        return self

    def run(self, *args, timeout=30):
        return subprocess.run(list(args), env=self.env, capture_output=True, text=True, timeout=timeout)

    def __exit__(self, *exc):
        self.process.stdin.close()
        wait_or_kill(self.process)
        return False


def job_commands(log_path):
    with open(log_path, errors="replace") as f:
        return re.findall(r"Setting command for job: (.*)", f.read())


def runs_under_the_daemon(home):
    log_path = os.path.join(ARTIFACTS, "mate-screensaver.log")
    with Session(home) as session:
        for key, value in (("mode", "single"), ("themes", "['%s']" % THEME), ("lock-enabled", "false"),
                           ("idle-activation-enabled", "false")):
            result = session.run("gsettings", "set", "org.mate.screensaver", key, value)
            check(result.returncode == 0, "gsettings set org.mate.screensaver %s %s %s" % (
                key, value, result.stderr.strip()))
        themes = session.run("gsettings", "get", "org.mate.screensaver", "themes").stdout.strip()
        check(themes == "['%s']" % THEME, "the setting holds in the session's dconf: %s" % themes)
        with open(log_path, "w") as log:
            daemon = subprocess.Popen(["mate-screensaver", "--no-daemon", "--debug"], env=session.env,
                                      cwd=home, stdout=log, stderr=subprocess.STDOUT,
                                      preexec_fn=_die_with_parent)
            try:
                wait_until(lambda: daemon.poll() is not None or
                           session.run("mate-screensaver-command", "--query").returncode == 0, 60,
                           "mate-screensaver to answer on the bus", interval=0.3)
                check(daemon.poll() is None, "mate-screensaver runs in the session")
                check(session.run("mate-screensaver-command", "--activate").returncode == 0,
                      "mate-screensaver-command --activate")
                try:
                    pid, args = wait_until(lambda: (hacks_of(daemon.pid, HACK) or [None])[0], 60,
                                           "the daemon to start %s" % HACK, interval=0.2)
                except Failure:
                    raise Failure("the daemon started no hack; its commands: %r (see %s)" % (
                        job_commands(log_path), log_path))
                check(args == ["--root"], "the daemon runs the hack with --root: %s" % args)
                value = environment(pid).get("XSCREENSAVER_WINDOW", "")
                check(re.fullmatch(r"0x[0-9a-fA-F]+", value) and window_of(value),
                      "XSCREENSAVER_WINDOW names the daemon's window in hex: %s" % value)
                # The screen as the user sees it, the daemon's window over
                # everything.
                lit = moving_scene(root_window(), pid, 120)
                print("ok: the scene moves on the screen (%.0f%% lit)" % (lit * 100), flush=True)
                screenshot(root_window(), "mate-screensaver-theme")
                check(session.run("mate-screensaver-command", "--deactivate").returncode == 0,
                      "mate-screensaver-command --deactivate")
                wait_until(lambda: ended(pid), 30, "the hack to end after --deactivate")
                print("ok: the hack ends when the daemon deactivates", flush=True)
                check(not hacks_of(daemon.pid, HACK), "no hack of the daemon's is left running")
                session.run("mate-screensaver-command", "--exit")
                wait_or_kill(daemon, 20)
            finally:
                if daemon.poll() is None:
                    daemon.kill()
                    daemon.wait()


def test():
    missing = [p for p in PROGRAMS if not shutil.which(p)]
    if missing or not os.environ.get("BUILD_DIR"):
        print("skipped: needs %s and the build folder" % ", ".join(missing or PROGRAMS))
        raise SystemExit(SKIP)
    work = tempfile.mkdtemp(prefix="saver-e2e-mate-")
    os.chmod(work, 0o755)
    mounted = False
    try:
        root = os.path.join(work, "root")
        check(subprocess.run(["dpkg-deb", "-x", build_package(work), root]).returncode == 0,
              "dpkg-deb -x unpacks the package")
        install_privately(root)
        mounted = True
        check(os.path.isfile(HACK) and os.path.isfile(ENTRY),
              "the package's hack and theme entry are in place for this test")
        theme_entry()
        home = os.path.join(work, "home")
        os.mkdir(home)
        with XServer():
            runs_under_the_daemon(home)
    finally:
        if mounted:  # only this process's namespace sees it
            subprocess.run(["umount", "-l", "/usr"], capture_output=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(test)
