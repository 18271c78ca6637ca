#!/usr/bin/env python3
"""End-to-end tests of saver.scr under Wine on Xvfb.

    saver_e2e.py <scenario>

The environment names the programs (SAVER_SCR, WIN_PROBE, PREVIEW_HOST,
PASSWORD_CPL) and the Wine prefix (SAVER_WINEPREFIX); CTest sets them
(CMakeLists.txt beside this file).  The X server takes a free display
number unless E2E_DISPLAY names one.
"""
import contextlib
import os
from datetime import datetime, timedelta, timezone
from zoneinfo import ZoneInfo
import re
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import picture_layout  # noqa: E402
from clock_face import MATCH_LIMIT, ClockRenderer, read_ppm, seconds_between  # noqa: E402
from wine_session import (GREY, LIT, Failure, WineSession, check, count_colour, fraction, grab_x_window,
                          image_stats, pixels_differing, run_scenarios, wait_for, x_windows)

SETTINGS_KEY = r'HKCU\Software\Quenvold\ScreenSaver1'
DESKTOP_KEY = r'HKCU\Control Panel\Desktop'
DEFAULTS = {'Resolutions': 3, 'Clock': 1, 'Rot': 0, 'Star': 0}


@contextlib.contextmanager
def session(**kw):
    """A Wine session whose registry holds none of the saver's settings and no
    password flag: every scenario starts from the defaults, whatever the one
    before it left behind."""
    with WineSession(os.environ.get('E2E_DISPLAY'), **kw) as s:
        s.reg('delete', SETTINGS_KEY, '/f')
        s.reg('delete', DESKTOP_KEY, '/v', 'ScreenSaveUsePassword', '/f')
        check(s.reg_values(SETTINGS_KEY) is None, 'the settings key is still there')
        check('ScreenSaveUsePassword' not in (s.reg_values(DESKTOP_KEY) or {}), 'the password flag is still there')
        yield s


def properties_window(s):
    return s.wait_window('the Properties dialog', cls='TForm2', text='Properties')


def control(s, form, text, cls='Button'):
    for c in s.children(form.hwnd):
        if c.text == text and c.cls == cls:
            return c
    raise Failure('no control "%s" in the dialog' % text)


# --- configure mode -----------------------------------------------------------------


def no_main_window(s, p, when):
    """The saver's main window is not on the screen, looked at while the saver runs."""
    shown = [w for w in s.windows() if w.cls == 'TForm1']
    check(p.poll() is None, 'the saver ended %s' % when)
    check(not shown, 'the main window was shown in configure mode %s: %r' % (when, shown))


def configure():
    with session() as s:
        p = s.start_saver('/c')
        form = properties_window(s)
        no_main_window(s, p, 'with the dialog')
        check((form.left, form.top) == (0, 0), 'dialog at %d, %d, not 0, 0' % (form.left, form.top))
        check(form.client == (199, 352), 'client area %r' % (form.client,))
        s.screenshot('configure-dialog.png', crop=(0, 0, form.width + 20, form.height + 20))
        # The opening stores the four values it shows.
        values = wait_for('the opening to store the settings', lambda: s.reg_values(SETTINGS_KEY))
        check(values == DEFAULTS, 'stored after opening: %r' % values)
        # "3", "Balance", the clock box checked, the star-sphere box not.
        shown = [(c.text, c.checked) for c in s.children(form.hwnd) if c.cls == 'Button' and c.style & 0xF in (2, 4)]
        check(shown == [('1', False), ('2', False), ('3', True), ('4', False), ('5', False), ('On/Off', True),
                        ('Rotate', False), ('Balance', True), ('On/Off', False)], 'controls show %r' % shown)

        # The group boxes in their tab order, the clock box clipped by its group.
        children = s.children(form.hwnd)
        groups = [c.text for c in children if c.parent == form.hwnd and c.cls == 'Button']
        check(groups == ['Speed', 'Clock', 'www', 'Direct', 'StarSphere'], 'tab order %r' % groups)
        clock_group = [c for c in children if c.text == 'Clock'][0]
        clock_box = [c for c in children if c.parent == clock_group.hwnd][0]
        check((clock_box.left, clock_box.width, clock_group.width) == (16, 97, 81),
              'clock box %r in a group of width %d' % (clock_box, clock_group.width))

        # The link: navy, blue while the mouse is over it.
        link = [c for c in children if c.text.startswith('http')][0]
        area = (link.screen[0], link.screen[1], link.width, link.height)
        s.xdotool('mousemove', 150, 60)
        navy = wait_for('the link in navy', lambda: count_colour(s.screenshot('link.png', area), (0, 0, 128)))
        s.xdotool('mousemove', *link.centre())
        blue = wait_for('the link in blue', lambda: count_colour(s.screenshot('link-hover.png', area), (0, 0, 255)))
        check(count_colour(s.screenshot('link-hover.png', area), (0, 0, 128)) == 0, 'navy left while hovered')
        # The same text, plus an underline across it.
        check(blue >= navy + 40, 'no underline while hovered: %d blue against %d navy pixels' % (blue, navy))
        s.xdotool('mousemove', 150, 60)
        wait_for('the link in navy again', lambda: count_colour(s.screenshot('link.png', area), (0, 0, 128)))
        print('link pixels: %d navy, %d blue and underlined while hovered' % (navy, blue))

        # A click on "5" stores all four, only the speed changed.
        s.click_at(*control(s, form, '5').centre())
        values = wait_for('"Resolutions" 5', lambda: (lambda v: v if v and v['Resolutions'] == 5 else None)(
            s.reg_values(SETTINGS_KEY)))
        check(values == dict(DEFAULTS, Resolutions=5), 'stored after the click: %r' % values)

        # Closing stores nothing: a value changed behind the dialog's back stays.
        s.reg('add', SETTINGS_KEY, '/v', 'Clock', '/t', 'REG_DWORD', '/d', '7', '/f')
        no_main_window(s, p, 'after a click in the dialog')
        s.close_window(form.hwnd)
        s.wait_exit(p, 'the saver to end after the dialog closed')
        values = s.reg_values(SETTINGS_KEY)
        check(values == dict(DEFAULTS, Resolutions=5, Clock=7), 'stored after closing: %r' % values)


