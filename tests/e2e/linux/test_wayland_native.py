#!/usr/bin/env python3
"""The saver's own Wayland shell, under sway in its headless backend with
no X server at all (DISPLAY unset, XWayland disabled).  The desktop is
magenta, a colour the scene never shows in bulk, so an output the saver
left uncovered shows as one.  Pictures come from grim, keys from wtype,
the pointer from wayland_pointer.

  test_wayland_native.py GROUP

GROUP is one of: outputs, input, added, removed, scale, compositor,
session, kwin, pacing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import harness
from harness import ARTIFACTS, SAVER, SKIP, Failure, Saver, check, wait_until
from saver_hosts import ended, hacks_of
from test_composition import clock_in_place, holds_the_design
import picture_layout  # noqa: E402  (tests/support, on the path through harness)
import sway_session  # noqa: E402
from sway_session import BACKGROUND, SessionError, Sway

WAYLAND_POINTER = os.environ.get("WAYLAND_POINTER", "")
SAVER_RENDER = os.environ.get("SAVER_RENDER", "")
TWO_OUTPUTS = ((1920, 1080), (1280, 1024))
# Names this run's pictures, as the groups run side by side.
GROUP = sys.argv[1] if len(sys.argv) > 1 else ""


# -- pictures ---------------------------------------------------------------

def shot(session, output, name):
    try:
        return session.shot(output, os.path.join(ARTIFACTS, "wayland-%s-%s.ppm" % (GROUP, name)))
    except SessionError as error:
        raise Failure(str(error))


def desktop_pixels(picture):
    """How many pixels show the desktop's colour."""
    return picture[2].count(bytes(BACKGROUND))


def black(picture):
    """Every pixel black: a cover, neither the desktop nor a scene."""
    return max(picture[2]) <= 8


def motion(first, second):
    """How many cells of a 32 x 24 grid changed in brightness between two
    pictures, the clock's block (whose digits change each second) left
    out: the rings, balls and stars moving."""
    width, height, _ = first
    columns, rows = 32, 24
    a = picture_layout.grid_brightness(first, (0, 0, width, height), columns, rows)
    b = picture_layout.grid_brightness(second, (0, 0, width, height), columns, rows)
    x0, y0, x1, y1 = picture_layout.scaled_box(picture_layout.CLOCK_BLOCK, width, height)
    changed = 0
    for j in range(rows):
        for i in range(columns):
            cx0, cx1 = width * i / columns, width * (i + 1) / columns
            cy0, cy1 = height * j / rows, height * (j + 1) / rows
            in_clock = cx1 >= x0 - 4 and cx0 <= x1 + 4 and cy1 >= y0 - 4 and cy0 <= y1 + 4
            if not in_clock and abs(a[j * columns + i] - b[j * columns + i]) > 6:
                changed += 1
    return changed


def physical_size(session, output):
    mode = session.output(output)["current_mode"]
    return mode["width"], mode["height"]


def scene_on(session, saver, output, what, dpi=96):
    """Checks that output shows the design fitted to its real pixels, all
    of it covered, and moving; returns the last picture.  dpi: the
    display's resolution the saver takes for the output, which narrows the
    lens (sway's headless outputs give no size in millimetres, so the
    saver takes 96 times the output's scale)."""
    size = physical_size(session, output)

    def drawn():
        if not saver.running():
            raise Failure("the saver ended: %s" % saver.stderr()[-2000:])
        picture = shot(session, output, "scene")
        box, ink = clock_in_place(picture)
        # The rings swing in front of the clock at times: a picture with
        # all of its digits in sight.
        return picture if (ink >= 0.03 * (clock[2] - clock[0]) * (clock[3] - clock[1]) and
                           box[2] - box[0] >= 0.8 * (clock[2] - clock[0]) and
                           box[3] - box[1] >= 0.5 * (clock[3] - clock[1])) else None
    clock = picture_layout.scaled_box(picture_layout.CLOCK_BLOCK, *size)
    picture = wait_until(drawn, 60, "the scene on %s (%s) with the clock in sight" % (output, what), interval=0.2)
    check(picture[:2] == size, "%s: the picture of %s is its %dx%d pixels (%dx%d)" % (what, output, size[0], size[1],
                                                                                     picture[0], picture[1]))
    holds_the_design(picture, "%s on %s, %dx%d" % (what, output, size[0], size[1]), dpi)
    check(desktop_pixels(picture) == 0, "%s: no pixel of %s shows the desktop (%d do)" % (
        what, output, desktop_pixels(picture)))

    def moved():
        later = shot(session, output, "scene-later")
        return motion(picture, later) >= 3 and later
    later = wait_until(moved, 30, "the scene on %s to move" % output, interval=0.2)
    check(True, "%s: the scene moves between two pictures (%d of 768 cells changed)" % (what, motion(picture, later)))
    return later


