"""A sway session of a test's own, with no X server for its clients.

sway runs in wlroots' headless backend (or, where a test must take an
output away, nested in a headless sway of the session's own, each output
a window there: sway 1.7 can neither unplug nor disable a headless
output, nor power one off with the pixman renderer) with the pixman
renderer, no input devices, XWayland disabled and a desktop of a colour
that the saver's scene never shows in bulk, so a cover can be told from
no cover.  It has its own runtime folder, so its Wayland socket and IPC
socket are nobody else's.  sway refuses to run as root: as root the
session belongs to the user nobody (its clients may still connect as
root).  Everything started in the session, also what sway starts itself
(its exec lines run detached), is stopped when the session ends, on
failure too.

Pictures come from grim (screencopy), keys from wtype (a virtual
keyboard), the pointer from the tests' own wayland_pointer.  With
SWAY_DEBUG set, sway logs at its debug level (the logs go to the
artifacts folder).
"""

import ctypes
import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

from polling import descendants, poll_until  # noqa: F401  (descendants: for the tests too)

# The desktop's colour: a magenta the scene (blues, whites and black) never
# shows over more than a few pixels.
BACKGROUND = (255, 0, 255)
_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36
_libc = ctypes.CDLL(None, use_errno=True)


class SessionError(Exception):
    pass


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def session_user():
    return pwd.getpwnam("nobody") if os.getuid() == 0 else pwd.getpwuid(os.getuid())


def as_user(user, args):
    if os.getuid() == user.pw_uid:
        return list(args)
    return ["setpriv", "--reuid", str(user.pw_uid), "--regid", str(user.pw_gid), "--clear-groups", "--"] + list(args)


def _wait(predicate, timeout, what, interval=0.05):
    return poll_until(predicate, timeout, what, SessionError, interval)


def read_ppm(path):
    """(width, height, rgb bytes) of a binary PPM with maximum 255."""
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SessionError("%s is no 8-bit binary PPM" % path)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:at + 1 + 3 * width * height]
    if len(pixels) != 3 * width * height:
        raise SessionError("%s is cut short" % path)
    return width, height, pixels


def _swaymsg(sock, *args, check=True):
    result = subprocess.run(["swaymsg", "-s", sock, "-r"] + [str(a) for a in args],
                            capture_output=True, text=True, timeout=30)
    try:
        reply = json.loads(result.stdout) if result.stdout.strip() else None
    except ValueError:
        reply = None
    if check:
        failed = result.returncode != 0 or (isinstance(reply, list) and
                                             not all(r.get("success", True) for r in reply))
        if failed:
            raise SessionError("swaymsg %s failed: %s %s" % (" ".join(map(str, args)), result.stdout.strip(),
                                                              result.stderr.strip()))
    return reply


