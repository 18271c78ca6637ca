"""Waits that follow progress, shared by the end-to-end tests, their
session helpers and the benchmarks."""

import signal
import subprocess
import time


def poll_until(predicate, timeout, what, error, interval=0.05):
    """Calls predicate until it returns something true and returns that;
    raises error("timed out ...") once timeout seconds have passed."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise error("timed out after %ss waiting for %s" % (timeout, what))
        time.sleep(interval)


def children(pid):
    """The process ids of pid's children."""
    try:
        with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
            return [int(c) for c in f.read().split()]
    except OSError:
        return []


def descendants(pid):
    """The process ids of pid's children, theirs, and so on."""
    found = []
    for child in children(pid):
        found += [child] + descendants(child)
    return found


def end_process(process, timeout=10):
    """Asks a process to end (SIGTERM), gives it timeout seconds, then
    kills it; nothing for None or a process already ended."""
    if process is None or process.poll() is not None:
        return
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