def configure_bad_clock():
    with session() as s:
        s.reg('add', SETTINGS_KEY, '/v', 'Resolutions', '/t', 'REG_DWORD', '/d', '4', '/f')
        s.reg('add', SETTINGS_KEY, '/v', 'Clock', '/t', 'REG_SZ', '/d', 'on', '/f')
        p = s.start_saver('/c')
        texts = wait_for('the error message box', lambda: s.message_box_texts(), timeout=30)
        check("Invalid data type for 'Clock'" in texts, 'message box says %r' % texts)
        box = s.find_window(cls='#32770')
        s.screenshot('configure-bad-clock.png')
        ok = [c for c in s.children(box.hwnd) if c.text == 'OK']
        check(ok, 'the message box has no OK button')
        s.click_at(*ok[0].centre())
        # The dialog opens on what did load (speed 4, the clock's default)
        # and stores the values it shows.
        form = properties_window(s)
        check((form.left, form.top) == (0, 0), 'dialog at %d, %d, not 0, 0' % (form.left, form.top))
        want = {'Resolutions': 4, 'Clock': 1, 'Rot': 0, 'Star': 0}
        values = wait_for('the opening to store what it shows', lambda: s.reg_values(SETTINGS_KEY) == want and want)
        check(values == want, 'stored after opening: %r' % values)
        s.close_window(form.hwnd)
        s.wait_exit(p, 'the saver to end after the dialog closed')


# --- run mode -----------------------------------------------------------------------

WS_CAPTION, WS_MAXIMIZE, WS_EX_TOPMOST = 0x00C00000, 0x01000000, 0x00000008


def full_screen_saver(s, *args):
    """Starts the saver, with its rates reported once a second, and waits for
    its window to cover the screen and show the scene."""
    p = s.start_saver(*args, env={'SAVER_DIAGNOSTICS': '1'})
    form = s.wait_window('the saver window', cls='TForm1')
    check((form.left, form.top, form.width, form.height) == (0, 0, 1024, 768), 'window at %r' % form)
    check(form.exstyle & WS_EX_TOPMOST, 'window not topmost')
    check(not form.style & WS_CAPTION, 'window has a border')
    check(form.style & WS_MAXIMIZE, 'window not maximized')
    wait_for('the scene on the screen', lambda: image_stats(s.screenshot('probe.png'))[0] > 0.02)
    return p, form


RATES = re.compile(r'^ticks/s=(\d+) frames/s=(\d+)\r?$', re.M)


def rates(s, p):
    """The (ticks/s, frames/s) lines a saver started by full_screen_saver wrote so far."""
    return [(int(t), int(f)) for t, f in RATES.findall(s.output(p))]


def goes_on(s, p, what, seconds=2):
    """Waits while the saver reports `seconds` more seconds of ticks, which its
    message loop counts: it went on past the input sent before, and it must
    not end meanwhile."""
    seen = len(rates(s, p))

    def more():
        check(p.poll() is None, 'the saver ended %s (status %r); its output ends %r' % (
            what, p.returncode, s.output(p)[-600:]))
        return len(rates(s, p)) >= seen + seconds

    wait_for('the saver to go on %s' % what, more, timeout=60)


def animates(s, name):
    a = s.screenshot(name + '-1.png')
    time.sleep(1.0)
    b = s.screenshot(name + '-2.png')
    return pixels_differing(a, b)