def cover_on(session, output, what, timeout=30):
    """Checks that output turns black (within timeout seconds)."""
    deadline = time.monotonic() + timeout
    while True:
        picture = shot(session, output, "cover")
        if black(picture) or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    check(picture[:2] == physical_size(session, output), "%s: the picture of %s is %dx%d" % (
        what, output, picture[0], picture[1]))
    check(black(picture), "%s: %s is black (%d of its pixels show the desktop, brightest channel %d)" % (
        what, output, desktop_pixels(picture), max(picture[2])))


# -- the saver and its input -------------------------------------------------

def diagnostics(saver, prefix):
    return [line for line in saver.stderr().splitlines() if line.startswith(prefix)]


def wait_for_output_line(saver, output, role, timeout=60):
    def seen():
        if not saver.running():
            raise Failure("the saver ended (%s): %s" % (saver.process.returncode, saver.stderr()[-2000:]))
        return [l for l in diagnostics(saver, "output %s:" % output) if l.endswith(", " + role)]
    return wait_until(seen, timeout, "the saver to report output %s as its %s" % (output, role))[-1]


def ticks_lines(saver):
    return len(diagnostics(saver, "ticks/s="))


def still_running_after(saver, what):
    """The saver, given two more seconds of its own reports after the
    input, still runs."""
    seen = ticks_lines(saver)
    wait_until(lambda: not saver.running() or ticks_lines(saver) >= seen + 2, 30,
               "two more seconds of the saver's reports")
    check(saver.running(), "%s leaves the saver running" % what)


