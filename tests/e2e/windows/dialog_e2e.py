#!/usr/bin/env python3
"""End-to-end tests of the Properties dialog as Windows hosts start it:
owned by the Control Panel's window, and at more pixels per inch.

    dialog_e2e.py <scenario>

The environment is that of saver_e2e.py; CTest sets it.
"""
import os
import shutil
import subprocess
import sys

from saver_e2e import host_reports, properties_window, session, start_preview
from wine_session import check, run_scenarios, wait_for

DESKTOP_KEY = r'HKCU\Control Panel\Desktop'
DESIGN_CLIENT = (199, 352)
# The dialog's font as designed: face and height at 96 pixels per inch.
DESIGN_FONT = ('MS Sans Serif', '-11')
DOCS = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', '..', 'docs')


def state(s, hwnd):
    out = s.wine(os.environ['WIN_PROBE'], 'state', str(hwnd)).stdout.split()
    return {k: int(v) for k, v in (f.split('=') for f in out)}


def centre(w):
    return (w.left + w.right) / 2, (w.top + w.bottom) / 2


def configure_owner():
    with session() as s:
        host, hwnd = start_preview(s, '--configure')
        form = properties_window(s)
        owned = state(s, form.hwnd)
        check(owned['owner'] == hwnd, 'the dialog is owned by %d, not the host window %d' % (owned['owner'], hwnd))
        check(state(s, hwnd)['enabled'] == 0, 'the host window stays usable while the dialog is open')
        host_window = [w for w in s.windows() if w.hwnd == hwnd][0]
        (fx, fy), (hx, hy) = centre(form), centre(host_window)
        check(abs(fx - hx) <= 1 and abs(fy - hy) <= 1,
              'dialog %r is not over the host window %r' % (form, host_window))
        s.close_window(form.hwnd)
        check(host_reports(s, host, 'the saver to end with its dialog') == 'saver-exit=0', s.output(host))
        wait_for('the host\'s report', lambda: 'host-enabled=' in s.output(host))
        check('host-enabled=1' in s.output(host), 'the host window stays disabled: %s' % s.output(host))


def set_pixels_per_inch(dpi):
    """Writes LogPixels into the prefix while no Wine session runs, then waits
    until the registry is saved, so that the next session starts with it."""
    env = dict(os.environ, WINEPREFIX=os.environ['SAVER_WINEPREFIX'], WINEDEBUG='-all',
               WINEDLLOVERRIDES='mscoree,mshtml=', DISPLAY='')
    subprocess.run(['wine', 'reg', 'add', DESKTOP_KEY, '/v', 'LogPixels', '/t', 'REG_DWORD', '/d', str(dpi), '/f'],
                   env=env, check=True, capture_output=True, timeout=120)
    subprocess.run(['wineserver', '-w'], env=env, timeout=60)


def measure_dialog(dpi):
    """The dialog's client area and its labels at that density; a screenshot."""
    set_pixels_per_inch(dpi)
    with session() as s:
        p = s.start_saver('/c')
        form = properties_window(s)
        check(state(s, form.hwnd)['ppi'] == dpi, 'the session does not run at %d ppi' % dpi)
        children = s.children(form.hwnd)
        labels = [c for c in children if c.cls.lower() == 'static' and c.visible]
        check(len(labels) == 2, 'visible labels: %r' % labels)
        for label in labels:
            width, height = (int(v) for v in s.wine(os.environ['WIN_PROBE'], 'extent', str(label.hwnd),
                                                     *DESIGN_FONT).stdout.split())
            print('%d ppi: "%s" %dx%d, its text %dx%d' % (dpi, label.text, label.width, label.height, width, height))
            check(width <= label.width and height <= label.height,
                  'at %d ppi "%s" is %dx%d, its text %dx%d' % (dpi, label.text, label.width, label.height, width,
                                                              height))
            # Its group box clips it: the whole label inside that.
            group = [c for c in children if c.hwnd == label.parent][0]
            check(label.left >= 0 and label.right <= group.client[0] and label.bottom <= group.client[1],
                  'at %d ppi "%s" at %d..%d leaves its group of width %d' % (dpi, label.text, label.left, label.right,
                                                                         group.client[0]))
        # Everything inside the client area.
        for c in children:
            if c.parent == form.hwnd:
                check(c.right <= form.client[0] and c.bottom <= form.client[1], '%r leaves the dialog' % c)
        shot = s.screenshot('properties-%ddpi.png' % dpi, crop=(form.left, form.top, form.width, form.height))
        # The README shows two of them; E2E_UPDATE_DOCS=1 renews those.
        if os.environ.get('E2E_UPDATE_DOCS') and dpi in (96, 144):
            shutil.copy(shot, os.path.join(DOCS, 'properties-%ddpi.png' % dpi))
        s.close_window(form.hwnd)
        s.wait_exit(p, 'the saver to end after the dialog closed')
        return form.client


def configure_dpi():
    try:
        at96 = measure_dialog(96)
        check(at96 == DESIGN_CLIENT, 'client area %r at 96 ppi' % (at96,))
        for dpi in (120, 144, 192):
            client = measure_dialog(dpi)
            print('client area: %r at 96 ppi, %r at %d ppi' % (at96, client, dpi))
            check(all(abs(b - a * dpi / 96) <= 2 for a, b in zip(at96, client)),
                  'client area %r at %d ppi, not %g x %r' % (client, dpi, dpi / 96, at96))
    finally:
        set_pixels_per_inch(96)


SCENARIOS = {
    'configure_owner': configure_owner,
    'configure_dpi': configure_dpi,
}

if __name__ == '__main__':
    sys.exit(run_scenarios(SCENARIOS))
