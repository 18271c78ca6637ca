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

    setup_e2e.py upgrade|upgrade_in_use <build folder> <version> <source folder> <work folder>

A newer version over the installed one: the newer set-up program comes from
a second tree of the same sources in the work folder, configured with
-DQUENVOLD_VERSION=<version with the last number one higher> (program and
packages only).  After its silent install there is one entry, with the new
version and the same install folder, the system folder holds the new saver
and no other new .scr, SCRNSAVE.EXE and the user's settings are as they
were; a user who chose another saver keeps that choice.  With the installed
saver running in a preview host (its file in use) the newer version must
still end up in place, the running saver undisturbed and its old file
renamed aside and deleted at the next start of Windows.  With the file held
open by a program that lets nobody rename it, the set-up must stop with exit
status 2 and leave the old version as it was: file, entry, uninstaller.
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


def newer(version):
    parts = version.split('.')
    return '.'.join(parts[:-1] + [str(int(parts[-1]) + 1)])


def second_tree(source, work, version):
    """The release saver.scr and the CPack configuration of `version`, built
    from the same sources in work/tree-<version> (kept, so a later run only
    rebuilds what changed)."""
    tree = os.path.join(work, 'tree-' + version)
    configure = ['cmake', '-S', source, '-B', tree, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=RelWithDebInfo',
                 '-DCMAKE_TOOLCHAIN_FILE=' + os.path.join(source, 'cmake', 'mingw-w64.cmake'),
                 '-DQUENVOLD_VERSION=' + version, '-DSAVER_PACKAGE_ONLY=ON']
    if shutil.which('ccache'):
        configure += ['-DCMAKE_C_COMPILER_LAUNCHER=ccache', '-DCMAKE_CXX_COMPILER_LAUNCHER=ccache']
    for command in (configure, ['cmake', '--build', tree, '--target', 'saver_release', '-j', '2']):
        r = subprocess.run(command, capture_output=True, text=True, timeout=3000)
        check(r.returncode == 0, '%s: %s%s' % (' '.join(command), r.stdout[-3000:], r.stderr[-3000:]))
    return tree


def system_savers(s):
    return sorted(n.lower() for n in os.listdir(s.system_directory()) if n.lower().endswith('.scr'))


def pending_operations(s):
    """The value that names the files Windows moves or deletes at its next
    start (MoveFileEx with MOVEFILE_DELAY_UNTIL_REBOOT), as reg prints it."""
    r = s.reg('query', r'HKLM\System\CurrentControlSet\Control\Session Manager', '/v',
              'PendingFileRenameOperations')
    return r.stdout if r.returncode == 0 else ''


def beside_saver(s):
    return sorted(n for n in os.listdir(s.system_directory()) if n.lower().startswith('quenvold.scr.'))


