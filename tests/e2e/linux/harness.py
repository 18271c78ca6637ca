"""What the Linux end-to-end tests share: an X server of their own, the
saver as a child process, polling with time-outs, and reading windows.

The X server takes a display number nobody else uses (E2E_DISPLAY, when
set, names one instead); DISPLAY is that display while it runs.  Every
process started here dies with the test (parent-death signal), so a test
killed by CTest's time-out leaves no X server behind.
"""

import ctypes
import os
import re
import resource
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SAVER = os.environ.get("SAVER", "")
TEST_HOST = os.environ.get("TEST_HOST", "")
# The programs of a cross-built tree (arm64) run through the emulator this
# names with its options ("qemu-aarch64 -L /"); empty for the native tree.
EMULATOR = shlex.split(os.environ.get("SAVER_EMULATOR", ""))
ARTIFACTS = os.environ.get("ARTIFACTS", os.path.join(tempfile.gettempdir(), "saver-e2e"))
# A display named by hand; otherwise each server picks a free one.
FIXED_DISPLAY = os.environ.get("E2E_DISPLAY") or None
DISPLAY = FIXED_DISPLAY  # the running server's, set by XServer
# Names this test's files among the artifacts of the whole suite.
TEST_NAME = os.path.splitext(os.path.basename(sys.argv[0]))[0] or "e2e"

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import polling  # noqa: E402
import x_server  # noqa: E402

