"""Starts an X server for a test on a display number nobody else uses.

The server picks the number itself (-displayfd: the lowest one whose lock
file and socket it can take) and writes it once it accepts connections, so
two suites on one machine never meet on a display.  A fixed display (an
override a developer sets by hand) is still possible; then the caller waits
until the server answers.
"""

import os
import select
import subprocess
import time


class XServerError(Exception):
    pass


def answers(display):
    """Whether an X server answers on display."""
    return subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def start(command, display=None, timeout=30, **popen_args):
    """Starts command (the server program and its options, no display) and
    returns (process, display name such as ":3").  With display given the
    server is started on that one instead.  popen_args go to Popen (output,
    preexec_fn).  Raises XServerError when the server ends or stays silent;
    it is stopped then."""
    if display:
        process = subprocess.Popen([command[0], display] + list(command[1:]), **popen_args)
        deadline = time.monotonic() + timeout
        while not answers(display):
            if process.poll() is not None or time.monotonic() > deadline:
                stop(process)
                raise XServerError("the X server on %s did not start" % display)
            time.sleep(0.05)
        return process, display

    read_end, write_end = os.pipe()
    try:
        process = subprocess.Popen([command[0], "-displayfd", str(write_end)] + list(command[1:]),
                                   pass_fds=(write_end,), **popen_args)
    finally:
        os.close(write_end)
    try:
        number = b""
        deadline = time.monotonic() + timeout
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([read_end], [], [], left)[0]:
                raise XServerError("%s did not say which display it took within %ss" % (command[0], timeout))
            chunk = os.read(read_end, 16)
            if not chunk:  # the server ended
                raise XServerError("%s ended before it took a display" % command[0])
            number += chunk
    except BaseException:
        stop(process)
        raise
    finally:
        os.close(read_end)
    return process, ":" + number.decode().strip()


def stop(process, timeout=10):
    """Ends the server: SIGTERM, then SIGKILL after timeout seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
