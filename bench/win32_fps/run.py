#!/usr/bin/env python3
"""Ticks and frames per second of saver.scr in run mode under Wine at 800 x 600.

    bench/win32_fps/run.py [BUILD_DIR] [SECONDS]

BUILD_DIR is the Windows build tree (default build/windows); it must hold
saver.scr and the e2e helper programs (cmake --build BUILD_DIR --target
saver win_probe).  The saver runs on an Xvfb of its own, on a free display
number (or BENCH_DISPLAY), with the diagnostics switch on
(SAVER_DIAGNOSTICS=1), which writes "ticks/s=<n> frames/s=<n>" once a
second; the first two seconds are left out as warm-up.  The target: at least 95 ticks per second, a frame for each tick,
out of a limit of 100 (one tick per 10 ms wait).
"""
import os
import re
import statistics
import sys
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
sys.path.insert(0, os.path.join(ROOT, 'tests', 'e2e', 'windows'))

from wine_session import WineSession, wait_for  # noqa: E402


# With SAVER_FULL_FRAMES=alternate a report also says how its frames were drawn.
RATE = re.compile(r'^ticks/s=(\d+) frames/s=(\d+)(?: (full|shortcuts))?$')


def measure(build, seconds, display=None, extra_env=None, warmup=2):
    """Runs saver.scr /s from the Windows build tree on its own 800 x 600
    Xvfb with the diagnostics switch and `extra_env`; returns (display mode
    while running, renderer line, [(ticks, frames, how drawn or None), ...]) for `seconds`
    seconds after `warmup` seconds (a fresh Wine session starts its own
    services beside the saver for the first few)."""
    os.environ.setdefault('SAVER_WINEPREFIX', os.path.join(build, 'wineprefix'))
    os.environ['SAVER_SCR'] = os.path.join(build, 'src', 'platform', 'win32', 'saver.scr')
    os.environ['WIN_PROBE'] = os.path.join(build, 'tests', 'e2e', 'windows', 'win_probe.exe')
    with WineSession(display, screen='800x600x24') as s:
        report = os.path.join(s.tmp, 'diagnostics.txt')
        env = {'SAVER_DIAGNOSTICS': '1', 'SAVER_DIAGNOSTICS_FILE': 'Z:' + report.replace('/', '\\')}
        env.update(extra_env or {})
        p = s.start_saver('/s', env=env)
        s.wait_window('the saver window', cls='TForm1')

        def rates():
            lines = open(report).read().splitlines() if os.path.exists(report) else []
            return lines, [(int(m.group(1)), int(m.group(2)), m.group(3)) for m in map(RATE.match, lines) if m]

        wait_for('%d reports' % (seconds + warmup), lambda: len(rates()[1]) >= seconds + warmup,
                 timeout=(seconds + warmup) * 4 + 30)
        mode = s.display_mode()
        s.xdotool('key', 'Escape')
        s.wait_exit(p, 'the saver to end')
        lines, found = rates()
    renderer = next((l.split('=', 1)[1] for l in lines if l.startswith('renderer=')), '')
    return mode, renderer, found[warmup:warmup + seconds]


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'build', 'windows'))
    seconds = int(sys.argv[2]) if len(sys.argv) > 2 else 15
    mode, renderer, rates = measure(build, seconds, os.environ.get('BENCH_DISPLAY'))
    print('renderer: %s' % (renderer or '(not reported)'))
    ticks = [t for t, _, _ in rates]
    frames = [f for _, f, _ in rates]
    print('display mode while running: %s; %d one-second reports after warm-up' % (mode, len(rates)))
    print('ticks/s  min %d  median %.1f  mean %.1f  max %d' % (min(ticks), statistics.median(ticks),
                                                            statistics.mean(ticks), max(ticks)))
    print('frames/s min %d  median %.1f  mean %.1f  max %d' % (min(frames), statistics.median(frames),
                                                            statistics.mean(frames), max(frames)))
    print('target: >= 95 ticks/s with a frame per tick (limit 100): %s' %
          ('met' if statistics.median(ticks) >= 95 and statistics.median(frames) >= statistics.median(ticks) - 1
           else 'NOT met'))


if __name__ == '__main__':
    main()
