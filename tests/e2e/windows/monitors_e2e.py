#!/usr/bin/env python3
"""Run mode on several monitors under Wine, on Xorg's dummy driver.

    monitors_e2e.py <scenario>

arrangements: mirrored, partly overlapping, one inside another of a
    different size, and a primary that is not the leftmost; in each the
    primary shows the moving scene, the rest is black, the scene's window is
    above every cover, and the modes come back when the saver ends (the
    whole layout where Wine allows it, see ARRANGEMENTS).
hotplug: a monitor turned on and one turned off while the saver runs get a
    cover and lose theirs, and stay as they were left when it ends; only
    the primary's own mode is put back.

The layouts are made with xrandr over a grey root, so a desktop pixel
shows wherever nothing covers it.  The environment names the programs
(SAVER_SCR, WIN_PROBE) and the Wine prefix (SAVER_WINEPREFIX).
"""
import os
import re
import shutil
import subprocess
import sys

from wine_session import BLACK, GREY, LIT, Failure, WineSession, check, fraction, run_scenarios, wait_for

SKIP = 77
MULTI_MONITOR = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..',
                                  'xorg-multi-monitor.conf')).read()
OUTPUT_LINE = re.compile(r'^(\S+) connected (primary )?(\d+)x(\d+)\+(\d+)\+(\d+)', re.M)


def xrandr(s, *args):
    return subprocess.run(['xrandr'] + list(args), env=s.env, check=True, capture_output=True, text=True,
                          timeout=30).stdout


def x_layout(s):
    """Every output's mode, position, rotation and primary flag, and the
    screen size, as xrandr reports them (without change timestamps)."""
    return '\n'.join(l for l in xrandr(s, '--verbose').splitlines() if 'Timestamp' not in l)


def outputs(s):
    """{name: (left, top, width, height, primary)} of the outputs that are on."""
    return {m.group(1): (int(m.group(5)), int(m.group(6)), int(m.group(3)), int(m.group(4)), bool(m.group(2)))
            for m in OUTPUT_LINE.finditer(xrandr(s))}


def wine_monitors(s):
    """[(left, top, right, bottom, primary)] as the Windows programs see them."""
    out = s.wine(s.probe_exe, 'monitors').stdout
    return sorted((int(a), int(b), int(c), int(d), p == '1')
                  for a, b, c, d, p in re.findall(r'monitor=(-?\d+),(-?\d+),(-?\d+),(-?\d+) primary=(\d)', out))


def prepare(s):
    """Three outputs that offer both modes, the first primary, over a grey
    root; only the first is on until a test lays them out."""
    for output in ('DUMMY1', 'DUMMY2'):
        for mode in ('1024x768', '800x600'):
            xrandr(s, '--addmode', output, mode)
    xrandr(s, '--output', 'DUMMY0', '--primary')
    subprocess.run(['xsetroot', '-solid', '#808080'], env=s.env, check=True, timeout=30)


def outside(area, hole):
    """The parts of area (left, top, width, height) that hole does not overlap."""
    al, at, ar, ab = area[0], area[1], area[0] + area[2], area[1] + area[3]
    hl, ht, hr, hb = max(al, hole[0]), max(at, hole[1]), min(ar, hole[0] + hole[2]), min(ab, hole[1] + hole[3])
    if hl >= hr or ht >= hb:
        return [area]
    parts = [(al, at, ar, ht), (al, hb, ar, ab), (al, ht, hl, hb), (hr, ht, ar, hb)]
    return [(l, t, r - l, b - t) for l, t, r, b in parts if r > l and b > t]


def start_with_windows(s, p):
    """The saver's windows once it runs, the scene's first: checks that it is
    above every cover (Wine lists windows from the top down)."""
    form = s.wait_window('the saver window', cls='TForm1', timeout=60)
    order = [w.cls for w in s.windows() if w.pid == form.pid]
    covers = [i for i, c in enumerate(order) if c == 'TSaverCover']
    check(not covers or order.index('TForm1') < min(covers), 'a cover is above the scene: %r' % order)
    return form


