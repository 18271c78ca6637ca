"""What the tests of other programs that host the saver share (screen-saver
daemons, lockers, idle tools): finding the saver among the host's
processes, reading what the host gave it, and watching the screen for a
moving scene."""

import os

from harness import check, host, run, wait_until
from polling import descendants  # noqa: F401  (for the tests too)


def hack_processes(path):
    """(pid, arguments) of the running programs started as path."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                args = f.read().decode(errors="replace").split("\0")[:-1]
        except OSError:
            continue
        if args and args[0] == path:
            found.append((int(pid), args[1:]))
    return found


def window_of(value):
    """The id XSCREENSAVER_WINDOW names, when it names a window."""
    if not value:
        return None
    out = run(["xwininfo", "-id", value])
    return int(value, 0) if out.returncode == 0 else None


def moving_scene(window, pid, timeout):
    """Waits until the window shows a lit picture that changes between two
    looks, while the hack pid lives; returns the lit fraction.  A saver
    that draws nothing leaves the host's black (or a still background)."""
    seen = {}

    def look():
        out = host("stats", window)
        if not out:
            return None
        fields = dict(part.split("=", 1) for part in out.split())
        lit, picture = float(fields["lit"]), fields["hash"]
        moved = seen.get("last") not in (None, picture)
        seen["last"] = picture
        return lit if lit > 0.05 and moved else None

    # Daemons run their themes at a low priority: on a busy machine, and in
    # the sanitizer build, the first pictures can take a while.  Waiting stops
    # at once if the hack ends.
    found = wait_until(lambda: look() or ("ended" if ended(pid) else None), timeout,
                       "a moving scene in 0x%x" % window, interval=0.5)
    check(found != "ended", "the saver keeps running while its picture is awaited")
    return found


def environment(pid):
    """The environment a process started with ({} once it has ended)."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            return dict(v.split("=", 1) for v in f.read().decode(errors="replace").split("\0") if "=" in v)
    except OSError:
        return {}


def hacks_of(parent, path):
    """(pid, arguments) of the running programs started as path below
    parent."""
    under = set(descendants(parent))
    return [(pid, args) for pid, args in hack_processes(path) if pid in under and not ended(pid)]


def ended(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split()[2] == "Z"
    except OSError:
        return True




def root_window():
    out = run(["xwininfo", "-root"]).stdout
    return int(out.split("Window id:")[1].split()[0], 16)