SKIP = 77
_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # a crash on purpose leaves no core


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)
    print("ok:", message, flush=True)


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns something true; returns that."""
    return polling.poll_until(predicate, timeout, what, Failure, interval)


def wait_or_kill(process, timeout=10):
    """Gives a process asked to end timeout seconds, then kills it."""
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def env_for_display(extra=None):
    env = dict(os.environ)
    env["DISPLAY"] = DISPLAY
    env.pop("XSCREENSAVER_WINDOW", None)
    if extra:
        env.update(extra)
    # A variable given as None is left out.
    return {k: v for k, v in env.items() if v is not None}


def run(args, timeout=20, env=None, **kwargs):
    args = [str(a) for a in args]
    return subprocess.run(args, env=env or env_for_display(), capture_output=True, text=True,
                          timeout=timeout, **kwargs)


def host(*args, timeout=20):
    """Runs the test host program; its stdout, or None when it failed."""
    result = run(EMULATOR + [TEST_HOST] + [str(a) for a in args], timeout=timeout)
    return result.stdout.strip() if result.returncode == 0 else None


def xdotool(*args, timeout=20):
    result = run(["xdotool"] + [str(a) for a in args], timeout=timeout)
    return result.stdout.strip() if result.returncode == 0 else ""


def xdotool_ok(*args, timeout=20):
    """Runs xdotool, which must succeed: input that never reached the server
    would make "nothing happened" read as a pass."""
    result = run(["xdotool"] + [str(a) for a in args], timeout=timeout)
    if result.returncode != 0:
        raise Failure("xdotool %s failed (%d): %s" % (" ".join(map(str, args)), result.returncode,
                                                    result.stderr.strip()))
    return result.stdout.strip()


def find_windows(name, visible=True):
    """Ids of the windows whose name is exactly name."""
    args = ["search"] + (["--onlyvisible"] if visible else []) + ["--name", "^%s$" % name]
    out = xdotool(*args)
    return [int(line) for line in out.split()] if out else []


def stats(window):
    """(fraction of lit pixels, hash of the pixels) of a window, or None."""
    out = host("stats", window)
    if not out:
        return None
    fields = dict(part.split("=", 1) for part in out.split())
    return float(fields["lit"]), fields["hash"], fields["size"]


def new_pictures(window, count, timeout=30):
    """Waits until window has shown count pictures that differ from the one
    before: the drawing program has gone round its loop, reading the events
    that were sent before this was called.  Fails on a picture that stays."""
    last = [(stats(window) or (0, None))[1]]
    seen = [0]

    def changed():
        now = (stats(window) or (0, None))[1]
        if now is not None and now != last[0]:
            seen[0] += 1
            last[0] = now
        return seen[0] >= count
    wait_until(changed, timeout, "%d new pictures in window 0x%x" % (count, window), interval=0.02)


def screen_size():
    return host("size")


def screenshot(window, name):
    """Saves the window's pixels under ARTIFACTS (PNG where ImageMagick is
    installed); returns the path."""
    os.makedirs(ARTIFACTS, exist_ok=True)
    ppm = os.path.join(ARTIFACTS, name + ".ppm")
    if host("shot", window, ppm) is None:
        return None
    if shutil.which("convert"):
        png = os.path.join(ARTIFACTS, name + ".png")
        if subprocess.run(["convert", ppm, png], capture_output=True).returncode == 0:
            os.remove(ppm)
            return png
    return ppm


def read_ppm(path):
    """(width, height, rgb bytes) of a PPM written by the test host."""
    with open(path, "rb") as f:
        magic, size, _, pixels = f.read().split(b"\n", 3)
    width, height = map(int, size.split())
    return width, height, pixels


class XServer:
    """Xvfb (or Xorg with a configuration file, or the command given) on a
    free display, which DISPLAY names while it runs."""

    def __init__(self, width=1024, height=768, xorg_config=None, extra_args=(), command=None):
        self.width, self.height, self.xorg_config = width, height, xorg_config
        self.command = command  # another server and its options (Xvnc), no display
        self.extra_args = list(extra_args)
        self.process = None
        self.log = None

    def __enter__(self):
        global DISPLAY
        os.makedirs(ARTIFACTS, exist_ok=True)
        if FIXED_DISPLAY:
            DISPLAY = FIXED_DISPLAY
            if screen_size():
                raise Failure("display %s is already in use" % DISPLAY)
        self.log = open(os.path.join(ARTIFACTS, "xserver-%s.log" % TEST_NAME), "w")
        if self.command:
            args = list(self.command)
        elif self.xorg_config:
            args = ["Xorg", "-config", self.xorg_config, "-noreset", "-nolisten", "tcp",
                    "-logfile", os.path.join(ARTIFACTS, "Xorg-%s.log" % TEST_NAME)]
        else:
            args = ["Xvfb", "-screen", "0", "%dx%dx24" % (self.width, self.height), "-nolisten", "tcp",
                    "-noreset"]
        args += self.extra_args
        try:
            self.process, DISPLAY = x_server.start(args, FIXED_DISPLAY, timeout=20, stdout=self.log,
                                                   stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        except x_server.XServerError as error:
            self.log.close()
            raise Failure(str(error))
        print("X server on %s" % DISPLAY, flush=True)
        return self

    def __exit__(self, *exc):
        global DISPLAY
        if self.process:
            x_server.stop(self.process)
        if self.log:
            self.log.close()
        DISPLAY = FIXED_DISPLAY
        return False


class NestedXServer:
    """Xephyr with the given options (its screens, +xinerama) inside an Xvfb
    of its own, each on a free display; DISPLAY names Xephyr's while it
    runs.  Exits as skipped where Xephyr is not installed."""

    def __init__(self, xephyr_args, host_size=(2200, 1300)):
        self.xephyr_args = list(xephyr_args)
        self.outer = XServer(*host_size)
        self.process = None
        self.log = None

    def __enter__(self):
        global DISPLAY
        if not shutil.which("Xephyr"):
            print("skipped: needs Xephyr (xserver-xephyr)")
            sys.exit(SKIP)
        self.outer.__enter__()
        outer = DISPLAY
        self.log = open(os.path.join(ARTIFACTS, "xephyr-%s.log" % TEST_NAME), "w")
        try:
            self.process, DISPLAY = x_server.start(
                ["Xephyr"] + self.xephyr_args + ["-nolisten", "tcp", "-noreset"], None, timeout=30,
                env=env_for_display(), stdout=self.log, stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        except x_server.XServerError as error:
            self.log.close()
            self.outer.__exit__(None, None, None)
            raise Failure(str(error))
        print("Xephyr on %s inside %s" % (DISPLAY, outer), flush=True)
        return self

    def __exit__(self, *exc):
        if self.process:
            x_server.stop(self.process)
        if self.log:
            self.log.close()
        self.outer.__exit__(*exc)
        return False


def settings_home(values, raw=None):
    """A new settings folder whose file holds values (name: 32-bit number)
    and then the lines of raw, as the saver's own file does."""
    home = tempfile.mkdtemp(prefix="saver-e2e-")
    path = os.path.join(home, "Software", "Quenvold", "ScreenSaver1.reg")
    os.makedirs(os.path.dirname(path))
    with open(path, "w") as f:
        f.write("REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\n")
        for name, value in values.items():
            f.write('"%s"=dword:%08x\n' % (name, value))
        f.write(raw or "")
    return home


class Saver:
    """The saver as a child process with its own settings folder."""

    def __init__(self, args, config_home=None, env=None, user=None, session=None):
        """user: a pwd entry to run the saver as (root may write anywhere,
        so a folder that cannot be written needs another user).  session:
        where the saver runs, when not on the X display (a sway session's
        env())."""
        self.config_home = config_home or tempfile.mkdtemp(prefix="saver-e2e-")
        self._own_home = config_home is None
        extra = {"XDG_CONFIG_HOME": self.config_home, "HOME": self.config_home}
        extra.update(env or {})
        self.err_path = os.path.join(self.config_home, "stderr.txt")
        self._err = open(self.err_path, "w")

        def prepare():
            _die_with_parent()
            if user:
                os.setgroups([])
                os.setgid(user.pw_gid)
                os.setuid(user.pw_uid)
        self.process = subprocess.Popen(EMULATOR + [SAVER] + list(args),
                                        env=session.env(extra) if session else env_for_display(extra),
                                        stdout=subprocess.DEVNULL, stderr=self._err, preexec_fn=prepare)
        self.pid = self.process.pid

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the saver did not end within %ss" % timeout)

    def stderr(self):
        self._err.flush()
        with open(self.err_path) as f:
            return f.read()

    def settings_file(self):
        return os.path.join(self.config_home, "Software", "Quenvold", "ScreenSaver1.reg")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        if self.running():
            self.process.kill()
            self.process.wait()
        self._err.close()
        if self._own_home and exc[0] is None:
            shutil.rmtree(self.config_home, ignore_errors=True)
        return False