def shows_scene(s, name):
    """Waits until the primary output shows the scene, moving, and every
    other output's area outside it is black; returns the layout it ran in."""
    state = {}

    def looks_right():
        layout = outputs(s)
        primary = [o[:4] for o in layout.values() if o[4]]
        if not primary:
            return False
        primary = primary[0]
        path = s.screenshot(name + '.png')
        others = [part for o in layout.values() if not o[4] for part in outside(o[:4], primary)]
        state.update(layout=layout, path=path, primary=primary, others=others)
        return (fraction(path, primary, GREY) == 0 and fraction(path, primary, LIT) > 0.05 and
                all(fraction(path, part, BLACK) > 0.999 for part in others))

    try:
        wait_for('the scene on the primary and black on the other monitors (%s)' % name, looks_right, timeout=90)
    except Failure:
        details = ['%r: grey %.3f black %.3f' % (part, fraction(state['path'], part, GREY),
                                                  fraction(state['path'], part, BLACK))
                   for part in state.get('others', [])] if state.get('path') else []
        raise Failure('%s not shown right: primary %r, layout %r; %s' % (
            name, state.get('primary'), state.get('layout'), '; '.join(details)))
    # Moving: the primary's area changes within a few seconds.
    left, top, width, height = state['primary']
    first = s.screenshot(name + '-a.png', crop=state['primary'])
    wait_for('the scene to move (%s)' % name, lambda: subprocess.run(
        ['compare', '-metric', 'AE', first, s.screenshot(name + '-b.png', crop=state['primary']), 'null:'],
        capture_output=True, text=True, timeout=60).stderr.split()[0] not in ('0', '0.0'), timeout=30)
    return state['layout']


