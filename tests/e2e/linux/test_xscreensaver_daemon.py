#!/usr/bin/env python3
"""The Debian package under Debian's own XScreenSaver: the package is built
with CPack and unpacked into a temporary root (the machine is left alone),
the daemon runs as an unprivileged user whose .xscreensaver names the hack
with options, and on activation the hack draws with those options; on
deactivation it ends."""

import glob
import os
import pwd
import shutil
import subprocess
import tempfile

from harness import (SKIP, XServer, check, env_for_display, host, main, read_ppm, run, screenshot,
                     wait_or_kill, wait_until, ARTIFACTS, _die_with_parent)
from saver_hosts import hack_processes

BUILD_DIR = os.environ.get("BUILD_DIR", "")
FPS_TEXT = (255, 255, 51)  # the -fps overlay's colour
FLAGS = ["--root", "-no-clock", "-speed", "5", "-fps"]


def build_package(work):
    out = os.path.join(work, "package")
    result = subprocess.run(["cpack", "-G", "DEB", "-B", out, "--config",
                             os.path.join(BUILD_DIR, "CPackConfig.cmake")],
                            capture_output=True, text=True, timeout=300)
    debs = glob.glob(os.path.join(out, "quenvold-screensaver_*_*.deb"))
    check(result.returncode == 0 and len(debs) == 1,
          "cpack writes quenvold-screensaver_<version>_<arch>.deb: %s" % [os.path.basename(d) for d in debs])
    return debs[0]


def field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], capture_output=True, text=True).stdout.strip()


def package_contents(deb, root):
    check(subprocess.run(["dpkg-deb", "-x", deb, root]).returncode == 0, "dpkg -x unpacks it")
    check("libx11-6" in field(deb, "Depends") and "libgtk-3-0" in field(deb, "Depends"),
          "Depends comes from the shared libraries: %s" % field(deb, "Depends"))
    # The daemon, and its GL visual finder, without which it runs no GL hack.
    check(field(deb, "Recommends") == "xscreensaver, xscreensaver-gl",
          "Recommends: xscreensaver, xscreensaver-gl (%r)" % field(deb, "Recommends"))
    hack = os.path.join(root, "usr/libexec/xscreensaver/quenvold")
    sections = subprocess.run(["readelf", "-S", "-W", hack], capture_output=True, text=True).stdout
    check(".text" in sections and ".debug_" not in sections and ".symtab" not in sections,
          "the hack is stripped (no debug information, no symbol table)")
    link = os.path.join(root, "usr/bin/quenvold")
    check(os.path.islink(link) and os.path.samefile(link, hack), "/usr/bin/quenvold is the hack")
    for path in ["usr/share/xscreensaver/config/quenvold.xml", "usr/share/man/man6/quenvold.6.gz",
                 "usr/share/applications/quenvold-settings.desktop",
                 "usr/share/applications/screensavers/quenvold.desktop",
                 "usr/share/icons/hicolor/32x32/apps/quenvold.png",
                 "usr/share/doc/quenvold-screensaver/copyright"]:
        check(os.path.isfile(os.path.join(root, path)), "the package holds /" + path)
    with open(os.path.join(root, "usr/share/applications/quenvold-settings.desktop")) as f:
        desktop = f.read()
    check("Name=Quenvold screen saver settings" in desktop and "Exec=quenvold /c" in desktop
          and "Icon=quenvold" in desktop, "the menu entry opens the Properties dialog with the icon")
    shown = subprocess.run(["man", "-l", os.path.join(root, "usr/share/man/man6/quenvold.6.gz")],
                           capture_output=True, text=True, env=dict(os.environ, MANPAGER="cat",
                                                                     MANWIDTH="80"))
    check(shown.returncode == 0 and "-no-clock" in shown.stdout and "EXIT STATUS" in shown.stdout,
          "man -l shows the man page with the options and exit status")
    if shutil.which("lintian"):
        found = subprocess.run(["lintian", "--fail-on", "error,warning", deb], capture_output=True,
                               text=True, timeout=300)
        tags = [l for l in found.stdout.splitlines() if l[:2] in ("E:", "W:")]
        check(found.returncode == 0 and not tags, "lintian finds no error or warning: %s" % tags)
    return hack


