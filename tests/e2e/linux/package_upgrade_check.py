#!/usr/bin/env python3
"""A newer package installs over an older one: .deb with dpkg, RPM with rpm -U.

    package_upgrade_check.py <build folder> <source folder> <version>

The older packages are this build's; the newer ones come from a second tree
of the same sources, configured with -DQUENVOLD_VERSION=<version with the
last number one higher> (program and packages only).  Each is installed
into a root folder of its own (dpkg --root, rpm --root: the machine is left
alone) holding a user's settings and ~/.xscreensaver.  After the upgrade
the package database names the newer version, every file is the newer
package's (contents, modes, links; the man page names the newer version),
nothing else is left under /usr, dpkg --verify and rpm -V find nothing, and
the user's files are untouched.
"""
import glob
import hashlib
import io
import os
import shutil
import stat
import subprocess
import sys
import tarfile
import tempfile

SKIP = 77
PACKAGE = 'quenvold-screensaver'
failures = []


def check(ok, message):
    print('%s: %s' % ('ok' if ok else 'FAILED', message))
    if not ok:
        failures.append(message)


def run(*args, **kwargs):
    r = subprocess.run(list(args), capture_output=True, text=True, timeout=1200, **kwargs)
    if r.returncode != 0:
        raise SystemExit('%s failed (%d): %s%s' % (' '.join(args), r.returncode, r.stdout[-3000:], r.stderr[-3000:]))
    return r.stdout


def newer(version):
    parts = version.split('.')
    return '.'.join(parts[:-1] + [str(int(parts[-1]) + 1)])


def packages(config, out):
    run('cpack', '--config', config, '-B', out)
    debs = glob.glob(os.path.join(out, PACKAGE + '_*.deb'))
    rpms = glob.glob(os.path.join(out, PACKAGE + '-*.rpm'))
    if len(debs) != 1:
        raise SystemExit('cpack wrote %r' % sorted(os.listdir(out)))
    return debs[0], rpms[0] if len(rpms) == 1 else None


def second_version(source, work, version):
    """The packages of `version`, from a tree of the same sources."""
    tree = os.path.join(work, 'tree-' + version)
    configure = ['cmake', '-S', source, '-B', tree, '-G', 'Ninja', '-DCMAKE_BUILD_TYPE=RelWithDebInfo',
                 '-DQUENVOLD_VERSION=' + version, '-DSAVER_PACKAGE_ONLY=ON']
    if shutil.which('ccache'):
        configure += ['-DCMAKE_C_COMPILER_LAUNCHER=ccache', '-DCMAKE_CXX_COMPILER_LAUNCHER=ccache']
    run(*configure)
    run('cmake', '--build', tree, '-j', '2')
    return packages(os.path.join(tree, 'CPackConfig.cmake'), os.path.join(work, 'packages-' + version))


def deb_entries(deb):
    """{path: (kind, permissions, sha256 or link target)} of the .deb's files and links."""
    data = subprocess.run(['dpkg-deb', '--fsys-tarfile', deb], capture_output=True, check=True).stdout
    entries = {}
    with tarfile.open(fileobj=io.BytesIO(data)) as t:
        for m in t.getmembers():
            path = '/' + os.path.normpath(m.name).lstrip('./')
            if m.issym():
                entries[path] = ('link', m.linkname)
            elif m.isfile():
                entries[path] = ('file', m.mode & 0o7777, hashlib.sha256(t.extractfile(m).read()).hexdigest())
    return entries


def disk_entries(root, top='usr'):
    """The same for what is on the disk under root/top."""
    entries = {}
    for folder, _, names in os.walk(os.path.join(root, top)):
        for name in names:
            full = os.path.join(folder, name)
            path = '/' + os.path.relpath(full, root)
            st = os.lstat(full)
            if stat.S_ISLNK(st.st_mode):
                entries[path] = ('link', os.readlink(full))
            else:
                with open(full, 'rb') as f:
                    entries[path] = ('file', st.st_mode & 0o7777, hashlib.sha256(f.read()).hexdigest())
    return entries


def man_page_version(root):
    text = run('sh', '-c', 'gzip -dc "%s"' % os.path.join(root, 'usr/share/man/man6/quenvold.6.gz'))
    return text.splitlines()[0]


class UserFiles:
    """A user's settings and XScreenSaver list inside the root."""

    def __init__(self, root):
        home = os.path.join(root, 'home', 'user')
        self.files = {os.path.join(home, '.config/Software/Quenvold/ScreenSaver1.reg'):
                      b'Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\n'
                      b'"Resolutions"=dword:00000005\n"Clock"=dword:00000000\n',
                      os.path.join(home, '.xscreensaver'): b'programs: \\\n  GL: quenvold --root \\n\\\n\n'}
        for path, data in self.files.items():
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as f:
                f.write(data)
        self.stamps = {p: os.stat(p).st_mtime_ns for p in self.files}

    def untouched(self):
        for path, data in self.files.items():
            with open(path, 'rb') as f:
                if f.read() != data or os.stat(path).st_mtime_ns != self.stamps[path]:
                    return False
        return True