def run_mode():
    with session() as s:
        mode_before = s.display_mode()
        p, form = full_screen_saver(s, '/s')
        mean, colours = image_stats(s.screenshot('run-scene.png'))
        check(mean > 0.02 and colours > 50, 'screen looks empty: mean %.3f, %d colours' % (mean, colours))
        changed = animates(s, 'run')
        check(changed > 1000, 'only %d pixels changed in a second' % changed)
        # Shift, Ctrl, the arrows and mouse movement do not end it.
        for key in ('shift', 'ctrl', 'Left', 'Down'):
            s.xdotool('key', key)
        for x, y in ((100, 100), (500, 400), (900, 700)):
            s.xdotool('mousemove', x, y)
        goes_on(s, p, 'without a character key')
        s.xdotool('key', 'a')
        s.wait_exit(p, 'the saver to end on a character key')
        check(s.display_mode() == mode_before, 'display mode %s after, %s before' % (s.display_mode(), mode_before))

        # A left click ends it too.
        p, form = full_screen_saver(s, '/s')
        s.click_at(512, 384)
        s.wait_exit(p, 'the saver to end on a click')
        check(s.display_mode() == mode_before, 'display mode %s after a click' % s.display_mode())


def run_keys():
    # Every key that produces a character ends the saver.
    with session() as s:
        for key in ('Escape', 'Return', 'space', '7', 'Z'):
            p, form = full_screen_saver(s, '/s')
            s.xdotool('key', key)
            s.wait_exit(p, 'the saver to end on %s' % key)


def run_bad_speed():
    # Windows' box takes the keyboard: Return answers it over the cover, the
    # scene goes on, and the next key ends the saver.
    with session() as s:
        s.reg('add', SETTINGS_KEY, '/v', 'Resolutions', '/t', 'REG_SZ', '/d', 'fast', '/f')
        p = s.start_saver('/s', env={'SAVER_DIAGNOSTICS': '1'})
        texts = wait_for('the error message box', lambda: s.message_box_texts(), timeout=30)
        check("Failed to get data for 'Resolutions'" in texts, 'message box says %r' % texts)
        s.screenshot('run-bad-speed-box.png')
        s.xdotool('key', 'Return')
        wait_for('the box to go on Return', lambda: not s.message_box_texts(), timeout=30)
        check(p.poll() is None, 'Return answers the box only: the saver still runs')
        wait_for('the scene on the screen', lambda: image_stats(s.screenshot('probe.png'))[0] > 0.02)
        goes_on(s, p, 'after the box')
        changed = animates(s, 'run-bad-speed')
        check(changed > 1000, 'only %d pixels changed in a second after the box' % changed)
        s.xdotool('key', 'a')
        s.wait_exit(p, 'the saver to end on the next key')


def password():
    with session() as s:
        system = s.system_directory()
        cpl = os.path.join(system, 'password.cpl')
        verdict = os.path.join(system, 'password_verdict.txt')
        calls = os.path.join(system, 'password_calls.txt')

        def call_log():
            return open(calls).read().splitlines() if os.path.exists(calls) else []

        # The desktop's flag as the registry may hold it, with no password
        # check on the host, so the saver may close on a key in every case.
        # Windows keeps its own desktop values as text: "1" counts as the
        # number 1.  A flag that is no number is told once, then counts as
        # no password: the saver ends after the message.
        flags = (
            # type, data, told
            ('REG_DWORD', '1', False),
            ('REG_SZ', '1', False),
            ('REG_BINARY', '0100000000', True),
            ('REG_SZ', 'yes', True),
        )
        try:
            for f in (cpl, verdict, calls):
                if os.path.exists(f):
                    os.remove(f)
            for kind, data, told in flags:
                case = 'the flag %s %s' % (kind, data)
                s.reg('add', DESKTOP_KEY, '/v', 'ScreenSaveUsePassword', '/t', kind, '/d', data, '/f')
                p, form = full_screen_saver(s, '/s')
                s.xdotool('key', 'a')
                if told:
                    texts = wait_for('the error message box (%s)' % case, lambda: s.message_box_texts())
                    check("Invalid data type for 'ScreenSaveUsePassword'" in texts,
                          '%s: message box says %r' % (case, texts))
                    s.screenshot('password-flag-error.png')
                    box = s.find_window(cls='#32770')
                    s.click_at(*[c for c in s.children(box.hwnd) if c.text == 'OK'][0].centre())
                s.wait_exit(p, 'the saver to end on a key with %s' % case)
            s.reg('delete', DESKTOP_KEY, '/v', 'ScreenSaveUsePassword', '/f')

            shutil.copy(os.environ['PASSWORD_CPL'], cpl)
            for f in (calls,):
                if os.path.exists(f):
                    os.remove(f)
            with open(verdict, 'w') as f:
                f.write('refuse')
            # The flag as text asks for the check as the number would.
            s.reg('add', DESKTOP_KEY, '/v', 'ScreenSaveUsePassword', '/t', 'REG_SZ', '/d', '1', '/f')
            p, form = full_screen_saver(s, '/s')
            s.xdotool('key', 'a')
            wait_for('the password check', lambda: len(call_log()) == 1)
            check(call_log()[0] == 'window=1 verdict=refuse', 'check called as %r' % call_log())
            goes_on(s, p, 'although the check refused')
            changed = animates(s, 'password-refused')
            check(changed > 1000, 'the animation stopped after a refused check (%d pixels)' % changed)

            with open(verdict, 'w') as f:
                f.write('accept')
            s.click_at(512, 384)
            s.wait_exit(p, 'the saver to end once the check accepts')
            check(call_log() == ['window=1 verdict=refuse', 'window=1 verdict=accept'], 'calls %r' % call_log())
        finally:
            s.reg('delete', DESKTOP_KEY, '/v', 'ScreenSaveUsePassword', '/f')
            for f in (cpl, verdict, calls):
                if os.path.exists(f):
                    os.remove(f)


