#!/usr/bin/env python3
"""Where nobody can answer a dialog -- run mode's cover, XScreenSaver's
window or a host's preview -- a settings file that is spoilt, held by
another program or not a file at all costs no window and no scene: the
message goes to standard error, naming the file and what the saver uses
instead, the scene is drawn whole, the first key still ends the saver, and
the file (or its folder) is left as it was."""

import fcntl
import os
import pwd
import shutil
import stat
import tempfile
import time

from harness import (HostWindow, Saver, XServer, check, child_of, find_windows, main, stats, wait_until, xdotool,
                     xdotool_ok)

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
    # The saver only reads, and every write replaces the file whole: it
    # reads the held file without waiting.
    ("the lock held by another program", HeldLock, "Failed to get data for 'Clock'", stat.S_ISREG),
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


def config_file(home):
    return os.path.join(home, ".config", "Software", "Quenvold", "ScreenSaver1.reg")


def spoil_file(text, mode=0o644):
    def spoil(home):
        path = config_file(home)
        os.makedirs(os.path.dirname(path))
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)
    return spoil


def folder_in_place(home):
    os.makedirs(config_file(home))


def read_only_config(home):
    os.makedirs(os.path.join(home, ".config"))
    os.chmod(os.path.join(home, ".config"), 0o555)


def held_file(home):
    spoil_file(BAD_CLOCK.replace("hex:01,02,03,04,05", "dword:00000000"))(home)
    held = open(config_file(home) + ".lock", "w")
    fcntl.flock(held, fcntl.LOCK_EX)
    return held


SECTION = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\n"
# what is wrong, how it is made, what standard error must say (with % for
# the settings file), whether the saver must run as a user other than root
RUN_MODE_CASES = [
    ("a malformed file", spoil_file("this is no settings file\n"),
     "The settings file '%' is malformed at line 1", "The saver runs with the default settings."),
    ("a speed stored as text", spoil_file(SECTION + '"Resolutions"="fast"\n'),
     "The settings file '%': Failed to get data for 'Resolutions'.", "The saver uses the default instead: speed 3."),
    ("an unreadable file", spoil_file(SECTION, 0o000), "The settings file '%' cannot be read (Permission denied)",
     "The saver runs with the default settings."),
    ("a file over 1 MiB", spoil_file(SECTION + ";" + "x" * (1 << 20) + "\n"), "larger than 1 MiB",
     "The saver runs with the default settings."),
    ("a folder in the file's place", folder_in_place, "it is a folder", "The saver runs with the default settings."),
    ("a read-only ~/.config of a new user", read_only_config,
     "The settings file '%' does not exist, and cannot be made", "cannot be written (Permission denied)"),
    ("a file another program holds", held_file, None, None),
]


def tree(home):
    """Every path under home with its size and mode: what the saver must not change."""
    out = []
    for folder, dirs, files in os.walk(home):
        for name in dirs + files:
            path = os.path.join(folder, name)
            if path.endswith("stderr.txt"):
                continue
            st = os.lstat(path)
            out.append((path, st.st_size, st.st_mode))
    return sorted(out)


def run_mode_tells_and_goes_on():
    nobody = pwd.getpwnam("nobody")
    for what, spoil, says, instead in RUN_MODE_CASES:
        home = tempfile.mkdtemp(prefix="saver-e2e-")
        os.chmod(home, 0o755)
        held = spoil(home)
        for folder, dirs, files in os.walk(home):
            for name in [folder] + [os.path.join(folder, n) for n in dirs + files]:
                os.lchown(name, nobody.pw_uid, nobody.pw_gid)
        before = tree(home)
        # As a user (root may write anywhere); no clock, so that only the
        # motion changes the picture.
        env = {"XDG_CONFIG_HOME": os.path.join(home, ".config")}
        try:
            with Saver(["/s", "-no-clock"], config_home=home, env=env, user=nobody) as saver:
                window = wait_until(lambda: find_windows("Form1"), 30, what + ": the saver's window")[0]
                if says:
                    expected = [t.replace("%", config_file(home)) for t in (says, instead)]
                    wait_until(lambda: all(t in saver.stderr() for t in expected), 30, what + ": the message")
                    check(True, "%s: standard error says %r" % (what, saver.stderr().strip()))
                    check(saver.stderr().count(expected[0]) == 1, what + ": the problem is told once")
                lit, first, _ = wait_until(lambda: (stats(window) or (0,)) if (stats(window) or (0,))[0] > 0.01
                                           else None, 30, what + ": a scene that is not black")
                wait_until(lambda: stats(window)[1] != first, 20, what + ": the scene to move")
                check(True, "%s: the scene is drawn (%.1f%% lit) and moves" % (what, lit * 100))
                check(not find_windows("saver"), what + ": no message box waits")
                xdotool_ok("key", "a")
                pressed = time.monotonic()
                status = saver.wait_exit(15)
                took = time.monotonic() - pressed
                check(status == 0, "%s: a letter ends the saver with status 0 (got %d)" % (what, status))
                print("%s: ended %.2f s after the key" % (what, took), flush=True)
        finally:
            if held:
                held.close()
        check(tree(home) == before, what + ": nothing under the home folder was made or changed")
        os.chmod(home, 0o700)
        for folder, dirs, files in os.walk(home):
            os.chmod(folder, 0o700)
        shutil.rmtree(home, ignore_errors=True)


def test():
    with XServer():
        run_mode_tells_and_goes_on()
        spoilt_settings_cost_nothing()


if __name__ == "__main__":
    main(test)
