"""A Wine session on an Xvfb display of its own, for the Windows e2e tests.

Starts Xvfb on a free display number (or the one given), runs Windows programs in the build's Wine
prefix against it, looks at windows through win_probe.exe and the registry
through Wine's reg, drives the pointer and keyboard with xdotool and takes
screenshots with ImageMagick's import.  Everything it starts is stopped on
the way out, also when a check fails or the test is killed.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'support'))
import x_server  # noqa: E402
from polling import poll_until  # noqa: E402

WINDOW_LINE = re.compile(
    r'hwnd=(\d+) pid=(\d+) parent=(\d+) class="([^"]*)" text="([^"]*)" '
    r'rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+) client=(\d+),(\d+) style=0x([0-9a-f]+) '
    r'exstyle=0x([0-9a-f]+) visible=(\d) id=(-?\d+) screen=(-?\d+),(-?\d+),(-?\d+),(-?\d+) check=(-?\d+)')


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=30.0, interval=0.2):
    """Polls probe() until it returns something true; that value, or Failure."""
    return poll_until(probe, timeout, what, Failure, interval)


class Window:
    def __init__(self, m):
        self.hwnd = int(m.group(1))
        self.pid = int(m.group(2))
        self.parent = int(m.group(3))
        self.cls = m.group(4)
        self.text = m.group(5)
        self.left, self.top, self.right, self.bottom = (int(m.group(i)) for i in range(6, 10))
        self.client = (int(m.group(10)), int(m.group(11)))
        self.style = int(m.group(12), 16)
        self.exstyle = int(m.group(13), 16)
        self.visible = m.group(14) == '1'
        self.id = int(m.group(15))
        self.screen = tuple(int(m.group(i)) for i in range(16, 20))
        self.checked = int(m.group(20)) == 1  # BM_GETCHECK of a button

    def centre(self):
        return (self.screen[0] + self.screen[2]) // 2, (self.screen[1] + self.screen[3]) // 2

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    def __repr__(self):
        return '<%s "%s" %d,%d %dx%d>' % (self.cls, self.text, self.left, self.top, self.width, self.height)


class WineSession:
    def __init__(self, display=None, screen='1024x768x24', xorg_config=None, x_setup=None):
        self.display = display or None  # None: the X server takes a free number
        self.x_setup = x_setup  # called with the session once the X server is up, before Wine starts
        self.xvfb_screen = screen
        self.xorg_config = xorg_config  # text of an Xorg configuration: Xorg instead of Xvfb
        self.prefix = os.environ['SAVER_WINEPREFIX']
        self.saver = os.environ['SAVER_SCR']
        self.probe_exe = os.environ['WIN_PROBE']
        self.env = dict(os.environ)
        self.env.update({
            'WINEPREFIX': self.prefix,
            'WINEDEBUG': '-all',
            'WINEDLLOVERRIDES': 'mscoree,mshtml=',
            'DISPLAY': self.display or '',  # set once the X server runs
        })
        self.xvfb = None
        self.processes = []
        self.tmp = tempfile.mkdtemp(prefix='saver-e2e-')

    # --- lifetime ------------------------------------------------------------

    def __enter__(self):
        # A test killed by CTest's time-out still cleans up.
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
        if self.display:
            lock = '/tmp/.X%s-lock' % self.display.lstrip(':')
            if os.path.exists(lock):
                raise Failure('display %s is in use (%s exists)' % (self.display, lock))
        # Wine programs of an earlier session of this prefix, left behind on
        # an X server that is gone, would take this session in: its programs
        # join their desktop, and Wine's pointer clipping over a full-screen
        # window then uses that desktop's X window, which this X server does
        # not know (a fatal BadWindow in the saver).
        self._end_wine()
        if self.xorg_config:
            config = os.path.join(self.tmp, 'xorg.conf')
            with open(config, 'w') as f:
                f.write(self.xorg_config)
            server = ['Xorg', '-config', config, '-noreset', '-nolisten', 'tcp',
                      '-logfile', os.path.join(self.tmp, 'Xorg.log')]
        else:
            server = ['Xvfb', '-screen', '0', self.xvfb_screen, '-nolisten', 'tcp', '-noreset']
        try:
            self.xvfb, self.display = x_server.start(server, self.display, timeout=20, stdout=subprocess.DEVNULL,
                                                     stderr=subprocess.DEVNULL)
        except x_server.XServerError as e:
            self.__exit__(None, None, None)
            raise Failure(str(e))
        self.env['DISPLAY'] = self.display
        print('X server on %s' % self.display, flush=True)
        if self.x_setup:
            self.x_setup(self)
        # Keep one session up for the whole test: otherwise Wine starts and
        # ends it around every program, and two programs starting it together
        # can hang.
        self.keeper = self.start(self.probe_exe, 'idle')
        wait_for('the Wine session', lambda: 'ready' in self.output(self.keeper), timeout=90)
        # No window manager runs on this display: Wine places and sizes the
        # windows itself instead of asking one (a maximized window would
        # otherwise keep its X size).
        self.reg('add', r'HKCU\Software\Wine\X11 Driver', '/v', 'Managed', '/d', 'N', '/f')
        # The first program with windows brings up Wine's desktop on the new
        # display, which on a busy machine now and then hangs for good.  No
        # saver has run yet, so that hang is Wine's own: told, and met once
        # more.  Every later call fails at its first time-out.
        try:
            self.wine(self.probe_exe, 'windows', timeout=90)
        except Failure as e:
            print('Wine hung bringing up its desktop (%s): once more' % e, flush=True)
            self.wine(self.probe_exe, 'windows', timeout=90)
        return self

    def __exit__(self, *exc):
        for p in self.processes:
            if p.poll() is None:
                p.kill()
                try:
                    p.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    pass
        # Let the session's desktop process end while its display is still
        # there: one left behind on a vanished display hangs the next test.
        self._end_wine()
        if self.xvfb:
            x_server.stop(self.xvfb)
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False

    def _end_wine(self):
        """Waits for the prefix's Wine programs to end, and kills those that do not within 30 s."""
        try:
            subprocess.run(['wineserver', '-w'], env=self.env, timeout=30)
            return
        except subprocess.TimeoutExpired:
            pass
        print('Wine programs still running after 30 s: killed', flush=True)
        subprocess.run(['wineserver', '-k'], env=self.env, stderr=subprocess.DEVNULL, timeout=30)
        try:
            subprocess.run(['wineserver', '-w'], env=self.env, timeout=30)
        except subprocess.TimeoutExpired:
            pass

    # --- programs ------------------------------------------------------------

    def start(self, exe, *args, **kw):
        """Starts a Windows program; its output is kept for reading."""
        out = open(os.path.join(self.tmp, 'out-%d.txt' % len(self.processes)), 'w+')
        env = dict(self.env)
        env.update(kw.get('env', {}))
        p = subprocess.Popen(['wine', exe] + list(args), env=env, stdout=out, stderr=subprocess.STDOUT)
        p.output_file = out
        self.processes.append(p)
        return p

    def start_saver(self, *args, **kw):
        return self.start(self.saver, *args, **kw)

    @staticmethod
    def output(p):
        p.output_file.flush()
        with open(p.output_file.name) as f:
            return f.read()

    def wine(self, *args, timeout=30):
        started = time.monotonic()
        try:
            r = subprocess.run(['wine'] + list(args), env=self.env, capture_output=True, text=True,
                               timeout=timeout)
        except subprocess.TimeoutExpired:
            # A hang is a finding, not something to try again.
            raise Failure('wine %s did not end within %d s' % (' '.join(str(a) for a in args), timeout))
        if os.environ.get('E2E_VERBOSE'):
            print('%.2f s: wine %s' % (time.monotonic() - started, ' '.join(args)[-80:]), flush=True)
        return r

    def wait_exit(self, p, what, timeout=20, status=0):
        """Waits for p to end and checks its exit status (unless status is None): a program that
        crashes on its way out has not ended well."""
        wait_for(what, lambda: p.poll() is not None, timeout=timeout)
        if status is not None:
            check(p.returncode == status, '%s: exit status %d, not %d; its output ends %r' % (
                what, p.returncode, status, self.output(p)[-600:]))
        return p.returncode

    # --- windows -------------------------------------------------------------

    def _probe(self, *args):
        r = self.wine(self.probe_exe, *args)
        return [Window(m) for m in (WINDOW_LINE.match(l) for l in r.stdout.splitlines()) if m]

    def windows(self):
        return self._probe('windows')

    def children(self, hwnd):
        return self._probe('children', str(hwnd))

    def find_window(self, cls=None, text=None):
        for w in self.windows():
            if (cls is None or w.cls == cls) and (text is None or w.text == text):
                return w
        return None

    def wait_window(self, what, cls=None, text=None, timeout=30):
        return wait_for(what, lambda: self.find_window(cls, text), timeout=timeout)

    def close_window(self, hwnd):
        self.wine(self.probe_exe, 'close', str(hwnd))

    def screen_size(self):
        out = subprocess.run(['xdpyinfo', '-display', self.display], capture_output=True, text=True,
                             timeout=30).stdout
        m = re.search(r'dimensions:\s+(\d+x\d+) pixels', out)
        return m.group(1) if m else None

    def display_mode(self):
        return self.wine(self.probe_exe, 'mode').stdout.strip()

    def message_box_texts(self):
        """The static texts of every message box on the screen."""
        texts = []
        for w in self.windows():
            if w.cls == '#32770':
                texts += [c.text for c in self.children(w.hwnd) if c.cls.lower() == 'static' and c.text]
        return texts

    # --- registry ------------------------------------------------------------

    def reg(self, *args):
        return self.wine('reg', *args)

    def reg_values(self, key):
        """REG_DWORD values of a key as ints, others as text; None when the key is missing."""
        r = self.reg('query', key)
        if r.returncode != 0:
            return None
        values = {}
        for line in r.stdout.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[1].startswith('REG_'):
                values[parts[0]] = int(parts[2], 16) if parts[1] == 'REG_DWORD' else parts[2]
        return values

    def system_directory(self):
        return os.path.join(self.prefix, 'drive_c', 'windows', 'system32')

    # --- input and pictures ----------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(['xdotool'] + [str(a) for a in args], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def click_at(self, x, y):
        self.xdotool('mousemove', x, y)
        time.sleep(0.2)
        self.xdotool('click', 1)

    def screenshot(self, name, crop=None):
        path = os.path.join(os.environ.get('E2E_SCREENSHOTS', self.tmp), name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        subprocess.run(['import', '-display', self.display, '-window', 'root', path], check=True,
                       timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if crop:
            left, top, width, height = crop
            subprocess.run(['/usr/bin/convert', path, '-crop', '%dx%d+%d+%d' % (width, height, left, top),
                            '+repage', path], check=True, timeout=30)
        return path


def x_windows(display):
    """(id, width, height, parent id) of every X window on the display."""
    out = subprocess.run(['xwininfo', '-root', '-tree', '-display', display], capture_output=True, text=True,
                         timeout=30).stdout
    found, parents = [], []
    for line in out.splitlines():
        m = re.match(r'^(\s*)(0x[0-9a-f]+) .*?\s(\d+)x(\d+)\+', line)
        if not m:
            continue
        depth = len(m.group(1))
        while parents and parents[-1][0] >= depth:
            parents.pop()
        parent = parents[-1][1] if parents else None
        found.append((m.group(2), int(m.group(3)), int(m.group(4)), parent))
        parents.append((depth, m.group(2)))
    return found


def grab_x_window(display, window, path):
    # The screenshots' folder may not be there yet when this comes first.
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(['import', '-display', display, '-window', window, path], check=True, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path


def image_stats(path):
    """Mean brightness (0 ... 1) and the number of distinct colours."""
    r = subprocess.run(['identify', '-format', '%[fx:mean] %k', path], capture_output=True, text=True,
                       check=True, timeout=30)
    mean, colours = r.stdout.split()
    return float(mean), int(colours)


def count_colour(path, rgb):
    """How many pixels of the picture have exactly that colour."""
    r = subprocess.run(['/usr/bin/convert', path, '-fill', 'black', '+opaque', 'rgb(%d,%d,%d)' % rgb,
                        '-fill', 'white', '-opaque', 'rgb(%d,%d,%d)' % rgb, '-format', '%[fx:mean*w*h]', 'info:'],
                       capture_output=True, text=True, check=True, timeout=30)
    return int(round(float(r.stdout)))


def fraction(path, crop, fx):
    """Fraction of the pixels in crop (every fourth each way) for which fx holds."""
    left, top, width, height = crop
    out = subprocess.run(['convert', path, '-crop', '%dx%d+%d+%d' % (width, height, left, top), '+repage',
                          '-sample', '25%', '-fx', fx, '-format', '%[fx:mean]', 'info:'],
                         capture_output=True, text=True, timeout=120).stdout
    return float(out)


# Pixel tests for fraction(): the grey desktop the tests paint, a lit scene
# pixel, a cover's black.
GREY = 'abs(r-0.502)<0.01 && abs(g-0.502)<0.01 && abs(b-0.502)<0.01'
LIT = '(r+g+b)>0.15'
BLACK = '(r+g+b)<0.01'


def pixels_differing(a, b):
    """How many pixels differ between two pictures of the same size."""
    r = subprocess.run(['compare', '-metric', 'AE', a, b, 'null:'], capture_output=True, text=True,
                       timeout=60)
    return int(float(r.stderr.split()[0]))


def run_scenarios(scenarios):
    """Runs the named scenario (argv[1]) and prints its outcome."""
    name = sys.argv[1] if len(sys.argv) > 1 else ''
    if name not in scenarios:
        print('usage: %s {%s}' % (sys.argv[0], '|'.join(scenarios)))
        return 2
    try:
        scenarios[name]()
    except Failure as e:
        print('FAILED: %s' % e)
        return 1
    print('PASSED: %s' % name)
    return 0