class Pointer:
    """The tests' virtual pointer in the session, made before the saver."""

    def __init__(self, session):
        self.session = session

    def __enter__(self):
        self.process = self.session.start([WAYLAND_POINTER], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                          text=True)
        if self.process.stdout.readline().strip() != "ready":
            raise Failure("the virtual pointer did not start")
        return self

    def __call__(self, *command):
        self.process.stdin.write(" ".join(map(str, command)) + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        if answer != "ok":
            raise Failure("pointer %s: %s" % (" ".join(map(str, command)), answer or "no answer"))

    def __exit__(self, *exc):
        self.process.stdin.close()
        harness.wait_or_kill(self.process)
        return False


def wtype(session, *args):
    """Types with a new virtual keyboard.  wlroots makes it the seat's
    keyboard and sends the client its keymap and focus; a key sent at once
    is at times delivered before them and lost (its release alone reaches
    the client), so wtype waits 200 ms first."""
    result = session.run(["wtype", "-s", "200"] + list(args))
    if result.returncode != 0:
        raise Failure("wtype %s failed (%d): %s" % (" ".join(args), result.returncode, result.stderr.strip()))


def ends_within(saver, seconds, status, what, started):
    """Waits for the saver to end (a generous deadline) and checks how soon
    after `started` it did, and its status."""
    try:
        code = saver.wait_exit(30)
    except Failure:
        raise Failure("%s: the saver still runs 30s later (%s)" % (what, saver.stderr()[-800:].strip()))
    took = max(0.0, time.monotonic() - started)
    check(code == status and took <= seconds, "%s ends the saver with status %d within %ss (status %s after %.2fs; %s)"
          % (what, status, seconds, code, took, saver.stderr()[-1500:].strip()))


def run_saver(session, env=None, args=("/s",)):
    extra = {"SAVER_DIAGNOSTICS": "1"}
    extra.update(env or {})
    return Saver(list(args), env=extra, session=session)


# -- the groups ----------------------------------------------------------------

SHELLS = (
    # what, environment, the shell it must report
    ("layer shell", {}, "shell: wayland (layer shell v"),
    ("xdg-shell forced", {"SAVER_SHELL": "wayland-xdg"}, "shell: wayland (xdg-shell)"),
)


def outputs():
    """Two outputs of different sizes, through either surface protocol: the
    scene on the focused one, fitted to it, the other black; a key ends it."""
    with Sway(TWO_OUTPUTS, artifacts=ARTIFACTS, name="sway-outputs") as session:
        focused, other = session.names
        check(session.focused() == focused, "sway focuses %s" % focused)
        before = shot(session, other, "desktop")
        check(desktop_pixels(before) == before[0] * before[1], "without the saver %s shows the desktop" % other)
        for what, env, shell in SHELLS:
            with run_saver(session, env) as saver:
                wait_for_output_line(saver, focused, "scene")
                scene_on(session, saver, focused, what)
                cover_on(session, other, what)
                wait_for_output_line(saver, other, "cover")
                check(any(l.startswith(shell) for l in saver.stderr().splitlines()),
                      "%s: the saver reports %r" % (what, shell))
                check("1920x1080 pixels, scale 1, scene" in wait_for_output_line(saver, focused, "scene"),
                      "%s: the scene's buffer has %s's 1920x1080 pixels" % (what, focused))
                wtype(session, "a")
                ends_within(saver, 1, 0, "%s: the key a" % what, time.monotonic())
            after = wait_until(lambda: (lambda p: desktop_pixels(p) == p[0] * p[1] and p)(
                shot(session, other, "desktop-again")), 30, "the desktop again on %s" % other)
            check(bool(after), "%s: once it ends, the desktop shows again" % what)


# How the saver is ended: the input, and the words of the check.
ENDINGS = (
    ("a letter (wtype a)", lambda session, pointer: wtype(session, "a")),
    ("Esc", lambda session, pointer: wtype(session, "-k", "Escape")),
    # sway gives a surface that appears under a still pointer no pointer
    # focus until the pointer moves: the hand on the mouse moves it first.
    ("a left click", lambda session, pointer: (pointer("move", 5, 5), pointer("click", "left"))),
)


def input_():
    """What does not end it (Shift alone, pointer motion, a right click,
    the wheel), then what does, each within a second and with status 0."""
    with Sway(((1280, 1024),), artifacts=ARTIFACTS, name="sway-input") as session, Pointer(session) as pointer:
        output = session.names[0]
        pointer("at", 100, 100, 1280, 1024)
        for n, (what, end) in enumerate(ENDINGS):
            with run_saver(session) as saver:
                wait_for_output_line(saver, output, "scene")
                wait_until(lambda: ticks_lines(saver) >= 1, 30, "the saver's first report")
                if n == 0:
                    wtype(session, "-M", "shift", "-m", "shift")
                    still_running_after(saver, "Shift alone")
                    for dx, dy in ((40, 0), (0, 40), (-25, -25)):
                        pointer("move", dx, dy)
                    pointer("at", 900, 700, 1280, 1024)
                    still_running_after(saver, "pointer motion")
                    pointer("click", "right")
                    pointer("click", "middle")
                    still_running_after(saver, "a right and a middle click")
                    pointer("wheel", 3)
                    pointer("wheel", -3)
                    still_running_after(saver, "the wheel turned both ways")
                    picture = shot(session, output, "after-input")
                    check(clock_in_place(picture)[1] > 200 and desktop_pixels(picture) == 0,
                          "after all that the scene still fills %s" % output)
                end(session, pointer)
                # From the moment the compositor has the input.
                ends_within(saver, 1, 0, what, time.monotonic())


def added():
    """An output added during the run gets a cover at once."""
    with Sway(((1280, 1024),), artifacts=ARTIFACTS, name="sway-hotplug") as session:
        first = session.names[0]
        with run_saver(session) as saver:
            wait_for_output_line(saver, first, "scene")
            scene_on(session, saver, first, "one output")
            added = session.create_output()
            started = time.monotonic()

            def covered():
                begun = time.monotonic()
                picture = shot(session, added, "added")
                return black(picture) and begun
            begun = wait_until(covered, 30, "the added output %s to be black" % added, interval=0.02)
            check(begun - started <= 1.0, "the added output %s is black within a second (a picture begun after "
                  "%.2fs showed it)" % (added, begun - started))
            wait_for_output_line(saver, added, "cover", timeout=10)
            check(saver.running(), "the saver runs on")
            scene_on(session, saver, first, "beside the added output")
            check(saver.process.poll() is None, "the saver still runs")
            started = time.monotonic()
            saver.process.terminate()
            ends_within(saver, 5, 0, "SIGTERM", started)


def removed():
    """An output removed loses its surface, and when it is the scene's, the
    scene moves to one that remains."""
    # sway 1.7 can take no output away in its headless backend: here each
    # output is a window of an outer sway, which is closed.
    with Sway(((1280, 1024), (1024, 768), (800, 600)), backend="nested", artifacts=ARTIFACTS,
              name="sway-removal") as session:
        scene, other, spare = session.names
        with run_saver(session) as saver:
            wait_for_output_line(saver, scene, "scene")
            scene_on(session, saver, scene, "three nested outputs")
            cover_on(session, other, "three nested outputs")
            wait_for_output_line(saver, spare, "cover")
            session.remove_output(spare)
            still_running_after(saver, "a cover's output removed")
            scene_on(session, saver, scene, "a cover's output removed")
            session.remove_output(scene)
            wait_until(lambda: not saver.running() or diagnostics(saver, "scene moved to output %s" % other), 30,
                       "the saver to move the scene to %s" % other)
            check(saver.running(), "the scene's output removed, the saver runs on")
            wait_for_output_line(saver, other, "scene", timeout=10)
            scene_on(session, saver, other, "its output removed, the scene moved")
            wtype(session, "a")
            ends_within(saver, 1, 0, "the key a on the remaining output", time.monotonic())


def _measure(args, what):
    result = subprocess.run(["convert"] + args + ["-format", "%[fx:mean]", "info:"], capture_output=True, text=True,
                            timeout=120)
    try:
        return float(result.stdout)
    except ValueError:
        raise Failure("cannot measure %s (%d): %s" % (what, result.returncode, result.stderr.strip()))


def sharpness(path):
    """Two measures of detail at the pixel's own scale, each a ratio, so
    that the scene's pose does not matter:
    - the Laplacian (grey) at full size against that of the picture at half
      size: about 0.8 ... 0.9 for a picture drawn at its pixels, about 0.4
      for one magnified from half size by interpolation;
    - what halving and doubling the picture loses against what quartering
      and quadrupling loses: about 0.5 drawn at its pixels, 0 for one
      magnified from half size by repeating pixels."""
    grey = [path, "-alpha", "off", "-colorspace", "gray"]
    laplacian = ["-morphology", "Convolve", "Laplacian:0"]
    full = _measure(grey + laplacian, path)
    half = _measure(grey + ["-scale", "50%"] + laplacian, path)
    lost = [_measure(grey + ["(", "+clone", "-scale", "%d%%" % (100 // k), "-scale", "%d%%" % (100 * k), ")",
                             "-compose", "difference", "-composite"], path) for k in (2, 4)]
    return full / half if half else 0.0, lost[0] / lost[1] if lost[1] else 0.0


def sharp(measures):
    return measures[0] >= 0.65 and measures[1] >= 0.25


def render(size, dpi, path, magnify=None, filter="triangle"):
    result = subprocess.run([SAVER_RENDER, "--out", path, "--size", size, "--dpi", str(dpi), "--ticks", "300"],
                            capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise Failure("saver-render --size %s failed: %s" % (size, result.stderr.strip()))
    if magnify:
        # As a compositor magnifies a buffer of scale 1 on a scale-2 output:
        # interpolated, or pixels repeated.
        subprocess.run(["convert", path, "-filter", filter, "-resize", magnify, path], check=True, timeout=120)
    return path


def scale():
    """A scale-2 output of 3840 x 2160, logical 1920 x 1080: the scene drawn
    at its device pixels with the buffer scale set, not a half-size picture
    magnified."""
    with Sway(((3840, 2160, 2),), artifacts=ARTIFACTS, name="sway-scale") as session:
        output = session.names[0]
        logical = session.output(output)["rect"]
        check((logical["width"], logical["height"]) == (1920, 1080), "sway's output is 1920 x 1080 logical at scale 2")
        # The measure, tried on the renderer's pictures: one drawn at these
        # pixels, and half of them magnified both ways.
        references = [("drawn at 3840x2160", render("3840x2160", 192, os.path.join(
            ARTIFACTS, "wayland-scale-render.png")), True)]
        for name, filter in (("interpolated", "triangle"), ("pixels repeated", "point")):
            references.append(("1920x1080 magnified, %s" % name, render(
                "1920x1080", 96, os.path.join(ARTIFACTS, "wayland-scale-render-%s.png" % filter), "3840x2160",
                filter), False))
        for name, path, want in references:
            measures = sharpness(path)
            check(sharp(measures) == want, "the renderer's picture %s measures %s (%.2f, %.2f)" % (
                name, "sharp" if want else "not sharp", measures[0], measures[1]))
        with run_saver(session) as saver:
            wait_for_output_line(saver, output, "scene")

            def drawn():
                picture = shot(session, output, "sharp")
                return desktop_pixels(picture) == 0 and not black(picture) and picture
            picture = wait_until(drawn, 60, "the scene on the scale-2 output")
            check(picture[:2] == (3840, 2160), "the scale-2 output's picture has 3840x2160 pixels")
            measures = sharpness(os.path.join(ARTIFACTS, "wayland-%s-sharp.ppm" % GROUP))
            check(sharp(measures), "the scale-2 output's picture is sharp, drawn at its pixels (%.2f, %.2f)" % measures)
            line = wait_for_output_line(saver, output, "scene")
            check("3840x2160 pixels, scale 2, scene" in line, "the saver reports the device pixels: %r" % line)
            scene_on(session, saver, output, "scale 2", dpi=192)


# A request or event of the saver's protocol log (WAYLAND_DEBUG=client); the
# time in brackets is padded to seven digits.
PROTOCOL = re.compile(r"^\[ *[\d.]+\] +(-> )?(\w+)@(\d+)\.(\w+)\((.*)\)$")


def unpaced_frames(log):
    """From the saver's protocol log: (frames attached, frames attached
    while the frame callback of a frame before was still unanswered).  A
    configure of the compositor's may ask for a frame at once, so a frame
    after one is not counted against the pacing."""
    outstanding, asked = set(), set()
    configured = False
    attached = early = 0
    for line in log.splitlines():
        match = PROTOCOL.match(line)
        if not match:
            continue
        request, interface, _, message, args = match.groups()
        if request and interface == "wl_surface" and message == "frame":
            asked.add(re.search(r"wl_callback@(\d+)", args).group(1))
        elif request and interface == "wl_surface" and message == "commit":
            outstanding |= asked
            asked = set()
        elif request and interface == "wl_surface" and message == "attach" and not args.startswith("nil"):
            attached += 1
            if outstanding and not configured:
                early += 1
            configured = False
        elif not request and interface == "wl_callback" and message == "done":
            outstanding.discard(match.group(3))
        elif not request and message == "configure":
            configured = True
    return attached, early


def pacing():
    """A frame only when the compositor asks for one: in the protocol the
    saver speaks, no frame goes out while the callback of the one before
    is unanswered, while the ticks go on.  Then a window nobody sees (the
    xdg-shell path's, its workspace switched away) gets no callbacks: the
    saver says so, draws nothing and ticks on, and draws again once its
    workspace is back."""
    # Small, so that frames cost little and a tick is always ready before
    # the compositor asks again.
    with Sway(((320, 240),), artifacts=ARTIFACTS, name="sway-pacing") as session:
        output = session.names[0]
        with run_saver(session, {"WAYLAND_DEBUG": "client"}) as saver:
            wait_for_output_line(saver, output, "scene")
            frames_drawn(saver, "on sway")
            seen = ticks_lines(saver)
            wait_until(lambda: ticks_lines(saver) >= seen + 3, 30, "three more seconds of the saver's reports")
            attached, early = unpaced_frames(saver.stderr())
            check(attached >= 60 and early == 0, "layer shell: %d frames, each after the compositor answered the "
                  "frame callback of the one before (%d did not wait)" % (attached, early))
        with run_saver(session, {"WAYLAND_DEBUG": "client", "SAVER_SHELL": "wayland-xdg"}) as saver:
            wait_for_output_line(saver, output, "scene")
            frames_drawn(saver, "in a full-screen window")
            workspace = session.output(output)["current_workspace"]
            session.swaymsg("workspace", "unseen")
            wait_until(lambda: not saver.running() or "not drawing: hidden" in saver.stderr(), 20,
                       "the saver to say it is not drawing")
            check(saver.running(), "the saver runs on with its workspace switched away")
            # From the report after the note on: whole seconds unseen.
            lines = saver.stderr().splitlines()
            mark = len(lines)
            seen = ticks_lines(saver)
            wait_until(lambda: ticks_lines(saver) >= seen + 4, 30, "four more seconds of the saver's reports")
            later = saver.stderr().splitlines()[mark:]
            reports = [l for l in later if l.startswith("ticks/s=")][1:]
            frames = [int(l.split("frames/s=")[1].split()[0]) for l in reports]
            ticks = [int(l.split("ticks/s=")[1].split()[0]) for l in reports]
            attaches = [l for l in later if ".attach(" in l]
            check(frames and not any(frames) and all(ticks) and not attaches[1:],
                  "unseen: frames/s %s, ticks/s %s, %d buffers attached" % (frames, ticks, len(attaches)))
            session.swaymsg("workspace", workspace)
            wait_until(lambda: not saver.running() or "drawing again" in saver.stderr(), 20,
                       "the saver to draw again once its workspace is back")
            check(saver.running(), "the saver runs on with its workspace back")
            first = shot(session, output, "back")
            later = wait_until(lambda: motion(first, shot(session, output, "back-later")) >= 3 and True, 30,
                               "the scene to move again")
            check(later and desktop_pixels(first) == 0 and not black(first),
                  "seen again: the scene covers the output and moves")


def compositor():
    """The compositor killed under the saver: it ends within two seconds
    with status 1 and says why; and a shell name it does not know is a
    usage error."""
    with Sway(TWO_OUTPUTS, artifacts=ARTIFACTS, name="sway-killed") as session:
        result = session.run([SAVER, "/s"], env={"SAVER_SHELL": "wayland-x", "XDG_CONFIG_HOME": session.home})
        check(result.returncode == 2 and all(n in result.stderr for n in ("x11", "wayland", "wayland-xdg")),
              "SAVER_SHELL=wayland-x: status 2 and the allowed values named (%d, %r)" % (
                  result.returncode, result.stderr.strip()))
        with run_saver(session) as saver:
            wait_for_output_line(saver, session.names[0], "scene")
            scene_on(session, saver, session.names[0], "before the compositor goes")
            started = time.monotonic()
            session.kill()
            ends_within(saver, 2, 1, "the compositor killed", started)
            said = [l for l in saver.stderr().splitlines() if l.startswith("The Wayland compositor")]
            check(len(said) == 1, "and says so in one sentence: %r" % said)


def dialog_window(session):
    def find(node):
        if node.get("name") == "Properties" and node.get("pid"):
            return node
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            found = find(child)
            if found:
                return found
        return None
    return find(session.swaymsg("-t", "get_tree"))


def stored(path):
    import re
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return {}
    return {name: int(value, 16) for name, value in re.findall(r'"(\w+)"=dword:([0-9a-fA-F]{8})', text)}


def session_group():
    """swayidle starts the saver natively, a key ends it; /c opens the
    Properties dialog through GTK's Wayland backend, and a click saves."""
    for tool in ("swayidle",):
        if not shutil.which(tool):
            print("skipped: needs %s" % tool)
            sys.exit(SKIP)
    work = tempfile.mkdtemp(prefix="saver-e2e-idle-")
    os.chmod(work, 0o777)  # the session's user writes the saver's report here
    log = os.path.join(work, "stderr.txt")
    command = "env SAVER_DIAGNOSTICS=1 XDG_CONFIG_HOME=%s HOME=%s %s /s 2>>%s" % (work, work, SAVER, log)
    try:
        with Sway(((1280, 1024),), artifacts=ARTIFACTS, name="sway-idle",
                  config="exec swayidle -w timeout 1 '%s'" % command) as session:
            output = session.names[0]
            found = wait_until(lambda: (hacks_of(os.getpid(), SAVER) or [None])[0], 120,
                               "swayidle to start the saver", interval=0.2)
            pid, args = found
            check(args == ["/s"], "swayidle runs the saver with /s: %s" % args)

            class Started:  # what scene_on asks of a saver started by swayidle
                def running(self):
                    return not ended(pid)

                def stderr(self):
                    with open(log) as f:
                        return f.read()
            started = Started()
            wait_until(lambda: "shell: wayland (layer shell v" in started.stderr() or ended(pid), 60,
                       "the saver's shell line")
            check("shell: wayland (layer shell v" in started.stderr(), "the saver runs its own Wayland shell: %r"
                  % [l for l in started.stderr().splitlines() if l.startswith("shell:")])
            scene_on(session, started, output, "started by swayidle")
            wtype(session, "a")
            wait_until(lambda: ended(pid), 10, "the saver to end on a key")
            check(True, "a key ends the saver that swayidle started")
    finally:
        shutil.rmtree(work, ignore_errors=True)

    with Sway(((1280, 1024),), artifacts=ARTIFACTS, name="sway-dialog") as session, Pointer(session) as pointer:
        with Saver(["/c"], session=session) as saver:
            settings = saver.settings_file()
            dialog = wait_until(lambda: (not saver.running() and "ended") or dialog_window(session), 60,
                                "the Properties dialog on sway")
            if dialog == "ended":
                raise Failure("/c ended (%s): %s" % (saver.process.returncode, saver.stderr()[-2000:]))
            check(True, "/c with no X server opens the Properties dialog as a Wayland window")
            want = {"Resolutions": 3, "Clock": 1, "Rot": 0, "Star": 0}
            wait_until(lambda: stored(settings) == want, 10, "the defaults in the settings file")
            # Where the dialog is, as the picture shows it (sway's tree may
            # tell of a place it has not yet drawn): the box of what is not
            # the desktop, the same in two pictures in a row.  sway frames it
            # with a border of equal width left, right and below, and its
            # title bar above; the client area is 199 x 352.
            def placed():
                width, height, pixels = shot(session, session.names[0], "dialog")
                desk = bytes(BACKGROUND) * width
                rows = [y for y in range(height) if pixels[3 * y * width:3 * (y + 1) * width] != desk]
                if not rows:
                    return None
                middle = pixels[3 * (rows[len(rows) // 2]) * width:3 * (rows[len(rows) // 2] + 1) * width]
                columns = [x for x in range(width) if middle[3 * x:3 * x + 3] != bytes(BACKGROUND)]
                return columns[0], rows[0], columns[-1], rows[-1]
            last = [None]

            def steady():
                now, before = placed(), last[0]
                last[0] = now
                return now and now == before and now
            x0, y0, x1, y1 = wait_until(steady, 30, "the dialog drawn in one place", interval=0.2)
            border = (x1 - x0 + 1 - 199) // 2
            check(0 <= border <= 8 and y1 - y0 + 1 >= 352 + border,
                  "the dialog is drawn at %d, %d ... %d, %d, a %d x 352 client area in a border of %d" % (
                      x0, y0, x1, y1, 199, border))
            left, top = x0 + border, y1 - border - 352 + 1
            # RadioButton6 "Rotate" sits at 8, 16 in GroupBox4 at 96, 64.
            x, y = left + 96 + 8 + 6, top + 64 + 16 + 8

            def control():
                width, _, pixels = shot(session, session.names[0], "dialog")
                return b"".join(pixels[3 * (row * width + x - 10):3 * (row * width + x + 70)]
                                for row in range(y - 10, y + 10))
            # The click once GTK shows the pointer over the control (its
            # highlight), the pointer moved there and a pixel about.
            idle = control()
            for moves in range(1, 6):
                pointer("at", x, y, 1280, 1024)
                pointer("move", 1, 0)
                pointer("move", -1, 0)
                try:
                    wait_until(lambda: control() != idle, 5, "the control highlighted under the pointer")
                    break
                except Failure:
                    if moves == 5:
                        raise
            pointer("click", "left")
            want["Rot"] = 1
            wait_until(lambda: stored(settings) == want, 10, '"Rot" 1 in the settings file after a click on "Rotate"')
            check(True, 'a click on "Rotate" stores "Rot" 1 and keeps the others (the pointer brought over it %d '
                  'time%s before it was highlighted)' % (moves, "" if moves == 1 else "s"))


class KWin:
    """kwin_wayland --virtual on a socket of its own.  The installed binary
    carries a file capability, under which the loader ignores parts of the
    environment; a plain copy has none."""

    def __init__(self, size=(1280, 1024), scale=None):
        self.size = size
        self.scale = scale

    def __enter__(self):
        self.work = tempfile.mkdtemp(prefix="saver-e2e-kwin-")
        self.runtime = os.path.join(self.work, "runtime")
        os.mkdir(self.runtime, 0o700)
        self.home = os.path.join(self.work, "home")
        os.mkdir(self.home)
        binary = os.path.join(self.work, "kwin_wayland")
        shutil.copy(shutil.which("kwin_wayland"), binary)
        self.log_path = os.path.join(ARTIFACTS, "kwin-%s.log" % GROUP)
        self.log = open(self.log_path, "w")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "XDG_RUNTIME_DIR": self.runtime,
               "XDG_CONFIG_HOME": os.path.join(self.home, ".config")}
        self.before = set(sway_session.descendants(os.getpid()))
        self.process = subprocess.Popen(
            [binary, "--virtual", "--no-lockscreen", "--no-global-shortcuts", "--socket", "saver-kwin",
             "--width", str(self.size[0]), "--height", str(self.size[1])] +
            (["--scale", self.scale] if self.scale else []), env=env, cwd=self.home, stdout=self.log,
            stderr=subprocess.STDOUT, preexec_fn=harness._die_with_parent)

        def listening():
            if self.process.poll() is not None:
                raise Failure("kwin_wayland ended (%s); see %s" % (self.process.returncode, self.log_path))
            return os.path.exists(os.path.join(self.runtime, "saver-kwin.lock")) and \
                os.path.exists(os.path.join(self.runtime, "saver-kwin"))
        wait_until(listening, 60, "kwin_wayland's socket")
        return self

    def env(self, extra=None):
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, WAYLAND_DISPLAY="saver-kwin")
        for name in ("DISPLAY", "XSCREENSAVER_WINDOW", "WAYLAND_SOCKET", "SWAYSOCK"):
            env.pop(name, None)
        env.update(extra or {})
        return env

    def __exit__(self, *exc):
        if self.process.poll() is None:
            self.process.terminate()
            harness.wait_or_kill(self.process)
        for pid in sway_session.descendants(os.getpid()):
            if pid not in self.before:
                try:
                    os.kill(pid, 9)
                except OSError:
                    pass
        self.log.close()
        shutil.rmtree(self.work, ignore_errors=True)
        return False


def frames_drawn(saver, where):
    """Waits for the second and third seconds' reports to count frames;
    returns every frames/s figure so far."""
    def drawing():
        if not saver.running():
            raise Failure("the saver ended (%s): %s" % (saver.process.returncode, saver.stderr()[-2000:]))
        rates = [int(l.split("frames/s=")[1].split()[0]) for l in diagnostics(saver, "ticks/s=")]
        return len(rates) >= 3 and all(r > 0 for r in rates[1:3]) and rates
    return wait_until(drawing, 60, "two seconds of frames drawn " + where)


def kwin():
    """A smoke run under KWin, which offers layer shell version 3: the saver
    binds that version, draws frames, and SIGTERM ends it; then KWin at a
    fractional scale."""
    if not shutil.which("kwin_wayland"):
        print("skipped: needs kwin_wayland (kwin-wayland)")
        sys.exit(SKIP)
    # The lock and the compositor's own helpers find each other over D-Bus,
    # which the test does not start; KWin runs without them.
    with KWin() as compositor, run_saver(compositor) as saver:
        wait_until(lambda: not saver.running() or diagnostics(saver, "shell:"), 60, "the saver's shell line")
        shell = diagnostics(saver, "shell:")
        check(shell == ["shell: wayland (layer shell v3)"], "under KWin the saver binds layer shell version 3: %r (%s)"
              % (shell, saver.stderr()[-1500:]))

        rates = frames_drawn(saver, "under KWin")
        check(True, "it draws frames under KWin (frames/s %s)" % rates[1:3])
        saver.process.terminate()
        ends_within(saver, 5, 0, "SIGTERM under KWin", time.monotonic())
    kwin_fractional()


def kwin_fractional():
    """KWin at scale 1.5 offers wp_fractional_scale_v1 (wl_output can only
    say 2): the scene's buffers have the output's real pixels, 1.5 times
    the logical size, shown at the logical size through wp_viewporter.
    What the compositor gets is read from the saver's protocol log."""
    logical, real = (1920, 1080), (2880, 1620)
    with KWin(size=logical, scale="1.5") as compositor, \
            run_saver(compositor, {"WAYLAND_DEBUG": "client"}) as saver:
        rates = frames_drawn(saver, "under KWin at scale 1.5")
        log = saver.stderr()
        check(re.search(r'wl_registry@\d+\.global\(\d+, "wp_fractional_scale_manager_v1"', log) is not None,
              "KWin at scale 1.5 offers wp_fractional_scale_manager_v1")
        preferred = re.findall(r"wp_fractional_scale_v1@\d+\.preferred_scale\((\d+)\)", log)
        check(preferred and preferred[-1] == "180", "it asks the scene for scale 180/120 (%s)" % preferred)
        line = [l for l in log.splitlines() if l.startswith("output ") and l.endswith(", scene")]
        check(line and line[-1].endswith(": %dx%d pixels, scale 1.5, scene" % real),
              "the saver reports the real pixels: %r" % line[-1:])
        buffers = {(int(w), int(h)) for w, h in re.findall(
            r"wl_shm_pool@\d+\.create_buffer\(new id wl_buffer@\d+, \d+, (\d+), (\d+),", log)}
        check(max(buffers, default=None) == real, "the scene's frames are %dx%d buffers (made: %s)" % (
            real + (sorted(buffers),)))
        shown = re.findall(r"wp_viewport@\d+\.set_destination\((-?\d+), (-?\d+)\)", log)
        check(shown and tuple(map(int, shown[-1])) == logical, "shown at the logical %dx%d (%s)" % (logical + (shown,)))
        scales = set(re.findall(r"wl_surface@\d+\.set_buffer_scale\((\d+)\)", log))
        check(scales <= {"1"}, "with no integer buffer scale over them (%s)" % sorted(scales))
        check(True, "frames drawn at scale 1.5 (frames/s %s)" % rates[1:3])


GROUPS = {"outputs": outputs, "input": input_, "added": added, "removed": removed, "scale": scale, "compositor": compositor,
          "session": session_group, "kwin": kwin, "pacing": pacing}


def test():
    missing = [p for p in ("sway", "swaymsg", "grim", "wtype", "convert", "setpriv") if not shutil.which(p)]
    if missing:
        print("skipped: needs %s" % ", ".join(missing))
        sys.exit(SKIP)
    if not WAYLAND_POINTER:
        raise Failure("WAYLAND_POINTER must name the tests' pointer tool")
    if len(sys.argv) != 2 or sys.argv[1] not in GROUPS:
        raise Failure("usage: test_wayland_native.py %s" % "|".join(GROUPS))
    try:
        GROUPS[sys.argv[1]]()
    except SessionError as error:
        raise Failure(str(error))


if __name__ == "__main__":
    harness.main(test)
