#!/usr/bin/env python3
"""Reads the RPM beside the .deb as rpm would, and holds it to the .deb.

    package_rpm_check.py <build folder> <version> [--lintian]

Writes both packages with the build's CPack configuration into a folder of
its own, then compares: the files and links (rpm -qlp, rpm -qp --dump
against the .deb's data), their modes, contents and link targets; the
folders the RPM owns; the requirements (rpm -qp --requires) against the
hack's libraries and the .deb's Depends; the weak dependency; name,
version, architecture and summary.
"""
import glob
import hashlib
import io
import os
import re
import shutil
import stat
import subprocess
import sys
import tarfile
import tempfile

SKIP = 77
# Folders of the system, owned by its filesystem packages: an RPM that owns
# one as well clashes with them on install.
SYSTEM_FOLDERS = {'/usr', '/usr/bin', '/usr/libexec', '/usr/share', '/usr/share/man', '/usr/share/man/man6',
                  '/usr/share/applications', '/usr/share/icons', '/usr/share/icons/hicolor',
                  '/usr/share/icons/hicolor/32x32', '/usr/share/icons/hicolor/32x32/apps', '/usr/share/doc'}
ARCHES = {'amd64': 'x86_64', 'arm64': 'aarch64', 'i386': 'i686'}
# The weak dependencies of both packages: the daemon and its GL visual finder.
RECOMMENDS = ['xscreensaver', 'xscreensaver-gl']
# The ELF header's e_machine of each Debian architecture's programs.
ELF_MACHINES = {62: 'amd64', 183: 'arm64', 3: 'i386', 40: 'armhf'}


def run(*args):
    r = subprocess.run(list(args), capture_output=True, timeout=300)
    if r.returncode != 0:
        raise SystemExit('%s failed: %s' % (' '.join(args), r.stderr.decode(errors='replace')))
    return r.stdout


def deb_entries(deb):
    """{path: (kind, permissions, sha256 or link target, size)} of the .deb's files and links,
    and its folders."""
    entries, folders = {}, set()
    with tarfile.open(fileobj=io.BytesIO(run('dpkg-deb', '--fsys-tarfile', deb))) as t:
        for m in t.getmembers():
            path = '/' + os.path.normpath(m.name).lstrip('./')
            if m.isdir():
                folders.add(path)
            elif m.issym():
                entries[path] = ('link', m.mode & 0o7777, m.linkname, None)
            else:
                data = t.extractfile(m).read()
                entries[path] = ('file', m.mode & 0o7777, hashlib.sha256(data).hexdigest(), len(data))
    return entries, folders


def deb_conffiles(deb):
    with tarfile.open(fileobj=io.BytesIO(run('dpkg-deb', '--ctrl-tarfile', deb))) as t:
        names = [m.name for m in t.getmembers() if m.name.lstrip('./') == 'conffiles']
        return set(t.extractfile(names[0]).read().decode().split()) if names else set()


def rpm_entries(rpm):
    """The same from rpm -qlp and rpm -qp --dump, the folders it owns and its
    configuration files."""
    listed = run('rpm', '-qlp', rpm).decode().split()
    entries, folders, config = {}, set(), set()
    for line in run('rpm', '-qp', '--dump', rpm).decode().splitlines():
        # path size mtime digest mode owner group isconfig isdoc rdev symlink
        path, size, _, digest, mode, _, _, isconfig, _, _, target = line.split(' ', 10)
        if isconfig == '1':
            config.add(path)
        mode = int(mode, 8)
        if stat.S_ISDIR(mode):
            folders.add(path)
        elif stat.S_ISLNK(mode):
            entries[path] = ('link', mode & 0o7777, target, None)
        else:
            entries[path] = ('file', mode & 0o7777, digest, int(size))
    return listed, entries, folders, config