# A display with two modes on Xorg's dummy driver.
TWO_MODES = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "xorg-two-modes.conf")).read()
MULTI_MONITOR = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                  "xorg-multi-monitor.conf")).read()
SKIP = 77


def display_modes():
    if not shutil.which('Xorg') or not os.path.exists('/usr/lib/xorg/modules/drivers/dummy_drv.so'):
        print('skipped: needs Xorg and its dummy driver (xserver-xorg-core, xserver-xorg-video-dummy)')
        sys.exit(SKIP)
    # Xorg is there: a server that does not start is a failure.
    with session(xorg_config=TWO_MODES) as s:
        check(s.screen_size() == '1024x768', 'the server starts at %s' % s.screen_size())
        mode_before = s.display_mode()
        for how in ('a key', 'a click'):
            # The best mode for 800 x 600 at 16 bits is taken while the saver
            # runs, and the desktop's own comes back when it ends.
            p = s.start_saver('/s')
            wait_for('the switch to 800x600', lambda: s.screen_size() == '800x600')
            form = s.wait_window('the saver window', cls='TForm1')
            wait_for('the window to cover 800x600', lambda: (lambda f: f and (f.width, f.height) == (800, 600))(
                s.find_window(cls='TForm1')))
            wait_for('the scene on the screen', lambda: image_stats(s.screenshot('modes-run.png'))[0] > 0.02)
            if how == 'a key':
                s.xdotool('key', 'a')
            else:
                s.click_at(400, 300)
            s.wait_exit(p, 'the saver to end on %s' % how)
            wait_for('1024x768 back after %s' % how, lambda: s.screen_size() == '1024x768')
            check(s.display_mode() == mode_before, 'mode %s after, %s before' % (s.display_mode(), mode_before))


def x_layout(s):
    """Every output's mode, position, rotation and primary flag, and the
    screen size, as xrandr reports them (without change timestamps)."""
    out = subprocess.run(['xrandr', '--verbose'], env=s.env, capture_output=True, text=True, timeout=30).stdout
    return '\n'.join(l for l in out.splitlines() if 'Timestamp' not in l)


def two_monitors(s):
    """Lays out a second monitor right of the first (before Wine starts,
    so that it sees both) over a grey root: a desktop pixel wherever it shows."""
    for step in (['--addmode', 'DUMMY1', '1024x768'], ['--addmode', 'DUMMY1', '800x600'],
                 ['--output', 'DUMMY1', '--mode', '1024x768', '--right-of', 'DUMMY0']):
        subprocess.run(['xrandr'] + step, env=s.env, check=True, capture_output=True, timeout=30)
    subprocess.run(['xsetroot', '-solid', '#808080'], env=s.env, check=True, timeout=30)


