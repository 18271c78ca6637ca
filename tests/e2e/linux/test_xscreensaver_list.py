#!/usr/bin/env python3
"""`quenvold --add-to-xscreensaver` under Debian's own XScreenSaver: the
package is built and unpacked into a temporary root (the machine is left
alone); two users run the command, one without ~/.xscreensaver and one with
a file of their own; the file is then as XScreenSaver's list needs it, and
the real daemon, asked with `xscreensaver-command -select <its number>`,
runs `quenvold --root`, which draws.  `--remove-from-xscreensaver` gives
the user's own file back byte for byte."""

import os
import pwd
import shutil
import stat
import subprocess
import tempfile

from harness import SKIP, XServer, check, host, main, wait_until
from test_xscreensaver_daemon import Daemon, build_package, root_window

BUILD_DIR = os.environ.get("BUILD_DIR", "")
APP_DEFAULTS = "/etc/X11/app-defaults/XScreenSaver"
OUR_LINE = "  GL: \t\t\t\tquenvold --root\t\t\t\t    \\n\\\n"
OWN_FILE = ("# my own settings\n"
            "mode:\t\tone\n"
            "selected:\t1\n"
            "lock:\t\tFalse\n"
            "fade:\t\tFalse\n"
            "splash:\t\tFalse\n"
            "\n"
            "programs:\t\t\t\t\t\t\t\t      \\\n"
            "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
            "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
            "\n"
            "! the end\n"
            "dpmsEnabled:\tFalse\n")


def programs(path):
    """The entries of the file's programs list, read independently of the
    program: lines joined at a trailing backslash, the value split at \\n."""
    with open(path) as f:
        text = f.read().replace("\\\n", "")
    for line in text.split("\n"):
        key, _, value = line.partition(":")
        if key.strip().lstrip("*") == "programs":
            return [e.strip() for e in value.split("\\n") if e.strip()]
    return None


def our_processes(hack):
    """pids and arguments of the processes that run the hack's file."""
    found = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.path.realpath("/proc/%s/exe" % pid) != hack:
                continue
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                cmdline = f.read()
            # A process that is ending has given back its memory and shows
            # no command line: not one the daemon is running.
            if cmdline:
                found.append((int(pid), cmdline.decode(errors="replace").split("\0")[1:-1]))
        except OSError:
            continue
    return found


class User:
    def __init__(self, account, home, bin_dir):
        self.account, self.home, self.bin_dir = account, home, bin_dir
        os.makedirs(home)
        os.chown(home, account.pw_uid, account.pw_gid)

    def quenvold(self, *args):
        daemon = Daemon(self.account, self.home)
        # The command needs no display.
        env = {k: v for k, v in daemon.env().items() if v is not None}
        env["PATH"] = self.bin_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin")
        return subprocess.run(daemon.command(["quenvold"] + list(args)), env=env, capture_output=True,
                              text=True, timeout=30)

    @property
    def file(self):
        return os.path.join(self.home, ".xscreensaver")


def added(user, number, count):
    result = user.quenvold("--add-to-xscreensaver")
    check(result.returncode == 0 and os.path.isfile(user.file),
          "--add-to-xscreensaver ends with 0 and ~/.xscreensaver is there: %s" % result.stderr.strip())
    check("number %d" % number in result.stdout, "it names the saver's number: %s" % result.stdout.strip())
    entries = programs(user.file)
    check(len(entries) == count and entries[number - 1] == "GL: \t\t\t\tquenvold --root",
          "the list holds %d entries, number %d runs quenvold --root" % (len(entries), number))
    with open(user.file) as f:
        text = f.read()
    again = user.quenvold("--add-to-xscreensaver")
    with open(user.file) as f:
        check(again.returncode == 0 and "already" in again.stdout and f.read() == text,
              "a second run changes nothing and says so: %s" % again.stdout.strip())
    return text