class HostWindow:
    """A window made by the test host; "destroy" on its input ends it.
    With at, a black override-redirect window at (x, y) above the rest."""

    def __init__(self, width, height, at=None):
        self.width, self.height = width, height
        self.args = ["cover", at[0], at[1], width, height] if at else ["window", width, height]

    def __enter__(self):
        self.process = subprocess.Popen(EMULATOR + [TEST_HOST] + [str(a) for a in self.args],
                                        env=env_for_display(),
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        preexec_fn=_die_with_parent)
        line = self.process.stdout.readline().strip()
        if not line.isdigit():
            raise Failure("the test host made no window")
        self.id = int(line)
        return self

    def destroy(self):
        self.process.stdin.write("destroy\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().strip() == "destroyed"

    def __exit__(self, *exc):
        self.process.stdin.close()
        self.process.wait(10)
        return False


class RootWatcher:
    """Counts the top-level windows made and mapped on the display while it
    runs (the test host's "watch")."""

    def __enter__(self):
        self.process = subprocess.Popen(EMULATOR + [TEST_HOST, "watch"], env=env_for_display(), stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, preexec_fn=_die_with_parent)
        if self.process.stdout.readline().strip() != "watching":
            raise Failure("the test host does not watch the root window")
        return self

    def seen(self):
        """{"creates": n, "maps": n} so far."""
        self.process.stdin.write("seen\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline().strip()
        return {k: int(v) for k, v in (part.split("=") for part in line.split())}

    def __exit__(self, *exc):
        self.process.stdin.close()
        wait_or_kill(self.process)
        return False


def window_geometry(window):
    """(x, y, width, height) of window on the screen."""
    out = run(["xwininfo", "-id", window]).stdout
    field = lambda name: int(re.search(name + r":\s+(-?\d+)", out).group(1))
    return field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")


def wait_for_still_preview(host_window):
    """Waits for the saver's window inside host_window, its scene, and a
    picture that no longer changes (the preview's first frame complete);
    that picture's hash."""
    wait_until(lambda: child_of(host_window.id), 20, "the saver's window in the host's")
    wait_until(lambda: (stats(host_window.id) or (0,))[0] > 0.01, 20, "the scene")
    last = [None]

    def settled():
        now = stats(host_window.id)[1]
        same, last[0] = now == last[0], now
        return same
    wait_until(settled, 20, "a still picture", interval=0.3)
    return last[0]


def child_of(parent):
    """The saver's window inside parent, once it is there."""
    out = run(["xwininfo", "-children", "-id", parent]).stdout
    ids = [int(m, 16) for m in re.findall(r"^\s+(0x[0-9a-f]+) \"Form1\"", out, re.M)]
    return ids[0] if ids else None


DUMMY_DRIVER = "/usr/lib/xorg/modules/drivers/dummy_drv.so"


def on_dummy_xorg(body):
    """Runs body() under Xorg with the dummy video driver (1024 x 768 first,
    800 x 600 among its modes); exits as skipped where Xorg or the driver is
    not installed, fails where they are and the server does not start."""
    if not shutil.which("Xorg") or not os.path.exists(DUMMY_DRIVER):
        print("skipped: needs Xorg and its dummy video driver "
              "(xserver-xorg-core, xserver-xorg-video-dummy)")
        sys.exit(SKIP)
    os.makedirs(ARTIFACTS, exist_ok=True)
    config = os.path.join(ARTIFACTS, "dummy-%s.conf" % TEST_NAME)
    with open(config, "w") as f:
        f.write(open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xorg-two-modes.conf")).read())
    # Installed but not starting is a failure: a skip here would hide the
    # mode-restore tests for good.
    with XServer(xorg_config=config):
        body()


def main(test):
    """Runs test(); exit status 0, 1 on failure, 77 when it cannot run here."""
    if not (SAVER and TEST_HOST):
        print("SAVER and TEST_HOST must name the programs", file=sys.stderr)
        sys.exit(2)
    try:
        test()
    except Failure as failure:
        print("FAIL:", failure, flush=True)
        sys.exit(1)
    sys.exit(0)
