#!/usr/bin/env python3
"""Where nobody can answer a dialog -- inside XScreenSaver's window or a
host's preview -- a settings file that is spoilt, held by another program
or not a file at all costs no window and no scene: the message goes to
standard error, the scene is drawn whole, and the file is left alone."""

import fcntl
import os
import shutil
import stat
import tempfile

from harness import HostWindow, Saver, XServer, check, child_of, main, stats, wait_until, xdotool

BAD_CLOCK = ("Windows Registry Editor Version 5.00\n\n"
             "[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\n"
             "\"Resolutions\"=dword:00000002\n"
             "\"Clock\"=hex:01,02,03,04,05\n"
             "\"Star\"=dword:00000001\n")


def settings_path(home):
    folder = os.path.join(home, "Software", "Quenvold")
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, "ScreenSaver1.reg")


def write_bad_clock(home):
    with open(settings_path(home), "w") as f:
        f.write(BAD_CLOCK)


def make_fifo(home):
    os.mkfifo(settings_path(home))


class HeldLock:
    """Another program holding the settings file's lock."""

    def __init__(self, home):
        write_bad_clock(home)
        self.file = open(settings_path(home) + ".lock", "w")
        fcntl.flock(self.file, fcntl.LOCK_EX)

    def close(self):
        self.file.close()


# what is in the way, how it is made, what the message says, what the file is after
CASES = [
    ("a value of the wrong size", write_bad_clock, "Failed to get data for 'Clock'", stat.S_ISREG),
    ("the lock held by another program", HeldLock, "is in use by another program", stat.S_ISREG),
    ("a FIFO in the file's place", make_fifo, "it is a pipe", stat.S_ISFIFO),
]

EMBEDDINGS = [
    ("-window-id", lambda id: ["-window-id", hex(id)]),
    ("preview", lambda id: ["/p", str(id)]),
]


def visible_windows():
    out = xdotool("search", "--onlyvisible", "--name", "")
    return set(int(line) for line in out.split()) if out else set()


def one_case(name, home, args, says, kind):
    with HostWindow(320, 240) as host_window:
        before = visible_windows()
        with Saver(args(host_window.id), config_home=home) as saver:
            wait_until(lambda: says in saver.stderr(), 20, "the message on standard error")
            check(True, name + ": the message goes to standard error")
            wait_until(lambda: (stats(host_window.id) or (0,))[0] > 0.01, 20, "the scene")
            check(saver.running(), name + ": the scene is drawn")
            child = wait_until(lambda: child_of(host_window.id), 10, "the saver's window")
            check(not visible_windows() - before - {child}, name + ": no message box appears")
            check(kind(os.lstat(settings_path(home)).st_mode), name + ": the file is left where it was")
            saver.process.terminate()
            status = saver.wait_exit(15)
            check(status == 0, name + ": SIGTERM ends it with status 0 (got %d)" % status)


def spoilt_settings_cost_nothing():
    for what, spoil, says, kind in CASES:
        for where, args in EMBEDDINGS:
            name = "%s, %s" % (what, where)
            home = tempfile.mkdtemp(prefix="saver-e2e-")
            held = spoil(home)
            try:
                one_case(name, home, args, says, kind)
            finally:
                if isinstance(held, HeldLock):
                    held.close()
            if spoil is write_bad_clock:
                with open(settings_path(home)) as f:
                    check(f.read() == BAD_CLOCK, name + ": the file is not rewritten")
            shutil.rmtree(home, ignore_errors=True)


def test():
    with XServer():
        spoilt_settings_cost_nothing()


if __name__ == "__main__":
    main(test)