def selected_runs_the_saver(user, hack, number):
    """The daemon, started for the user, runs the saver as entry `number`."""
    env_path = os.path.dirname(hack) + ":" + os.environ.get("PATH", "/usr/bin:/bin")
    daemon = Daemon(user.account, user.home)
    base_env = daemon.env
    daemon.env = lambda: dict(base_env(), PATH=env_path)
    with daemon:
        wait_until(lambda: daemon.process.poll() is not None or daemon.ask("-time"), 30, "the daemon to answer")
        check(daemon.process.poll() is None, "xscreensaver runs as %s" % user.account.pw_name)
        check(not our_processes(hack), "the saver does not run before it is selected")
        check(daemon.ask("-select", str(number)), "xscreensaver-command -select %d" % number)
        pid, args = wait_until(lambda: (our_processes(hack) or [None])[0], 60, "the daemon to start the saver")
        check(args == ["--root"], "the daemon runs quenvold --root: %s" % args)
        root = root_window()

        def lit():
            out = host("stats", root)
            return out and float(dict(p.split("=") for p in out.split())["lit"]) > 0.05
        # The daemon runs its hacks at a low priority: on a busy machine the
        # first picture can take a while.
        wait_until(lambda: lit() or not os.path.exists("/proc/%d" % pid), 120, "the scene on the screen")
        check(lit(), "the saver the daemon started draws its scene over the screen")
        check(daemon.ask("-deactivate"), "xscreensaver-command -deactivate")
        wait_until(lambda: not our_processes(hack), 30, "the saver to end")


def tells_the_step(deb, root):
    """Where a user looks: the package's description, the man page, --help."""
    step = "quenvold --add-to-xscreensaver"
    description = subprocess.run(["dpkg-deb", "-f", deb, "Description"], capture_output=True, text=True).stdout
    check(step in " ".join(description.split()), "the package's description tells the step: %r" % description)
    page = subprocess.run(["man", "-l", os.path.join(root, "usr/share/man/man6/quenvold.6.gz")],
                          capture_output=True, text=True, env=dict(os.environ, MANPAGER="cat", MANWIDTH="250"))
    text = " ".join(page.stdout.split())
    check(step in text and "--remove-from-xscreensaver" in text, "the man page tells it")
    usage = subprocess.run([os.path.join(root, "usr/bin/quenvold"), "--help"], capture_output=True, text=True).stdout
    check("--add-to-xscreensaver" in usage and "--remove-from-xscreensaver" in usage, "--help tells it")


def test():
    if not BUILD_DIR or not os.path.exists(APP_DEFAULTS) or not all(
            shutil.which(p) for p in ["xscreensaver", "xscreensaver-command", "cpack", "dpkg-deb"]):
        print("skipped: needs XScreenSaver, cpack and dpkg-deb")
        raise SystemExit(SKIP)
    account = pwd.getpwuid(os.getuid()) if os.getuid() != 0 else pwd.getpwnam("nobody")
    work = tempfile.mkdtemp(prefix="saver-e2e-list-")
    os.chmod(work, 0o755)
    try:
        deb = build_package(work)
        root = os.path.join(work, "root")
        check(subprocess.run(["dpkg-deb", "-x", deb, root]).returncode == 0, "dpkg -x unpacks it")
        hack = os.path.join(root, "usr/libexec/xscreensaver/quenvold")
        bin_dir = os.path.join(root, "usr/bin")
        tells_the_step(deb, root)
        defaults = programs(APP_DEFAULTS)

        # A new user: XScreenSaver's own list, the saver at its end.
        new = User(account, os.path.join(work, "new"), bin_dir)
        added(new, len(defaults) + 1, len(defaults) + 1)
        check(programs(new.file)[:-1] == defaults, "no hack of XScreenSaver's %d is lost" % len(defaults))

        # A user with a file of their own: one line more, nothing else.
        own = User(account, os.path.join(work, "own"), bin_dir)
        with open(own.file, "w") as f:
            f.write(OWN_FILE)
        os.chown(own.file, account.pw_uid, account.pw_gid)
        os.chmod(own.file, 0o640)
        text = added(own, 3, 3)
        lines, before = text.splitlines(True), OWN_FILE.splitlines(True)
        check(len(lines) == len(before) + 1 and lines[10] == OUR_LINE and lines[:10] + lines[11:] == before,
              "the user's file gets one line after the last entry and keeps every other byte")
        check(stat.S_IMODE(os.stat(own.file).st_mode) == 0o640, "the file keeps its mode")

        with XServer():
            selected_runs_the_saver(new, hack, len(defaults) + 1)
            selected_runs_the_saver(own, hack, 3)

        removed = own.quenvold("--remove-from-xscreensaver")
        with open(own.file) as f:
            check(removed.returncode == 0 and f.read() == OWN_FILE,
                  "--remove-from-xscreensaver gives the user's file back byte for byte: %s" % removed.stdout.strip())
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(test)