def upgrade_scenario(holder):
    """holder: None (nothing holds the installed saver), 'preview' (it runs
    in a preview host) or 'locked' (a program holds its file open and lets
    nobody rename it, so the set-up must stop with the old version intact)."""
    build, version, source, work = sys.argv[2:6]
    if not shutil.which('makensis') or not shutil.which('cpack'):
        print('skipped: needs makensis (Debian package nsis) and cpack')
        sys.exit(SKIP)
    new_version = newer(version)
    old_scr = open(os.path.join(build, 'release', 'saver.scr'), 'rb').read()
    tree = second_tree(source, work, new_version)
    new_scr = open(os.path.join(tree, 'release', 'saver.scr'), 'rb').read()
    check(new_scr != old_scr, 'the saver of %s is the same file as that of %s' % (new_version, version))
    out = tempfile.mkdtemp(prefix='saver-setup-')
    try:
        old_setup = build_setup(build, os.path.join(out, 'old'))
        new_setup = build_setup(tree, os.path.join(out, 'new'))
        check(new_version in os.path.basename(new_setup), '%s is not the set-up of %s' % (new_setup, new_version))
        prefix = os.environ['SAVER_WINEPREFIX']
        fresh_prefix(prefix)
        with WineSession() as s:
            r = s.wine(old_setup, '/S', timeout=180)
            check(r.returncode == 0, 'the silent install of %s ends with %d' % (version, r.returncode))
            command = active_saver(s)
            installed = unix_path(s, command or '')
            check(command and os.path.isfile(installed) and open(installed, 'rb').read() == old_scr,
                  'SCRNSAVE.EXE names %r after the install of %s' % (command, version))
            before = ours(s)
            check(len(before) == 1 and before[0][1].get('DisplayVersion') == version, 'the entry: %r' % before)
            uninstaller = unix_path(s, before[0][1].get('UninstallString', '').strip('"'))
            old_uninstaller = open(uninstaller, 'rb').read()
            savers = system_savers(s)
            s.reg('add', SETTINGS_KEY, '/v', 'Resolutions', '/t', 'REG_DWORD', '/d', '5', '/f')
            settings = s.reg_values(SETTINGS_KEY)

            if holder == 'preview':
                # The Screen Saver settings' preview of the installed saver.
                host = s.start(os.environ['PREVIEW_HOST'], command, '--size=152x112')
                hwnd = int(wait_for('the preview host', lambda: [
                    l for l in s.output(host).splitlines() if l.startswith('host=')], timeout=60)[0][5:])
                child = wait_for('the installed saver in the preview', lambda: [
                    c for c in s.children(hwnd) if c.cls == 'TForm1' and c.visible], timeout=60)[0]
                print('the installed saver runs in the preview: %r' % child)
            elif holder == 'locked':
                holding = s.start(s.probe_exe, 'hold', command)
                wait_for('the file held open', lambda: 'holding' in s.output(holding) or 'failed' in s.output(
                    holding))
                check('holding' in s.output(holding), 'win_probe hold %s: %s' % (command, s.output(holding)))

            r = s.wine(new_setup, '/S', timeout=180)
            entries = ours(s)
            left = beside_saver(s)
            print('after the install of %s (%s): exit status %d, entries %r, SCRNSAVE.EXE=%s, settings %r, '
                  'beside the saver: %r' % (new_version, holder or 'nothing running', r.returncode, [
                      (e.get('DisplayVersion'), e.get('InstallLocation')) for _, e in entries], active_saver(s),
                      s.reg_values(SETTINGS_KEY), left))
            # Whatever happened, the user's choice and settings are as they were.
            check(active_saver(s) == command, 'SCRNSAVE.EXE was %r, now %r' % (command, active_saver(s)))
            check(s.reg_values(SETTINGS_KEY) == settings, 'the user\'s settings were %r, now %r' % (
                settings, s.reg_values(SETTINGS_KEY)))
            check(system_savers(s) == savers, 'the savers in the system folder were %r, now %r' % (
                savers, system_savers(s)))
            check(not [n for n in left if n.endswith('.new')], 'the new saver\'s bytes are left as %r' % left)

            if holder == 'locked':
                # Stopped, with everything of the old version as it was.
                check(r.returncode == 2, 'the silent install of %s over a held saver ends with %d, not 2' % (
                    new_version, r.returncode))
                check(entries == before, 'the entry was %r, now %r' % (before, entries))
                check(open(installed, 'rb').read() == old_scr, '%s is no longer the saver of %s' % (
                    installed, version))
                check(open(uninstaller, 'rb').read() == old_uninstaller, 'the uninstaller of %s was replaced' % (
                    version))
                check(not left, 'files beside the saver after a stopped install: %r' % left)
                holding.kill()
                return

            check(r.returncode == 0, 'the silent install of %s over %s (%s) ends with %d' % (
                new_version, version, holder or 'nothing running', r.returncode))
            check(len(entries) == 1, 'uninstall entries after the upgrade: %r' % entries)
            entry = entries[0][1]
            check(entry.get('DisplayVersion') == new_version, 'DisplayVersion %r after the upgrade to %s' % (
                entry.get('DisplayVersion'), new_version))
            check(entry.get('InstallLocation') == before[0][1].get('InstallLocation') and entry.get(
                'UninstallString') == before[0][1].get('UninstallString'), 'installed into %r, not %r as before' % (
                entry.get('InstallLocation'), before[0][1].get('InstallLocation')))
            check(os.path.isfile(uninstaller), 'the uninstaller %s is missing' % uninstaller)
            check(open(installed, 'rb').read() == new_scr, '%s is not the saver of %s' % (installed, new_version))

            if holder == 'preview':
                # The old file, aside and still running, goes at the next start.
                check(len(left) == 1 and open(os.path.join(s.system_directory(), left[0]), 'rb').read() == old_scr,
                      'the old saver is not beside the new one: %r' % left)
                pending = pending_operations(s)
                check(('system32\\' + left[0]).lower() in pending.lower(),
                      '%s is not deleted at the next start: %r' % (left[0], pending))
                check(host.poll() is None and not [l for l in s.output(host).splitlines() if l.startswith(
                    'saver-')], 'the running preview did not outlive the upgrade: %r' % s.output(host))
                check([c for c in s.children(hwnd) if c.cls == 'TForm1' and c.visible],
                      'the preview is gone after the upgrade')
                s.close_window(hwnd)
                wait_for('the old saver to end with its host', lambda: 'saver-exit=0' in s.output(host), timeout=30)
                s.wait_exit(host, 'the preview host')
            else:
                check(not left, 'files beside the saver after an upgrade with nothing running: %r' % left)
                # A user who chose another saver keeps that choice.
                s.reg('delete', DESKTOP_KEY, '/v', 'SCRNSAVE.EXE', '/f')
                r = s.wine(new_setup, '/S', timeout=180)
                check(r.returncode == 0, 'the silent install of %s once more ends with %d' % (
                    new_version, r.returncode))
                check(active_saver(s) is None, 'the install over %s made the saver active again: %r' % (
                    new_version, active_saver(s)))
                check(len(ours(s)) == 1, 'uninstall entries: %r' % ours(s))
        if holder == 'preview':
            # Windows starting again: Wine's restart carries out the deletions.
            env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG='-all', WINEDLLOVERRIDES='mscoree,mshtml=',
                       DISPLAY='')
            subprocess.run(['wineboot', '-r'], env=env, capture_output=True, timeout=300)
            subprocess.run(['wineserver', '-w'], env=env, timeout=120)
            system = os.path.join(prefix, 'drive_c', 'windows', 'system32')
            left = sorted(n for n in os.listdir(system) if n.lower().startswith('quenvold.scr'))
            check(left == ['quenvold.scr'], 'after the next start the system folder holds %r' % left)
            print('after the next start: %r' % left)
        shutil.rmtree(prefix, ignore_errors=True)
    finally:
        shutil.rmtree(out, ignore_errors=True)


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
    sys.exit(run_scenarios({'install_and_uninstall': install_and_uninstall,
                            'upgrade': lambda: upgrade_scenario(None),
                            'upgrade_in_use': lambda: upgrade_scenario('preview'),
                            'upgrade_locked': lambda: upgrade_scenario('locked')}))
