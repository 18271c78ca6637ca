#!/usr/bin/env python3
"""The Windows set-up program under Wine, run as an administrator rolls it out.

    setup_e2e.py <build folder> <version>

Writes the set-up program with the build's CPack configuration, makes a
fresh Wine prefix (SAVER_WINEPREFIX, emptied first) and there installs it
silently (/S).  Then the saver must be in the system folder, the same bytes
as the release's stripped saver.scr, named by SCRNSAVE.EXE and registered
for uninstalling with the version, publisher, size and icon; started with /s
as the host starts it, it must draw the scene.  The registered quiet
uninstall must leave neither the file nor the entry nor a SCRNSAVE.EXE
naming a missing file, and keep the user's settings.
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from wine_session import Failure, WineSession, check, image_stats, pixels_differing, run_scenarios, wait_for

UNINSTALL_ROOT = r'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
DESKTOP_KEY = r'HKCU\Control Panel\Desktop'
SETTINGS_KEY = r'HKCU\Software\Quenvold\ScreenSaver1'
PRODUCT = 'Quenvold ScreenSaver1'
SKIP = 77


def build_setup(build, out):
    r = subprocess.run(['cpack', '-G', 'NSIS', '--config', os.path.join(build, 'CPackConfig.cmake'), '-B', out],
                       capture_output=True, text=True, timeout=300)
    found = glob.glob(os.path.join(out, 'quenvold-screensaver-*-windows-setup.exe'))
    check(r.returncode == 0 and len(found) == 1, 'cpack -G NSIS writes the set-up program: %s%s' % (
        [os.path.basename(f) for f in found], r.stdout[-2000:] + r.stderr[-2000:]))
    print('%s: %d bytes' % (os.path.basename(found[0]), os.path.getsize(found[0])))
    return found[0]


def fresh_prefix(prefix):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=', DISPLAY='')
    # A wineserver left by an interrupted run would keep the old prefix alive.
    subprocess.run(['wineserver', '-k'], env=env, stderr=subprocess.DEVNULL, timeout=30)
    shutil.rmtree(prefix, ignore_errors=True)
    r = subprocess.run(['wineboot', '-i'], env=env, capture_output=True, text=True, timeout=300)
    check(r.returncode == 0, 'wineboot -i in a fresh prefix: %s' % r.stderr[-2000:])
    subprocess.run(['wineserver', '-w'], env=env, timeout=120)


def unix_path(s, windows_path):
    r = s.wine('winepath', '-u', windows_path)
    return r.stdout.strip() if r.returncode == 0 else ''


def uninstall_entries(s):
    """{key: values} of every program that "Apps & features" would list."""
    r = s.reg('query', UNINSTALL_ROOT)
    keys = [l.strip() for l in r.stdout.splitlines() if l.strip().upper().startswith('HKEY_LOCAL_MACHINE\\')]
    return {k: s.reg_values(k) for k in keys if k.rstrip('\\').lower() != UNINSTALL_ROOT.replace(
        'HKLM', 'HKEY_LOCAL_MACHINE').lower()}


def ours(s):
    return [(k, v) for k, v in uninstall_entries(s).items() if v and v.get('DisplayName') == PRODUCT]


def same_file(a, b):
    try:
        return os.path.samefile(a, b)
    except OSError:
        return False


def active_saver(s):
    return (s.reg_values(DESKTOP_KEY) or {}).get('SCRNSAVE.EXE')


def draws(s, command):
    """Starts the saver as the host does and checks the scene on the screen."""
    p = s.start(command, '/s')
    form = s.wait_window('the saver window', cls='TForm1', timeout=60)
    check((form.width, form.height) == (1024, 768), 'the saver window covers %dx%d' % (form.width, form.height))
    # The scene: lit and many-coloured, not a black or a plain screen.
    stats = wait_for('the scene on the screen', lambda: (lambda m: m if m[0] > 0.02 and m[1] > 50 else None)(
        image_stats(s.screenshot('setup-run-1.png'))), timeout=60)
    time.sleep(1.0)
    changed = pixels_differing(s.screenshot('setup-run-1.png'), s.screenshot('setup-run-2.png'))
    check(changed > 1000, 'the scene does not move: %d pixels changed in a second' % changed)
    print('the installed saver draws: mean %.3f, %d colours, %d pixels changed in a second' % (
        stats[0], stats[1], changed))
    s.xdotool('key', 'a')
    s.wait_exit(p, 'the installed saver to end on a key')


def install_and_uninstall():
    build, version = sys.argv[2:4]
    if not shutil.which('makensis') or not shutil.which('cpack'):
        print('skipped: needs makensis (Debian package nsis) and cpack')
        sys.exit(SKIP)
    release_scr = open(os.path.join(build, 'release', 'saver.scr'), 'rb').read()
    out = tempfile.mkdtemp(prefix='saver-setup-')
    try:
        setup = build_setup(build, out)
        prefix = os.environ['SAVER_WINEPREFIX']
        fresh_prefix(prefix)
        with WineSession() as s:
            system = s.system_directory()
            check(active_saver(s) is None, 'a fresh prefix has no active saver')
            check(not ours(s), 'a fresh prefix has no entry for the saver')

            r = s.wine(setup, '/S', timeout=180)
            check(r.returncode == 0, 'the silent install ends with %d: %s' % (r.returncode, r.stdout + r.stderr))

            # The active saver, as the host will start it.
            command = active_saver(s)
            check(command, 'SCRNSAVE.EXE is not set after the install')
            installed = unix_path(s, command)
            check(installed and os.path.isfile(installed), 'SCRNSAVE.EXE names %r, which is no file' % command)
            check(same_file(os.path.dirname(installed), system),
                  'SCRNSAVE.EXE names %s, not a file in the system folder' % command)
            check(installed.lower().endswith('.scr'), 'SCRNSAVE.EXE names %s, not a .scr' % command)
            check(open(installed, 'rb').read() == release_scr,
                  '%s is not the release\'s stripped saver.scr' % installed)
            print('installed %s (%d bytes), SCRNSAVE.EXE=%s' % (installed, len(release_scr), command))

            # The entry of "Apps & features".
            entries = ours(s)
            check(len(entries) == 1, 'uninstall entries named %r: %r' % (PRODUCT, [k for k, _ in entries]))
            key, entry = entries[0]
            print('%s: %r' % (key, entry))
            check(entry.get('DisplayVersion') == version, 'DisplayVersion %r, not %r' % (
                entry.get('DisplayVersion'), version))
            check(entry.get('Publisher') == 'Quenvold', 'Publisher %r' % entry.get('Publisher'))
            size = entry.get('EstimatedSize')
            check(isinstance(size, int) and len(release_scr) // 1024 <= size <= len(release_scr) // 1024 + 64,
                  'EstimatedSize %r KiB for a %d-byte saver' % (size, len(release_scr)))
            icon = entry.get('DisplayIcon', '').split(',')[0]
            check(icon and same_file(unix_path(s, icon), installed), 'DisplayIcon %r' % entry.get('DisplayIcon'))
            quiet = re.match(r'^"([^"]+)"\s+(.*)$', entry.get('QuietUninstallString', ''))
            check(quiet and quiet.group(2) == '/S', 'QuietUninstallString %r' % entry.get('QuietUninstallString'))
            check(entry.get('UninstallString') == '"%s"' % quiet.group(1), 'UninstallString %r' % entry.get(
                'UninstallString'))
            uninstaller = unix_path(s, quiet.group(1))
            check(os.path.isfile(uninstaller), 'the uninstaller %s is missing' % quiet.group(1))

            draws(s, command)

            # The user's settings, which a quiet uninstall keeps.
            s.reg('add', SETTINGS_KEY, '/v', 'Resolutions', '/t', 'REG_DWORD', '/d', '5', '/f')

            # As a management tool runs it.  The uninstaller hands over to a
            # copy of itself outside the folder it removes, and returns.
            r = s.wine(quiet.group(1), quiet.group(2), timeout=180)
            check(r.returncode == 0, 'the silent uninstall ends with %d' % r.returncode)
            wait_for('the uninstaller to remove the saver, its entry and itself', lambda: not os.path.exists(
                installed) and not os.path.exists(uninstaller) and not ours(s), timeout=180, interval=1.0)
            check(not os.path.exists(os.path.dirname(uninstaller)), 'the install folder %s is left' % os.path.dirname(
                uninstaller))
            left = active_saver(s)
            check(left is None or os.path.isfile(unix_path(s, left)),
                  'SCRNSAVE.EXE names %r, which is gone' % left)
            kept = s.reg_values(SETTINGS_KEY)
            check(kept == {'Resolutions': 5}, 'the user\'s settings after a quiet uninstall: %r' % kept)
            print('uninstalled: no file, no entry, SCRNSAVE.EXE=%r, settings kept' % left)
        shutil.rmtree(prefix, ignore_errors=True)
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == '__main__':
    sys.exit(run_scenarios({'install_and_uninstall': install_and_uninstall}))