class Sway:
    """sway with `outputs` outputs of the given sizes ((width, height) or
    (width, height, scale)), placed side by side from the left, the first
    one focused.  backend "headless" or "x11"."""

    def __init__(self, outputs=((1920, 1080),), backend="headless", config="", artifacts=None, name="sway"):
        self.wanted = [tuple(o) for o in outputs]
        self.backend = backend
        self.extra_config = config
        self.artifacts = artifacts or os.path.join(tempfile.gettempdir(), "saver-e2e")
        self.name = name
        self.user = session_user()
        self.process = None  # the sway whose clients the tests start
        self.processes = []  # every sway started, the outer one first
        self.logs = []
        self.work = None
        self.started = []  # clients started through start()

    # -- life ---------------------------------------------------------------

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _launch(self, name, runtime, backend_env, config_text):
        """Starts one sway as the session's user; returns (process, IPC
        socket) once it answers and lists its outputs."""
        os.mkdir(runtime, 0o700)
        os.chown(runtime, self.user.pw_uid, self.user.pw_gid)
        config = os.path.join(self.work, name + ".config")
        with open(config, "w") as f:
            f.write(config_text)
        os.chmod(config, 0o644)
        log_path = os.path.join(self.artifacts, "%s.log" % name)
        log = open(log_path, "w")
        self.logs.append(log)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "XDG_CONFIG_HOME": self.home,
               "XDG_RUNTIME_DIR": runtime, "USER": self.user.pw_name, "LOGNAME": self.user.pw_name,
               "WLR_RENDERER": "pixman", "WLR_LIBINPUT_NO_DEVICES": "1"}
        # The checked builds' settings reach what sway starts.
        env.update((k, v) for k, v in os.environ.items() if k.endswith("SAN_OPTIONS"))
        env.update(backend_env)
        process = subprocess.Popen(as_user(self.user, ["sway"] + (["-d"] if os.environ.get("SWAY_DEBUG") else []) + ["-c", config]), env=env, cwd=self.home,
                                   stdout=log, stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        self.processes.append(process)
        sock = [None]

        def up():
            if process.poll() is not None:
                raise SessionError("sway ended (status %s); see %s" % (process.returncode, log_path))
            socks = [n for n in os.listdir(runtime) if n.startswith("sway-ipc.")]
            if not socks or not os.path.exists(os.path.join(runtime, "wayland-1")):
                return None
            sock[0] = os.path.join(runtime, socks[0])
            try:
                return len(_swaymsg(sock[0], "-t", "get_outputs")) >= int(backend_env.get(
                    "WLR_HEADLESS_OUTPUTS", backend_env.get("WLR_WL_OUTPUTS", "1")))
            except SessionError:
                return None
        _wait(up, 60, "%s to start and list its outputs" % name)
        return process, sock[0]

    def _start(self):
        if _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1) != 0:
            raise SessionError("cannot adopt sway's commands: %s" % os.strerror(ctypes.get_errno()))
        self._before = set(descendants(os.getpid()))
        self.work = tempfile.mkdtemp(prefix="saver-sway-")
        os.chmod(self.work, 0o755)
        self.home = os.path.join(self.work, "home")
        os.mkdir(self.home, 0o755)
        os.chown(self.home, self.user.pw_uid, self.user.pw_gid)
        os.makedirs(self.artifacts, exist_ok=True)
        self.log_path = os.path.join(self.artifacts, "%s.log" % self.name)
        config = ("xwayland disable\n"
                  "output * bg #%02x%02x%02x solid_color\n" % BACKGROUND +
                  "focus_follows_mouse no\n" + self.extra_config + "\n")
        count = str(len(self.wanted))
        if self.backend == "headless":
            self.runtime = os.path.join(self.work, "runtime")
            self.process, self.swaysock = self._launch(
                self.name, self.runtime, {"WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": count}, config)
        elif self.backend == "nested":
            # The outer sway only holds the session's outputs, each a
            # floating window of it; closing one removes that output.
            outer_runtime = os.path.join(self.work, "outer-runtime")
            width = sum(o[0] for o in self.wanted) + 64
            height = max(o[1] for o in self.wanted) + 64
            _, self.outer_sock = self._launch(
                self.name + "-outer", outer_runtime, {"WLR_BACKENDS": "headless", "WLR_HEADLESS_OUTPUTS": "1"},
                "xwayland disable\nfor_window [app_id=\"wlroots\"] floating enable, border none\n")
            outer = _swaymsg(self.outer_sock, "-t", "get_outputs")[0]["name"]
            _swaymsg(self.outer_sock, "output", outer, "mode", "%dx%d" % (width, height))
            self.runtime = os.path.join(self.work, "runtime")
            self.process, self.swaysock = self._launch(
                self.name, self.runtime, {"WLR_BACKENDS": "wayland", "WLR_WL_OUTPUTS": count,
                                          "WAYLAND_DISPLAY": os.path.join(outer_runtime, "wayland-1")}, config)
        else:
            raise ValueError(self.backend)
        self.wayland_display = "wayland-1"
        names = [o["name"] for o in self.outputs()]
        names.sort(key=lambda n: int(n.rsplit("-", 1)[1]))
        self.names = names[:len(self.wanted)]
        x = 0
        for name, wanted in zip(self.names, self.wanted):
            self.set_output(name, *wanted, position=(x, 0))
            x += int(wanted[0] / (wanted[2] if len(wanted) > 2 else 1))
        self.swaymsg("focus", "output", self.names[0])

    def __exit__(self, *exc):
        for process in self.started:
            if process.poll() is None:
                process.kill()
                process.wait()
        for process in reversed(self.processes):  # the inner sway first
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        # What sway started (swayidle and its commands) outlives it for a
        # moment; as the subreaper this process finds it among its own.
        for pid in descendants(os.getpid()):
            if pid not in getattr(self, "_before", ()):
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
                try:
                    os.waitpid(pid, 0)
                except OSError:
                    pass
        for log in self.logs:
            log.close()
        if self.work:
            shutil.rmtree(self.work, ignore_errors=True)
        return False

    def kill(self):
        """Kills the compositor (SIGKILL), as a crash would."""
        self.process.kill()
        self.process.wait()

    # -- clients ------------------------------------------------------------

    def env(self, extra=None):
        """The environment of a client of the session: its Wayland socket,
        no X display."""
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY=self.wayland_display,
                   SWAYSOCK=self.swaysock)
        for name in ("DISPLAY", "XSCREENSAVER_WINDOW", "WAYLAND_SOCKET"):
            env.pop(name, None)
        env.update(extra or {})
        return env

    def run(self, args, timeout=30, env=None):
        return subprocess.run([str(a) for a in args], env=self.env(env), capture_output=True, text=True,
                              timeout=timeout)

    def start(self, args, env=None, **popen):
        """A client started in the session; stopped when the session ends."""
        process = subprocess.Popen([str(a) for a in args], env=self.env(env), preexec_fn=_die_with_parent,
                                   **popen)
        self.started.append(process)
        return process

    # -- IPC ----------------------------------------------------------------

    def swaymsg(self, *args, check=True):
        return _swaymsg(self.swaysock, *args, check=check)

    def outputs(self):
        return self.swaymsg("-t", "get_outputs")

    def output(self, name):
        for o in self.outputs():
            if o["name"] == name:
                return o
        return None

    def focused(self):
        for o in self.outputs():
            if o.get("focused"):
                return o["name"]
        return None

    def set_output(self, name, width, height, scale=1, position=None):
        """Gives an output a mode (its pixels) and a scale, and waits until
        sway reports them."""
        args = ["output", name, "mode", "%dx%d" % (width, height), "scale", scale]
        if position:
            args += ["pos", position[0], position[1]]
        self.swaymsg(*args)
        asked = [time.monotonic()]

        def applied():
            o = self.output(name)
            mode = o and o.get("current_mode") or {}
            if (mode.get("width"), mode.get("height")) == (width, height) and abs(o["scale"] - scale) < 1e-6:
                return True
            # In the nested session the outer sway may still lay out the
            # output's window when the mode is asked for, and give it the
            # size it chose: then the mode is asked for again.
            if time.monotonic() - asked[0] > 1:
                self.swaymsg(*args)
                asked[0] = time.monotonic()
            return False
        _wait(applied, 30, "output %s at %dx%d scale %s" % (name, width, height, scale))

    def create_output(self):
        """A new output (swaymsg create_output); its name once sway lists it."""
        before = {o["name"] for o in self.outputs()}
        self.swaymsg("create_output")
        return _wait(lambda: ([o["name"] for o in self.outputs() if o["name"] not in before] or [None])[0], 30,
                     "the new output")

    def remove_output(self, name):
        """Takes an output away, as unplugging its cable does.  sway 1.7 can
        neither unplug nor disable a headless output; in the nested session
        an output is a window of the outer sway, and closing that window
        removes the output."""
        if self.backend != "nested":
            raise SessionError("outputs can be removed only in the nested session")
        _swaymsg(self.outer_sock, '[title="^wlroots - %s$"] kill' % name)
        _wait(lambda: self.output(name) is None, 30, "output %s to go" % name)

    # -- pictures -----------------------------------------------------------

    def shot(self, output, path):
        """The output's pixels now, as (width, height, rgb bytes); the PPM is
        left at path."""
        if os.path.exists(path):
            os.remove(path)  # an old picture must not stand in for a failed one
        result = self.run(["grim", "-t", "ppm", "-o", output, path], timeout=60)
        if result.returncode != 0 or not os.path.exists(path):
            raise SessionError("grim -o %s failed (%d): %s" % (output, result.returncode, result.stderr.strip()))
        return read_ppm(path)