def holds_newer(root, expected, version, what):
    on_disk = disk_entries(root)
    check(on_disk == expected, '%s: every file under /usr is the newer package\'s and nothing else is there%s' % (
        what, '' if on_disk == expected else ': extra %r, missing or different %r' % (
            sorted(set(on_disk) - set(expected)),
            sorted(p for p in expected if on_disk.get(p) != expected[p]))))
    check('Quenvold %s' % version in man_page_version(root),
          '%s: the man page is the newer one: %s' % (what, man_page_version(root)))


def deb_upgrade(old, new, old_version, new_version, work):
    root = os.path.join(work, 'deb-root')
    for folder in ('var/lib/dpkg/info', 'var/lib/dpkg/updates', 'var/log'):
        os.makedirs(os.path.join(root, folder))
    open(os.path.join(root, 'var/lib/dpkg/status'), 'w').close()
    user = UserFiles(root)
    # The libraries it depends on are the machine's, not the root's.
    dpkg = ['dpkg', '--root=' + root, '--force-depends', '--force-script-chrootless', '--log=/dev/null']

    def version():
        return run('dpkg-query', '--admindir=' + os.path.join(root, 'var/lib/dpkg'), '-W', '-f', '${Version}',
                   PACKAGE)

    run(*dpkg, '-i', old)
    check(version() == old_version, '.deb: %s installed' % version())
    run(*dpkg, '-i', new)
    check(version() == new_version, '.deb: %s installed over %s' % (version(), old_version))
    holds_newer(root, deb_entries(new), new_version, '.deb')
    listed = set(run('dpkg-query', '--admindir=' + os.path.join(root, 'var/lib/dpkg'), '-L', PACKAGE).split())
    check(set(deb_entries(new)) <= listed, '.deb: dpkg -L lists every file of the newer package')
    verify = subprocess.run(dpkg + ['--verify', PACKAGE], capture_output=True, text=True)
    check(verify.returncode == 0 and not verify.stdout.strip(),
          '.deb: dpkg --verify finds nothing changed: %r' % verify.stdout.strip())
    check(user.untouched(), '.deb: the user\'s settings and ~/.xscreensaver are untouched')


def rpm_upgrade(old, new, old_version, new_version, work):
    root = os.path.join(work, 'rpm-root')
    os.makedirs(root)
    user = UserFiles(root)
    rpm = ['rpm', '--root', root]
    run(*rpm, '--initdb')

    def version():
        return run(*rpm, '-q', '--queryformat', '%{VERSION}', PACKAGE)

    # --nodeps: the libraries it requires are the machine's, not the root's.
    run(*rpm, '-i', '--nodeps', old)
    check(version() == old_version, 'RPM: %s installed' % version())
    run(*rpm, '-U', '--nodeps', new)
    check(version() == new_version, 'RPM: rpm -U puts %s in place of %s' % (version(), old_version))
    # The RPM holds the .deb's files (package_rpm_check.py holds it to that).
    expected = {}
    for line in run('rpm', '-qp', '--dump', new).splitlines():
        path, _, _, digest, mode, _, _, _, _, _, target = line.split(' ', 10)
        mode = int(mode, 8)
        if stat.S_ISLNK(mode):
            expected[path] = ('link', target)
        elif stat.S_ISREG(mode):
            expected[path] = ('file', mode & 0o7777, digest)
    holds_newer(root, expected, new_version, 'RPM')
    verify = subprocess.run(rpm + ['-V', '--nodeps', PACKAGE], capture_output=True, text=True)
    check(verify.returncode == 0 and not verify.stdout.strip(),
          'RPM: rpm -V finds nothing changed: %r' % verify.stdout.strip())
    check(run(*rpm, '-qa').split() == ['%s-%s-1.%s' % (PACKAGE, new_version, run('rpm', '-qp', '--qf', '%{ARCH}', new))],
          'RPM: one package left, the newer: %s' % run(*rpm, '-qa').split())
    check(user.untouched(), 'RPM: the user\'s settings and ~/.xscreensaver are untouched')


def main():
    build, source, version = sys.argv[1:4]
    tools = ['cpack', 'cmake', 'ninja', 'dpkg', 'dpkg-deb', 'dpkg-query']
    if os.getuid() != 0 or not all(shutil.which(t) for t in tools):
        print('skipped: needs root (dpkg --root) and %s' % ', '.join(tools))
        return SKIP
    work = tempfile.mkdtemp(prefix='saver-upgrade-')
    try:
        old_deb, old_rpm = packages(os.path.join(build, 'CPackConfig.cmake'), os.path.join(work, 'packages-old'))
        new_version = newer(version)
        new_deb, new_rpm = second_version(source, work, new_version)
        print('older: %s %s; newer: %s %s' % (os.path.basename(old_deb), old_rpm and os.path.basename(old_rpm),
                                              os.path.basename(new_deb), new_rpm and os.path.basename(new_rpm)))
        deb_upgrade(old_deb, new_deb, version, new_version, work)
        if old_rpm and new_rpm and shutil.which('rpm'):
            rpm_upgrade(old_rpm, new_rpm, version, new_version, work)
        else:
            print('no RPM upgrade: rpmbuild or rpm missing')
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print('FAILED: ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