def end_saver(s, p, how, primary):
    if how == 'key':
        s.xdotool('key', 'a')
    else:
        s.click_at(primary[0] + primary[2] // 2, primary[1] + primary[3] // 2)
    s.wait_exit(p, 'the saver to end on a %s' % how, timeout=60)


def needs_xorg():
    if not shutil.which('Xorg') or not os.path.exists('/usr/lib/xorg/modules/drivers/dummy_drv.so'):
        print('skipped: needs Xorg and its dummy driver (xserver-xorg-core, xserver-xorg-video-dummy)')
        sys.exit(SKIP)


def session():
    needs_xorg()
    return WineSession(os.environ.get('E2E_DISPLAY'), xorg_config=MULTI_MONITOR, x_setup=prepare)


def as_windows_sees(layout):
    """The outputs' distinct rectangles as Windows places them: the primary's
    corner at 0, 0 (outputs showing the same picture are one monitor)."""
    px, py = [(o[0], o[1]) for o in layout.values() if o[4]][0]
    return sorted({(o[0] - px, o[1] - py, o[0] - px + o[2], o[1] - py + o[3]) for o in layout.values()})


def lay_out(s, *steps):
    """Applies xrandr steps and waits until the Windows side sees the layout."""
    for step in steps:
        xrandr(s, *step)
    want = as_windows_sees(outputs(s))
    wait_for('Wine to see the monitors at %r' % want, lambda: [m[:4] for m in wine_monitors(s)] == want,
             timeout=60)


# Each layout from a plain 1024 x 768 primary; DUMMY1 is the other monitor.
# Wine (8.0) puts the primary's mode back but places every monitor anew so
# that none overlaps another: a layout with overlapping monitors comes back
# with the same modes and primary, moved apart (mirrored: the primary below
# the other; overlapping: the other pushed right of the primary; inside:
# pushed below it).  Only the others come back exactly.
ARRANGEMENTS = [
    ('mirrored', False, [['--output', 'DUMMY1', '--mode', '1024x768', '--same-as', 'DUMMY0']]),
    ('overlapping', False, [['--output', 'DUMMY1', '--mode', '1024x768', '--pos', '512x0']]),
    ('inside', False, [['--output', 'DUMMY1', '--mode', '800x600', '--pos', '112x84']]),
    ('primary-right', True, [['--output', 'DUMMY1', '--mode', '1024x768', '--left-of', 'DUMMY0']]),
]


def modes(layout):
    return {name: (o[2], o[3], o[4]) for name, o in layout.items()}


def arrangements():
    with session() as s:
        for n, (name, exact, steps) in enumerate(ARRANGEMENTS):
            xrandr(s, '--output', 'DUMMY1', '--off', '--output', 'DUMMY2', '--off')
            xrandr(s, '--output', 'DUMMY0', '--mode', '1024x768', '--pos', '0x0', '--primary')
            lay_out(s, *steps)
            before, layout_before = x_layout(s), outputs(s)
            p = s.start_saver('/s')
            at_800x600(s)
            start_with_windows(s, p)
            layout = shows_scene(s, 'monitors-' + name)
            primary = [o[:4] for o in layout.values() if o[4]][0]
            end_saver(s, p, ('key', 'click')[n % 2], primary)
            if exact:
                wait_for('the layout back after the %s run' % name, lambda: x_layout(s) == before, timeout=30)
                print('%s: scene on the primary, the rest black, the layout back' % name, flush=True)
            else:
                wait_for('every mode and the primary back after the %s run' % name,
                         lambda: modes(outputs(s)) == modes(layout_before), timeout=30)
                print('%s: scene on the primary, the rest black, the modes back; %r placed by Wine as %r' % (
                    name, layout_before, outputs(s)), flush=True)


def covers_of(s, pid):
    return sorted((w.left, w.top, w.right, w.bottom) for w in s.windows() if w.pid == pid and w.cls == 'TSaverCover')


def at_800x600(s):
    wait_for('the primary at 800x600',
             lambda: any(o[4] and o[2:4] == (800, 600) for o in outputs(s).values()), timeout=60)


def hotplug():
    with session() as s:
        # A monitor turned off while the saver runs loses its cover and
        # stays off; the primary gets its own mode back.
        lay_out(s, ['--output', 'DUMMY1', '--mode', '1024x768', '--right-of', 'DUMMY0'])
        p = s.start_saver('/s')
        at_800x600(s)
        form = start_with_windows(s, p)
        shows_scene(s, 'hotplug-two')
        check(len(covers_of(s, form.pid)) == 1, 'covers with two monitors: %r' % covers_of(s, form.pid))
        xrandr(s, '--output', 'DUMMY1', '--off')
        wait_for('the cover to go with its monitor', lambda: not covers_of(s, form.pid), timeout=30)
        layout = shows_scene(s, 'hotplug-off')
        primary = [o[:4] for o in layout.values() if o[4]][0]
        end_saver(s, p, 'key', primary)
        after = wait_for('the primary at 1024x768 again', lambda: (lambda o: o if any(
            v[4] and v[2:4] == (1024, 768) for v in o.values()) else None)(outputs(s)), timeout=30)
        check(set(after) == {'DUMMY0'}, 'outputs on after the run: %r' % after)
        print('monitor turned off: its cover went, it stays off, the primary is back: %r' % after, flush=True)

        # A monitor turned on while the saver runs is covered at once, the
        # scene stays above, and it stays on when the saver ends.
        p = s.start_saver('/s')
        at_800x600(s)
        form = start_with_windows(s, p)
        check(not covers_of(s, form.pid), 'covers with one monitor: %r' % covers_of(s, form.pid))
        xrandr(s, '--output', 'DUMMY1', '--mode', '1024x768', '--pos', '800x0')
        wait_for('a cover over the new monitor', lambda: covers_of(s, form.pid) == [
            m[:4] for m in wine_monitors(s) if not m[4]] and covers_of(s, form.pid), timeout=30)
        start_with_windows(s, p)
        layout = shows_scene(s, 'hotplug-on')
        primary = [o[:4] for o in layout.values() if o[4]][0]
        end_saver(s, p, 'click', primary)
        after = wait_for('the primary at 1024x768 again', lambda: (lambda o: o if any(
            v[4] and v[2:4] == (1024, 768) for v in o.values()) else None)(outputs(s)), timeout=30)
        print('monitor turned on: outputs after the run %r' % after, flush=True)
        check(set(after) == {'DUMMY0', 'DUMMY1'} and after['DUMMY1'][2:4] == (1024, 768),
              'the monitor turned on did not stay as it was: %r' % after)
        check(after['DUMMY0'][2:4] == (1024, 768), 'the primary is not back at 1024x768: %r' % after)


if __name__ == '__main__':
    sys.exit(run_scenarios({'arrangements': arrangements, 'hotplug': hotplug}))