def main():
    build, version = sys.argv[1:3]
    lint = '--lintian' in sys.argv[3:]
    tools = ['cpack', 'rpm', 'rpmbuild', 'dpkg-deb', 'readelf'] + (['lintian'] if lint else [])
    if not all(shutil.which(t) for t in tools):
        print('skipped: needs %s' % ', '.join(tools))
        return SKIP
    failures = []

    def check(ok, message):
        if not ok:
            failures.append(message)

    out = tempfile.mkdtemp(prefix='saver-rpm-')
    try:
        run('cpack', '-G', 'DEB;RPM', '--config', os.path.join(build, 'CPackConfig.cmake'), '-B', out)
        debs = glob.glob(os.path.join(out, 'quenvold-screensaver_*.deb'))
        rpms = glob.glob(os.path.join(out, 'quenvold-screensaver-*.rpm'))
        if len(debs) != 1 or len(rpms) != 1:
            print('FAILED: cpack wrote %r' % sorted(os.listdir(out)))
            return 1
        deb, rpm = debs[0], rpms[0]
        for p in (deb, rpm):
            print('%s: %d bytes' % (os.path.basename(p), os.path.getsize(p)))

        def query(fmt):
            return run('rpm', '-qp', '--queryformat', fmt, rpm).decode()

        def field(name):
            return run('dpkg-deb', '-f', deb, name).decode().strip()

        arch = query('%{ARCH}')
        check(os.path.basename(rpm) == 'quenvold-screensaver-%s-1.%s.rpm' % (version, arch),
              'the RPM is named %s' % os.path.basename(rpm))
        check(query('%{NAME} %{VERSION}') == '%s %s' % (field('Package'), version),
              'name and version %r, the .deb has %s %s' % (query('%{NAME} %{VERSION}'), field('Package'),
                                                           field('Version')))
        check(arch == ARCHES.get(field('Architecture'), field('Architecture')),
              'architecture %s, the .deb is for %s' % (arch, field('Architecture')))
        check(query('%{SUMMARY}') == field('Description').splitlines()[0], 'summary %r' % query('%{SUMMARY}'))
        check(query('%{LICENSE}') == 'MIT', 'licence %r' % query('%{LICENSE}'))

        # The same files and links, byte for byte, with the same modes.
        want, deb_folders = deb_entries(deb)
        listed, got, owned, config = rpm_entries(rpm)
        print('rpm -qlp: %s' % ' '.join(listed))
        check(sorted(set(listed) - owned) == sorted(want), 'files %r, the .deb has %r' % (
            sorted(set(listed) - owned), sorted(want)))
        for path in sorted(set(want) & set(got)):
            check(got[path] == want[path], '%s is %r in the RPM, %r in the .deb' % (path, got[path], want[path]))
        # Configuration files keep local changes on upgrade: the .deb has none.
        check(config == deb_conffiles(deb), 'configuration files %r, the .deb\'s %r' % (
            sorted(config), sorted(deb_conffiles(deb))))
        # Its own folders, none of the system's.
        check(not owned & SYSTEM_FOLDERS, 'the RPM owns folders of the system: %r' % sorted(owned & SYSTEM_FOLDERS))
        check(owned <= deb_folders, 'the RPM owns folders the .deb does not make: %r' % sorted(owned - deb_folders))
        check('/usr/share/doc/quenvold-screensaver' in owned, 'the RPM does not own its documentation folder')
        print('folders owned: %s' % ' '.join(sorted(owned)))

        # Requirements: the hack's libraries, those it is linked with and
        # those it loads by name at run time (OpenGL), which the .deb's
        # Depends name too.
        requires = run('rpm', '-qp', '--requires', rpm).decode().splitlines()
        print('rpm -qp --requires: %s' % ', '.join(requires))
        needed = set()
        with tempfile.NamedTemporaryFile() as hack:
            with tarfile.open(fileobj=io.BytesIO(run('dpkg-deb', '--fsys-tarfile', deb))) as t:
                hack.write(t.extractfile('./usr/libexec/xscreensaver/quenvold').read())
            hack.flush()
            header = open(hack.name, 'rb').read(20)
            machine = int.from_bytes(header[18:20], 'little')
            check(ELF_MACHINES.get(machine) == field('Architecture'),
                  'the .deb is for %s, its hack for %s (ELF machine %d)' % (
                      field('Architecture'), ELF_MACHINES.get(machine, 'another'), machine))
            linked = set(re.findall(r'\(NEEDED\)\s+Shared library: \[([^\]]+)\]', run('readelf', '-d', hack.name)
                                    .decode()))
            hack.seek(0)
            loaded = set(n.decode() for n in re.findall(rb'(?<=\0)(lib[\w+.-]+?\.so(?:\.\d+)+)(?=\0)', hack.read()))
        loaded -= linked
        print('linked with: %s; loaded by name: %s' % (' '.join(sorted(linked)), ' '.join(sorted(loaded))))
        check(loaded, 'the hack names no library it loads at run time (OpenGL)')
        needed = linked | loaded
        libraries = {r.split('(')[0] for r in requires if re.match(r'^lib[^ ()]+\.so[^ ()]*\(', r)}
        check(linked and libraries == needed, 'requires the libraries %r, the hack needs %r' % (
            sorted(libraries), sorted(needed)))
        # The Wayland shell's own: the client library, EGL on it, xkbcommon.
        for library in ('libwayland-client.so.0', 'libwayland-egl.so.1', 'libEGL.so.1', 'libxkbcommon.so.0'):
            check(library in linked and library in libraries,
                  'the Wayland shell\'s %s is not linked and required' % library)
        others = [r for r in requires if r.split('(')[0] not in libraries and not r.startswith(('rpmlib(', 'rtld('))]
        check(not others, 'requirements beside the libraries: %r' % others)
        depends = {d.strip().split()[0] for d in field('Depends').split(',')}
        # Owners of the package's architecture: with multiarch a library's
        # name has a copy for each (libx11-6:amd64, libx11-6:arm64).
        deb_arch = field('Architecture')
        for library in sorted(needed):
            owners = subprocess.run(['dpkg', '-S', '*/%s' % library], capture_output=True, text=True).stdout
            packages = set()
            for line in owners.splitlines():
                for owner in line.rsplit(': ', 1)[0].split(', '):
                    name, _, arch = owner.partition(':')
                    if arch in ('', deb_arch):
                        packages.add(name)
            check(packages & depends, '%s (from %s) is not among the .deb\'s Depends %s' % (
                library, ', '.join(sorted(packages)) or 'no package', sorted(depends)))

        # The daemon, and the GL visual finder without which it runs no GL
        # hack ("xscreensaver-gl-visual did not report a GL visual").
        recommends = sorted(run('rpm', '-qp', '--recommends', rpm).decode().split())
        deb_recommends = sorted(r.strip() for r in field('Recommends').split(','))
        check(recommends == RECOMMENDS and deb_recommends == RECOMMENDS,
              'recommends %r, the .deb %r, not %r' % (recommends, deb_recommends, RECOMMENDS))

        if lint:
            found = subprocess.run(['lintian', '--fail-on', 'error,warning', deb], capture_output=True, text=True,
                                   timeout=300)
            tags = [l for l in found.stdout.splitlines() if l[:2] in ('E:', 'W:')]
            print('lintian: %s' % ('; '.join(tags) or 'clean'))
            check(found.returncode == 0 and not tags, 'lintian finds no error or warning: %s' % tags)
    finally:
        shutil.rmtree(out, ignore_errors=True)

    for f in failures:
        print('FAILED: ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
