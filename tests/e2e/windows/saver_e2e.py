#!/usr/bin/env python3
"""End-to-end tests of saver.scr under Wine on Xvfb.

    saver_e2e.py <scenario>

The environment names the programs (SAVER_SCR, WIN_PROBE, PREVIEW_HOST,
PASSWORD_CPL), the Wine prefix (SAVER_WINEPREFIX) and the X display
(E2E_DISPLAY); CTest sets them (CMakeLists.txt beside this file).
"""
import os
import shutil
import sys
import time

from wine_session import (Failure, WineSession, check, image_stats, pixels_differing, run_scenarios,
                          wait_for)

SETTINGS_KEY = r'HKCU\Software\Quenvold\ScreenSaver1'
DESKTOP_KEY = r'HKCU\Control Panel\Desktop'
DEFAULTS = {'Resolutions': 3, 'Clock': 1, 'Rot': 0, 'Star': 0}


def session():
    return WineSession(os.environ['E2E_DISPLAY'])


def properties_window(s):
    return s.wait_window('the Properties dialog', cls='TForm2', text='Properties')


def control(s, form, text, cls='Button'):
    for c in s.children(form.hwnd):
        if c.text == text and c.cls == cls:
            return c
    raise Failure('no control "%s" in the dialog' % text)


# --- configure mode -----------------------------------------------------------------


def configure():
    with session() as s:
        s.reg('delete', SETTINGS_KEY, '/f')
        p = s.start_saver('/c')
        form = properties_window(s)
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

        # A click on "5" stores all four, only the speed changed.
        s.click_at(*control(s, form, '5').centre())
        values = wait_for('"Resolutions" 5', lambda: (lambda v: v if v and v['Resolutions'] == 5 else None)(
            s.reg_values(SETTINGS_KEY)))
        check(values == dict(DEFAULTS, Resolutions=5), 'stored after the click: %r' % values)

        # Closing stores nothing: a value changed behind the dialog's back stays.
        s.reg('add', SETTINGS_KEY, '/v', 'Clock', '/t', 'REG_DWORD', '/d', '7', '/f')
        s.close_window(form.hwnd)
        s.wait_exit(p, 'the saver to end after the dialog closed')
        values = s.reg_values(SETTINGS_KEY)
        check(values == dict(DEFAULTS, Resolutions=5, Clock=7), 'stored after closing: %r' % values)
        check(not s.find_window(cls='TForm1'), 'the main window was shown in configure mode')


def configure_bad_clock():
    with session() as s:
        s.reg('delete', SETTINGS_KEY, '/f')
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
        # The rest of the opening is skipped: the dialog opens where it was
        # described, nothing is stored.
        form = properties_window(s)
        check((form.left, form.top) == (4, 221), 'dialog at %d, %d, not 4, 221' % (form.left, form.top))
        values = s.reg_values(SETTINGS_KEY)
        check(values == {'Resolutions': 4, 'Clock': 'on'}, 'the opening stored something: %r' % values)
        s.close_window(form.hwnd)
        s.wait_exit(p, 'the saver to end after the dialog closed')
        s.reg('delete', SETTINGS_KEY, '/f')


SCENARIOS = {
    'configure': configure,
    'configure_bad_clock': configure_bad_clock,
}

if __name__ == '__main__':
    sys.exit(run_scenarios(SCENARIOS))
