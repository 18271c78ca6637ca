#!/usr/bin/env python3
"""Checks the Windows release zip as a user receives it.

    package_check.py <build folder> <version> <LICENSE>

Writes the package with the build's CPack configuration into a folder of its
own, unpacks it and reads saver.scr's PE headers and resources itself: the
size, that no debug information is left, the version strings, the manifest's
Common-Controls dependency and the icon's image sizes.
"""
import io
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

MAX_SIZE = 3 * 1024 * 1024
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
ICON_SIZES = [16, 24, 32, 48, 256]


class Pe:
    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from('<I', data, 0x3C)[0]
        if data[pe:pe + 4] != b'PE\0\0':
            raise ValueError('not a PE file')
        (_, sections, _, self.symbol_table, self.symbol_count, optional_size, _) = struct.unpack_from(
            '<HHIIIHH', data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from('<H', data, optional)[0]
        directories = optional + (112 if magic == 0x20B else 96)
        self.resource_rva, _ = struct.unpack_from('<II', data, directories + 2 * 8)
        self.sections = []
        for i in range(sections):
            at = optional + optional_size + 40 * i
            name, _, rva, raw_size, raw = struct.unpack_from('<8sIIII', data, at)
            self.sections.append((self.section_name(name.rstrip(b'\0').decode()), rva, raw_size, raw))

    def section_name(self, name):
        # Names longer than eight characters sit in the COFF string table.
        if name.startswith('/') and self.symbol_table:
            at = self.symbol_table + 18 * self.symbol_count + int(name[1:])
            return self.data[at:self.data.index(b'\0', at)].decode()
        return name

    def offset(self, rva):
        for _, start, size, raw in self.sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError('address %#x is in no section' % rva)

    def resources(self):
        """{(type, name): bytes} of the first language of each resource."""
        base = self.offset(self.resource_rva)

        def entries(at):
            named, ids = struct.unpack_from('<HH', self.data, at + 12)
            for i in range(named + ids):
                key, target = struct.unpack_from('<II', self.data, at + 16 + 8 * i)
                yield key, target

        found = {}
        for rtype, to_names in entries(base):
            for name, to_langs in entries(base + (to_names & 0x7FFFFFFF)):
                _, leaf = next(entries(base + (to_langs & 0x7FFFFFFF)))
                rva, size = struct.unpack_from('<II', self.data, base + leaf)
                found[(rtype, name)] = self.data[self.offset(rva):self.offset(rva) + size]
        return found


def version_strings(block):
    """The StringFileInfo values of a VS_VERSIONINFO block, and its fixed part."""
    strings = {}

    def walk(at, end, depth):
        while at < end:
            length, value_length, text = struct.unpack_from('<HHH', block, at)
            if length == 0:
                break
            key_end = at + 6
            while block[key_end:key_end + 2] != b'\0\0':
                key_end += 2
            key = block[at + 6:key_end].decode('utf-16-le')
            value_at = (key_end + 2 + 3) & ~3
            value_bytes = value_length * 2 if text else value_length
            if depth == 2:
                strings[key] = block[value_at:value_at + value_bytes].decode('utf-16-le').rstrip('\0')
            children = (value_at + value_bytes + 3) & ~3
            if depth < 2:
                walk(children, at + length, depth + 1)
            at = (at + length + 3) & ~3

    length, value_length, _ = struct.unpack_from('<HHH', block, 0)
    fixed_at = (6 + len('VS_VERSION_INFO\0') * 2 + 3) & ~3
    fixed = struct.unpack_from('<13I', block, fixed_at)
    walk((fixed_at + value_length + 3) & ~3, length, 0)
    return strings, fixed


def image_size(image):
    if image[:8] == b'\x89PNG\r\n\x1a\n':
        return struct.unpack_from('>II', image, 16)
    _, width, height = struct.unpack_from('<Iii', image, 0)
    return width, height // 2  # a bitmap's height counts the mask too


def main():
    build, version, licence = sys.argv[1:4]
    failures = []

    def check(ok, message):
        if not ok:
            failures.append(message)

    out = tempfile.mkdtemp(prefix='saver-package-')
    # The zip alone: the set-up program beside it has a test of its own.
    subprocess.run(['cpack', '-G', 'ZIP', '--config', os.path.join(build, 'CPackConfig.cmake'), '-B', out],
                   check=True, stdout=subprocess.DEVNULL)
    name = 'quenvold-screensaver-%s-windows.zip' % version
    with zipfile.ZipFile(os.path.join(out, name)) as z:
        listing = sorted(z.namelist())
        print('%s: %s' % (name, ', '.join('%s (%d bytes)' % (i.filename, i.file_size) for i in z.infolist())))
        check(listing == ['LICENSE.txt', 'README.txt', 'saver.scr'], 'zip holds %r' % listing)
        scr = z.read('saver.scr')
        readme = z.read('README.txt').decode()
        check(z.read('LICENSE.txt') == open(licence, 'rb').read(), 'LICENSE.txt is not the licence')
    check('right-click' in readme and 'Install' in readme and 'Windows folder' in readme,
          'the read-me does not say how to install')
    check(version in readme, 'the read-me does not name version %s' % version)

    print('saver.scr: %d bytes' % len(scr))
    check(len(scr) < MAX_SIZE, 'saver.scr is %d bytes, not under %d' % (len(scr), MAX_SIZE))
    pe = Pe(scr)
    names = [s[0] for s in pe.sections]
    print('sections: %s' % ' '.join(names))
    check(not [n for n in names if n.startswith('.debug') or n.startswith('.zdebug')], 'debug sections %r' % names)
    # The debug link's long section name keeps a string table, but no symbol.
    check(pe.symbol_count == 0, '%d symbols are left' % pe.symbol_count)
    check('.gnu_debuglink' in names, 'no link to the debug information')
    debug_file = os.path.join(build, 'release', 'saver.scr.debug')
    check(os.path.exists(debug_file) and '.debug_info' in [s[0] for s in Pe(open(debug_file, 'rb').read()).sections],
          'no debug information kept in %s' % debug_file)

    resources = pe.resources()
    versions = [v for (t, _), v in resources.items() if t == RT_VERSION]
    check(len(versions) == 1, 'version resources: %d' % len(versions))
    if versions:
        strings, fixed = version_strings(versions[0])
        print('version strings: %r' % strings)
        wanted = {'FileDescription': 'Quenvold ScreenSaver1', 'ProductName': 'Quenvold ScreenSaver1',
                  'CompanyName': 'Quenvold', 'FileVersion': version, 'ProductVersion': version,
                  'OriginalFilename': 'saver.scr'}
        for key, value in wanted.items():
            check(strings.get(key) == value, '%s is %r, not %r' % (key, strings.get(key), value))
        check('Quenvold' in strings.get('LegalCopyright', ''), 'LegalCopyright is %r' % strings.get('LegalCopyright'))
        check(fixed[0] == 0xFEEF04BD, 'no fixed version information')
        numbers = [int(n) for n in version.split('.')] + [0]
        check([fixed[2] >> 16, fixed[2] & 0xFFFF, fixed[3] >> 16, fixed[3] & 0xFFFF] == numbers[:4],
              'the fixed file version is not %s' % version)

    manifests = [v for (t, _), v in resources.items() if t == RT_MANIFEST]
    check(len(manifests) == 1, 'manifests: %d' % len(manifests))
    if manifests:
        ns = {'a': 'urn:schemas-microsoft-com:asm.v1'}
        root = ET.parse(io.BytesIO(manifests[0])).getroot()
        deps = [(d.get('name'), d.get('version'))
                for d in root.findall('a:dependency/a:dependentAssembly/a:assemblyIdentity', ns)]
        check(('Microsoft.Windows.Common-Controls', '6.0.0.0') in deps, 'manifest dependencies %r' % deps)

    groups = [v for (t, _), v in resources.items() if t == RT_GROUP_ICON]
    check(len(groups) == 1, 'icon groups: %d' % len(groups))
    if groups:
        _, _, count = struct.unpack_from('<HHH', groups[0], 0)
        listed, drawn = [], []
        for i in range(count):
            width, height, _, _, _, bits, _, icon_id = struct.unpack_from('<BBBBHHIH', groups[0], 6 + 14 * i)
            listed.append(width or 256)
            image = resources.get((RT_ICON, icon_id))
            check(image is not None, 'icon image %d is missing' % icon_id)
            if image is not None:
                drawn.append(image_size(image))
                check(bits == 32, 'the %d px image has %d bits per pixel' % (width or 256, bits))
        print('icon sizes: %r' % listed)
        check(sorted(listed) == ICON_SIZES, 'icon sizes %r, not %r' % (listed, ICON_SIZES))
        check(drawn == [(s, s) for s in listed], 'icon images are %r' % drawn)

    for f in failures:
        print('FAILED: ' + f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