def monitors():
    if not shutil.which('Xorg') or not os.path.exists('/usr/lib/xorg/modules/drivers/dummy_drv.so'):
        print('skipped: needs Xorg and its dummy driver (xserver-xorg-core, xserver-xorg-video-dummy)')
        sys.exit(SKIP)
    with session(xorg_config=MULTI_MONITOR, x_setup=two_monitors) as s:
        before = x_layout(s)
        check(s.screen_size() == '2048x768', 'two monitors side by side: %s' % s.screen_size())
        shots = os.environ.get('E2E_SCREENSHOTS', s.tmp)
        for how in ('a click on the second monitor', 'a key'):
            p = s.start_saver('/s')
            wait_for('the primary at 800x600', lambda: 'DUMMY0 connected primary 800x600+0+0' in x_layout(s))
            # Windows keeps monitors touching: the second one keeps its mode
            # and follows the primary's new edge until the layout is put back.
            m = re.search(r'DUMMY1 connected (\d+)x(\d+)\+(\d+)\+(\d+)', x_layout(s))
            check(m and m.group(1, 2) == ('1024', '768'), 'the second monitor keeps its mode: %s' % (m and m.group(0)))
            second = tuple(int(v) for v in (m.group(3), m.group(4), m.group(1), m.group(2)))

            def covered():
                path = s.screenshot('monitors-run.png')
                primary = (0, 0, 800, 600)
                return (fraction(path, primary, GREY) == 0 and fraction(path, primary, LIT) > 0.05 and
                        fraction(path, second, GREY) == 0)

            wait_for('the scene on the primary and the second monitor covered', covered, timeout=60)
            check(True, 'the scene on the primary, the second monitor black')
            if how == 'a key':
                s.xdotool('key', 'a')
            else:
                s.click_at(second[0] + second[2] // 2, second[1] + second[3] // 2)
            s.wait_exit(p, 'the saver to end on %s' % how)
            wait_for('the layout back after %s' % how, lambda: x_layout(s) == before)
            check(True, 'the whole layout is back after %s' % how)


# --- preview mode -----------------------------------------------------------------------


def windows_path(path):
    return 'Z:' + os.path.abspath(path).replace('/', '\\')


def start_preview(s, *extra, env=None):
    host = s.start(os.environ['PREVIEW_HOST'], windows_path(s.saver), *extra, env=env or {})
    line = wait_for('the preview host', lambda: [l for l in s.output(host).splitlines()
                                                 if l.startswith(('host=', 'start-failed='))])
    check(line[0].startswith('host='), 'preview host: %s' % line[0])
    return host, int(line[0][len('host='):])


def preview_child(s, host_hwnd):
    return wait_for('the saver inside the host window',
                    lambda: [c for c in s.children(host_hwnd) if c.cls == 'TForm1' and c.visible])[0]


def preview_surface(s, child):
    """The X window the preview draws into.  Wine draws the OpenGL picture
    of a window inside another process's window off screen, into an X
    window of its own that it never copies onto the host's: the picture is
    taken from that X window."""
    return wait_for('the preview\'s drawing surface', lambda: [
        w for w, width, height, parent in x_windows(s.display)
        if (width, height) == (child.width, child.height) and parent and
        any(p == parent and (pw, ph) == (1, 1) for p, pw, ph, _ in x_windows(s.display))])[0]


def host_reports(s, host, what, timeout=30):
    return wait_for(what, lambda: [l for l in s.output(host).splitlines() if l.startswith('saver-')],
                    timeout=timeout)[0]


def preview_surface(s, child):
    """The X window of the preview's picture, once the scene is in it."""
    # Wine draws the OpenGL picture of a window inside another process's
    # window off screen, into an X window of its own that it never copies
    # onto the host's: the picture is taken from that X window.
    surface = wait_for('the preview\'s drawing surface', lambda: [
        w for w, width, height, parent in x_windows(s.display)
        if (width, height) == (child.width, child.height) and parent and
        any(p == parent and (pw, ph) == (1, 1) for p, pw, ph, _ in x_windows(s.display))])[0]
    shots = os.environ.get('E2E_SCREENSHOTS', s.tmp)
    wait_for('the scene in the preview', lambda: image_stats(
        grab_x_window(s.display, surface, os.path.join(shots, 'probe.png')))[1] > 50)
    return surface


def preview_picture(s, width, height):
    """The preview's still picture in a borderless host of width x
    height, as (width, height, rgb bytes); the saver is ended after."""
    host, hwnd = start_preview(s, '--size=%dx%d' % (width, height))
    child = preview_child(s, hwnd)
    check((child.width, child.height) == (width, height), 'preview of %r in a %dx%d host' % (child, width, height))
    surface = preview_surface(s, child)
    shots = os.environ.get('E2E_SCREENSHOTS', s.tmp)
    png = grab_x_window(s.display, surface, os.path.join(shots, 'preview-%dx%d.png' % (width, height)))
    ppm = os.path.join(s.tmp, 'preview-%dx%d.ppm' % (width, height))
    subprocess.run(['convert', png, ppm], check=True, timeout=30)
    s.close_window(hwnd)
    check(host_reports(s, host, 'the saver to end with its host window') == 'saver-exit=0', s.output(host))
    with open(ppm, 'rb') as f:
        _, size, _, pixels = f.read().split(b'\n', 3)
    return tuple(map(int, size.split())) + (pixels,)


def preview_composition():
    """The preview of Windows' Screen Saver Settings (152 x 112) shows the
    whole scene small: the picture of an 800 x 600 preview scaled to fit,
    the clock's digits at the bottom centre."""
    with session() as s:
        design = preview_picture(s, 800, 600)
        small = preview_picture(s, 152, 112)
        scale = picture_layout.design_fit(152, 112)[0]
        # The same pose scaled correlates above 0.99; another pose, or the
        # scene not scaled, below 0.8.
        alike = picture_layout.same_picture_scaled(design, small)
        check(alike >= 0.95, 'the 152 x 112 preview is not the 800 x 600 one scaled by %.3f: correlation %.3f'
              % (scale, alike))
        x0, y0, x1, y1 = [round(v) for v in picture_layout.scaled_box(picture_layout.CLOCK_BLOCK, 152, 112)]
        box, ink = picture_layout.clock_box(small, (x0 - 2, y0 - 2, x1 + 2, y1 + 2))
        check(ink > 0 and box[2] - box[0] >= 0.8 * (x1 - x0),
              'no clock at the bottom centre of the 152 x 112 preview (%s, %d pixels)' % (box, ink))


def preview():
    with session() as s:
        mode_before = s.display_mode()
        host, hwnd = start_preview(s)
        host_window = [w for w in s.windows() if w.hwnd == hwnd][0]
        child = preview_child(s, hwnd)
        check((child.left, child.top, child.width, child.height) == (0, 0, host_window.width, host_window.height),
              'preview at %r in a host of %dx%d' % (child, host_window.width, host_window.height))
        surface = preview_surface(s, child)
        shots = os.environ.get('E2E_SCREENSHOTS', s.tmp)
        a = grab_x_window(s.display, surface, os.path.join(shots, 'preview-1.png'))
        time.sleep(1.5)
        b = grab_x_window(s.display, surface, os.path.join(shots, 'preview-2.png'))
        mean, colours = image_stats(a)
        check(mean > 0.02 and colours > 50, 'preview looks empty: mean %.3f, %d colours' % (mean, colours))
        check(pixels_differing(a, b) == 0, 'the preview moved: %d pixels changed' % pixels_differing(a, b))
        check(s.display_mode() == mode_before, 'the preview switched the display mode')
        s.click_at(*child.centre())
        check(host_reports(s, host, 'the saver to end on a click') == 'saver-exit=0', s.output(host))

        # A click is a press and a release both over the saver's window: a
        # press outside it released over it, and a press over it dragged off
        # and released outside, end nothing.  The host then takes its window
        # away, which ends the saver as well; the host tells that it saw its
        # window go before the saver ended, which a gesture taken for a click
        # would have ended first.
        host, hwnd = start_preview(s)
        child = preview_child(s, hwnd)
        host_window = [w for w in s.windows() if w.hwnd == hwnd][0]
        outside = (host_window.left // 2, host_window.top // 2)
        check(not [w for w in s.windows() if w.left <= outside[0] < w.right and w.top <= outside[1] < w.bottom],
              'a window at %r, the point meant to be outside' % (outside,))
        for press, release in ((outside, child.centre()), (child.centre(), outside)):
            s.xdotool('mousemove', *press)
            s.xdotool('mousedown', 1)
            s.xdotool('mousemove', *release)
            s.xdotool('mouseup', 1)
        s.close_window(hwnd)
        report = host_reports(s, host, 'the saver to end with its host window')
        check(report == 'saver-exit=0', 'after the host window went: %s' % s.output(host))
        lines = s.output(host).splitlines()
        check('host-window-destroyed' in lines and lines.index('host-window-destroyed') < lines.index(report),
              'the saver ended before its host window went: a press and a release not both over it made a click'
              ' (%r)' % lines)

        # The host's process dying without destroying its window (as
        # ExitProcess or taskkill /f leave it): the saver ends all the same.
        host, hwnd = start_preview(s, '--die')
        wait_for('the host to die', lambda: 'host-dying' in s.output(host) and host.poll() is not None)
        wait_for('the preview saver to end with its host',
                 lambda: not [w for w in s.windows() if w.cls == 'TForm1'], timeout=60)
        check(True, 'the preview ends when its host process dies')

        # A handle that is no window: the saver ends by itself, with no message.
        host, hwnd = start_preview(s, '--bogus-handle')
        report = host_reports(s, host, 'the saver to end without a host window')
        check(report == 'saver-exit=0', 'with a bogus handle: %s' % s.output(host))
        check(not s.message_box_texts(), 'a message box appeared: %r' % s.message_box_texts())


SW_HIDE, SW_SHOW, SW_MINIMIZE, SW_RESTORE = 0, 5, 6, 9
AGAIN = re.compile(r'^drawing again: first frame ([\d.]+) ms after shown\r?$', re.M)


def preview_unseen():
    """The host hides its window (ShowWindow SW_HIDE) and shows it again,
    then minimises and restores it: the preview stops drawing while the
    window cannot be seen, says so, and draws its picture again after."""
    with session() as s:
        diagnostics = os.path.join(s.tmp, 'diagnostics.txt')
        open(diagnostics, 'w').close()
        host, hwnd = start_preview(s, env={'SAVER_DIAGNOSTICS': '1',
                                           'SAVER_DIAGNOSTICS_FILE': windows_path(diagnostics)})
        child = preview_child(s, hwnd)
        surface = preview_surface(s, child)
        shots = os.environ.get('E2E_SCREENSHOTS', s.tmp)
        probe = os.path.join(shots, 'probe.png')
        wait_for('the scene in the preview', lambda: image_stats(grab_x_window(s.display, surface, probe))[1] > 50)

        def said():
            with open(diagnostics) as f:
                return f.read()

        for hide, show, how in ((SW_HIDE, SW_SHOW, 'hidden and shown again'),
                                (SW_MINIMIZE, SW_RESTORE, 'minimised and restored')):
            stops, again = said().count('not drawing: hidden'), len(AGAIN.findall(said()))
            check(s.wine(s.probe_exe, 'show', str(hwnd), str(hide)).returncode == 0, 'the host window %s' % how)
            wait_for('the preview to stop drawing', lambda: said().count('not drawing: hidden') > stops)
            check(len(AGAIN.findall(said())) == again, 'preview %s: no frame while it cannot be seen' % how)
            check(s.wine(s.probe_exe, 'show', str(hwnd), str(show)).returncode == 0, 'the host window %s' % how)
            delay = float(wait_for('the first frame after it shows', lambda: AGAIN.findall(said())[again:])[0])
            check(delay < 1000, 'preview %s: the first frame %.2f ms after it showed' % (how, delay))
            print('preview %s: the first frame %.2f ms after it showed' % (how, delay), flush=True)
            surface = preview_surface(s, preview_child(s, hwnd))
            wait_for('the picture again', lambda: image_stats(grab_x_window(s.display, surface, probe))[1] > 50)
            check(True, 'preview %s: its picture is drawn again' % how)
        s.click_at(*preview_child(s, hwnd).centre())
        check(host_reports(s, host, 'the saver to end on a click') == 'saver-exit=0', s.output(host))


# --- one saver at a time ------------------------------------------------------------------


def one_saver():
    with session() as s:
        mode_before = s.display_mode()
        first, form = full_screen_saver(s, '/s')
        second = s.start_saver('/s')
        check(s.wait_exit(second, 'a second /s to end at once', timeout=60) == 0, 'the second /s ended with an error')
        check(first.poll() is None, 'the first saver ended too')
        check(len([w for w in s.windows() if w.cls == 'TForm1']) == 1, 'more than one saver window')
        s.xdotool('key', 'a')
        s.wait_exit(first, 'the first saver to end on a key')
        check(s.display_mode() == mode_before, 'display mode %s after, %s before' % (s.display_mode(), mode_before))


# --- the command line ------------------------------------------------------------------------


def command_line():
    with session() as s:
        # /a with a handle: the host's password change, then the end; no window.
        p = s.start_saver('/a', '0')
        seen = []
        deadline = time.monotonic() + 15
        while p.poll() is None and time.monotonic() < deadline:
            seen += [w for w in s.windows() if w.cls in ('TForm1', 'TForm2') or w.cls == '#32770']
            time.sleep(0.1)
        check(p.poll() is not None, '/a 0 did not end within 15 s')
        check(p.returncode == 0, '/a 0 ended with status %d: %r' % (p.returncode, s.output(p)[-300:]))
        check(not seen, '/a showed windows: %r' % seen)

        # A handle no window can have is a usage error, before any window.
        for args in (['/p', '18446744073709551616'], ['/c:-9223372036854775809'], ['/a', '99999999999999999999']):
            p = s.start_saver(*args)
            seen = []
            deadline = time.monotonic() + 15
            while p.poll() is None and time.monotonic() < deadline:
                seen += [w for w in s.windows() if w.cls in ('TForm1', 'TForm2', '#32770')]
                time.sleep(0.1)
            check(p.poll() == 2, '%s: status %r, not the usage error 2' % (' '.join(args), p.poll()))
            out = s.output(p)
            check('is not a window handle' in out and 'Usage' in out,
                  '%s: no usage message on standard error: %r' % (' '.join(args), out[-300:]))
            check(not seen, '%s showed windows: %r' % (' '.join(args), seen))

        # A bare /p has no handle: run mode.
        p, form = full_screen_saver(s, '/p')
        s.xdotool('key', 'q')
        s.wait_exit(p, 'the saver started with a bare /p to end on a key')


# --- the clock ----------------------------------------------------------------------

# A zone half an hour off the hour from UTC: a clock that shows UTC, or
# the time an hour off, shows other digits.
CLOCK_ZONE = 'Asia/Kolkata'


def windows_time_text(picture, am, pm, when):
    """The text GetTimeFormat gives for when (a datetime) by a time format
    picture such as h:mm:ss tt, with the locale's designators am and pm."""
    out, i = [], 0
    while i < len(picture):
        c = picture[i]
        if c == "'":
            end = picture.find("'", i + 1)
            end = len(picture) if end < 0 else end
            out.append(picture[i + 1:end])
            i = end + 1
            continue
        n = 1
        while i + n < len(picture) and picture[i + n] == c:
            n += 1
        number = {'h': when.hour % 12 or 12, 'H': when.hour, 'm': when.minute, 's': when.second}.get(c)
        if number is not None:
            out.append('%0*d' % (min(n, 2), number))
        elif c == 't':
            designator = am if when.hour < 12 else pm
            out.append(designator[:1] if n == 1 else designator)
        else:
            out.append(c * n)
        i += n
    return ''.join(out)


PROBE_TIME = re.compile(r'^(utc|local)=(\d+)-(\d+)-(\d+) (\d+):(\d+):(\d+)\.(\d+)\r?$', re.M)


def wine_time(s):
    """Wine's (UTC, local time) as naive datetimes, its time format and designators."""
    out = s.wine(s.probe_exe, 'time').stdout
    times = {m.group(1): datetime(*(int(m.group(i)) for i in range(2, 8)), int(m.group(8)) * 1000)
             for m in PROBE_TIME.finditer(out)}
    fields = dict(line.rstrip('\r').split('=', 1) for line in out.splitlines() if '=' in line)
    check(set(times) == {'utc', 'local'} and 'format' in fields, 'win_probe time says %r' % out)
    return times['utc'], times['local'], fields['format'], fields.get('am', ''), fields.get('pm', '')


def fresh_screenshot(s, name, changes=3):
    """A screenshot after the picture changed `changes` times since this was
    called: with three, its clock text was read after the call."""
    last, seen = [None], [0]

    def changed():
        path = s.screenshot(name)
        with open(path, 'rb') as f:
            pixels = f.read()
        if last[0] is not None and pixels != last[0]:
            seen[0] += 1
        last[0] = pixels
        return path if seen[0] >= changes else None
    return wait_for('%d new pictures' % changes, changed, timeout=120, interval=0.05)


def clock_time():
    """Run mode's clock shows Windows' local time (GetLocalTime as Wine has
    it, which takes the time zone from TZ) in the user's time format: the
    digits on the screen are those the renderer draws for the time read
    just before and after the screenshot."""
    renderer_program = os.environ.get('SAVER_RENDER', '')
    check(os.path.exists(renderer_program),
          'no saver-render at %r: build the linux preset first' % renderer_program)
    zone = ZoneInfo(CLOCK_ZONE)
    # Every Wine program of the session, the Wine server among them, in the zone.
    os.environ['TZ'] = CLOCK_ZONE
    with session() as s:
        shots = os.environ.get('E2E_SCREENSHOTS', s.tmp)
        renderer = ClockRenderer(renderer_program, os.path.join(shots, 'clock-time-drawn'))
        before = datetime.now(timezone.utc).replace(tzinfo=None)
        utc, local, picture, am, pm = wine_time(s)
        after = datetime.now(timezone.utc).replace(tzinfo=None)
        check(before - timedelta(seconds=1) <= utc <= after + timedelta(seconds=1),
              "Wine's UTC %s is the machine's (%s ... %s)" % (utc, before, after))
        offset = zone.utcoffset(utc)
        check(abs((local - utc) - offset) < timedelta(seconds=1),
              "Wine's local time %s is %s's (UTC %s, offset %s)" % (local, CLOCK_ZONE, utc, offset))
        print('Wine: UTC %s, local %s, format %r (%s/%s)' % (utc, local, picture, am, pm), flush=True)

        def text(second, tz=zone):
            return windows_time_text(picture, am, pm, datetime.fromtimestamp(second, tz))

        s.reg('add', SETTINGS_KEY, '/v', 'Clock', '/t', 'REG_DWORD', '/d', '1', '/f')
        p, form = full_screen_saver(s, '/s')
        for n in range(2):
            before = time.time()
            path = fresh_screenshot(s, 'clock-time-%d.ppm' % n)
            after = time.time()
            shot = read_ppm(path)
            seconds = {text(t): t for t in seconds_between(before, after)}
            score, shown = renderer.best(shot, seconds)
            check(score <= MATCH_LIMIT, 'shot %d: the clock shows none of %s (closest %s: its worst cell differs '
                  'by %.3f, at most %.2f passes)' % (n, '/'.join(seconds), shown, score, MATCH_LIMIT))
            print('shot %d: the clock shows %s (%.3f)' % (n, shown, score), flush=True)
            second = seconds[shown]
            for how, other in (('an hour later', text(second + 3600)), ('an hour earlier', text(second - 3600)),
                               ('UTC', text(second, timezone.utc))):
                differs = renderer.mismatch(shot, other)
                check(differs > MATCH_LIMIT and differs >= score + MATCH_LIMIT,
                      'shot %d: %s, %s, passes too (%.3f)' % (n, how, other, differs))
                print('shot %d: %s, %s, does not pass (%.3f)' % (n, how, other, differs), flush=True)
            check(p.poll() is None, 'the saver ended')
            # The next shot in a later second: the clock goes on.
            wait_for('the next second', lambda: time.time() >= second + 1, timeout=10, interval=0.05)
        s.xdotool('key', 'a')
        s.wait_exit(p, 'the saver to end on a character key')


SCENARIOS = {
    'configure': configure,
    'configure_bad_clock': configure_bad_clock,
    'run_mode': run_mode,
    'run_keys': run_keys,
    'run_bad_speed': run_bad_speed,
    'password': password,
    'preview': preview,
    'preview_composition': preview_composition,
    'preview_unseen': preview_unseen,
    'command_line': command_line,
    'display_modes': display_modes,
    'monitors': monitors,
    'one_saver': one_saver,
    'clock_time': clock_time,
}

if __name__ == '__main__':
    sys.exit(run_scenarios(SCENARIOS))