class Daemon:
    """xscreensaver as user, with its own home."""

    def __init__(self, user, home):
        self.user, self.home = user, home

    def env(self):
        env = env_for_display({"HOME": self.home, "USER": self.user.pw_name,
                               "LOGNAME": self.user.pw_name, "XDG_CONFIG_HOME": self.home,
                               "XDG_RUNTIME_DIR": self.home})
        return env

    def command(self, args):
        if os.getuid() == self.user.pw_uid:
            return args
        return ["setpriv", "--reuid", str(self.user.pw_uid), "--regid", str(self.user.pw_gid),
                "--clear-groups", "--"] + args

    def __enter__(self):
        self.log = open(os.path.join(ARTIFACTS, "xscreensaver-daemon.log"), "w")
        self.process = subprocess.Popen(self.command(["xscreensaver", "-no-splash", "-verbose"]),
                                        env=self.env(), cwd=self.home, stdout=self.log,
                                        stderr=subprocess.STDOUT, preexec_fn=_die_with_parent)
        return self

    def ask(self, *args):
        result = subprocess.run(self.command(["xscreensaver-command"] + list(args)), env=self.env(),
                                capture_output=True, text=True, timeout=20)
        return result.returncode == 0

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.ask("-exit")
            wait_or_kill(self.process)
        self.log.close()
        return False


def fps_text_pixels(ppm, rows=40, columns=200):
    width, height, pixels = read_ppm(ppm)
    count = 0
    for y in range(height - rows, height):
        row = pixels[3 * (y * width):3 * (y * width + columns)]
        count += sum(1 for i in range(0, len(row), 3) if tuple(row[i:i + 3]) == FPS_TEXT)
    return count


def root_window():
    out = run(["xwininfo", "-root"]).stdout
    return int(out.split("Window id:")[1].split()[0], 16)


def runs_under_the_daemon(hack, user, home):
    with open(os.path.join(home, ".xscreensaver"), "w") as f:
        f.write("mode: one\nselected: 0\ntimeout: 0:30:00\nlock: False\nfade: False\nunfade: False\n"
                "splash: False\ndpmsEnabled: False\ngrabDesktopImages: False\n"
                "programs: GL: %s %s \\n\\\n" % (hack, " ".join(FLAGS)))
    os.chown(os.path.join(home, ".xscreensaver"), user.pw_uid, user.pw_gid)
    with Daemon(user, home) as daemon:
        wait_until(lambda: daemon.process.poll() is not None or daemon.ask("-time"), 30,
                   "the daemon to answer")
        check(daemon.process.poll() is None, "xscreensaver runs as %s" % user.pw_name)
        check(daemon.ask("-activate"), "xscreensaver-command -activate")
        pid, args = wait_until(lambda: (hack_processes(hack) or [None])[0], 30, "the hack to start")
        check(args == FLAGS, "the daemon runs the hack with the options of .xscreensaver: %s" % args)
        shot = os.path.join(ARTIFACTS, "daemon-screen.ppm")
        root = root_window()

        def drawn():
            return host("shot", root, shot) is not None and fps_text_pixels(shot) > 20

        def alive():
            return os.path.exists("/proc/%d" % pid) and open("/proc/%d/stat" % pid).read().split()[2] != "Z"
        # The daemon runs its hacks at a low priority (nice 10): on a busy
        # machine, and in the sanitizer build, the first picture can take a
        # while.  Waiting stops at once if the hack ends.
        wait_until(lambda: drawn() or not alive(), 120, "the scene with the frame rate on the screen")
        check(alive() and drawn(), "the hack runs and draws the scene with the frame rate")
        stats = host("stats", root)
        lit = float(dict(p.split("=") for p in stats.split())["lit"])
        check(lit > 0.05, "the scene is drawn over the screen (%.0f%% lit)" % (lit * 100))
        check(True, "-fps holds: the frame rate is written in the lower left corner")
        screenshot(root, "daemon-screen")
        check(daemon.ask("-deactivate"), "xscreensaver-command -deactivate")
        wait_until(lambda: not os.path.exists("/proc/%d" % pid) or
                   open("/proc/%d/stat" % pid).read().split()[2] == "Z", 30, "the hack to end")
        check(True, "the hack ends when the daemon deactivates")


def test():
    if not BUILD_DIR or not all(shutil.which(p) for p in ["xscreensaver", "xscreensaver-command",
                                                          "cpack", "dpkg-deb", "readelf"]):
        print("skipped: needs xscreensaver, cpack, dpkg-deb and readelf")
        raise SystemExit(SKIP)
    user = pwd.getpwuid(os.getuid()) if os.getuid() != 0 else pwd.getpwnam("nobody")
    work = tempfile.mkdtemp(prefix="saver-e2e-deb-")
    os.chmod(work, 0o755)
    try:
        hack = package_contents(build_package(work), os.path.join(work, "root"))
        home = os.path.join(work, "home")
        os.mkdir(home)
        os.chown(home, user.pw_uid, user.pw_gid)
        with XServer():
            runs_under_the_daemon(hack, user, home)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main(test)
