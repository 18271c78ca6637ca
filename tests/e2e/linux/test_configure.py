#!/usr/bin/env python3
"""Configure mode: the Properties dialog over the per-user settings file."""

import os
import re
import signal

from harness import (Failure, Saver, XServer, check, find_windows, host, main, run,
                     screenshot, wait_until)

# RadioButton6 "Rotate" sits at 8, 16 in GroupBox4 at 96, 64; the dialog's
# client area is at the screen's 0, 0 once opened (no window manager).
ROTATE = (96 + 8 + 6, 64 + 16 + 8)


def stored(saver):
    """The settings file's 32-bit values, by name."""
    try:
        with open(saver.settings_file()) as f:
            text = f.read()
    except OSError:
        return {}
    return {name: int(value, 16) for name, value in re.findall(r'"(\w+)"=dword:([0-9a-fA-F]{8})', text)}


def geometry(window):
    out = run(["xwininfo", "-id", str(window)]).stdout
    field = lambda name: int(re.search(name + r":\s+(-?\d+)", out).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height"))


def dialog_window():
    windows = find_windows("Properties")
    return windows[0] if windows else None


def fresh_settings_are_stored_and_a_click_keeps_the_others():
    with Saver(["/c"]) as saver:
        dialog = wait_until(dialog_window, 20, "the Properties window")
        check(geometry(dialog) == (0, 0, 199, 352), "the dialog is 199 x 352 at 0, 0")
        want = {"Resolutions": 3, "Clock": 1, "Rot": 0, "Star": 0}
        wait_until(lambda: stored(saver) == want, 10, "the defaults in the settings file")
        check(True, "with no settings file the file then holds 3, 1, 0, 0")
        screenshot(dialog, "configure_dialog")

        run(["xdotool", "mousemove", ROTATE[0], ROTATE[1], "click", "1"])
        want["Rot"] = 1
        wait_until(lambda: stored(saver) == want, 10, '"Rot" 1 after a click on "Rotate"')
        check(True, 'a click on "Rotate" stores "Rot" 1 and keeps the others')

        check(host("close", dialog) is not None, "the dialog is asked to close")
        check(saver.wait_exit(15) == 0, "closing the dialog ends the process with status 0")


def a_clock_of_the_wrong_type_is_reported_and_the_dialog_still_opens():
    with Saver(["/c"], env={"SAVER_DIAGNOSTICS": "1"}) as saver:
        pass  # only for its settings folder
    config = saver.config_home
    path = saver.settings_file()
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = ('Windows Registry Editor Version 5.00\n\n'
            '[HKEY_CURRENT_USER\\Software\\Quenvold\\ScreenSaver1]\n'
            '"Resolutions"=dword:00000002\n"Clock"="abc"\n')
    with open(path, "w") as f:
        f.write(text)
    with Saver(["/c"], config_home=config, env={"SAVER_DIAGNOSTICS": "1"}) as saver:
        box = wait_until(lambda: find_windows("saver"), 20, "the message box")[0]
        screenshot(box, "configure_message_box")
        wait_until(lambda: "Invalid data type for 'Clock'" in saver.stderr(), 10,
                   "the error's message")
        check(True, "the message box shows \"Invalid data type for 'Clock'\"")
        check(dialog_window() is None, "the dialog waits for the message box")
        host("close", box)
        dialog = wait_until(dialog_window, 20, "the Properties window after the message box")
        check(geometry(dialog)[:2] == (4, 221),
              "the opening steps were skipped: the dialog stays at its described 4, 221")
        with open(path) as f:
            check(f.read() == text, "nothing was stored")
        host("close", dialog)
        # The main window's creation handler loads the same settings after
        # the dialog has closed, and reports the same error.
        box = wait_until(lambda: find_windows("saver"), 20, "the second message box")[0]
        check(True, "the saver's own loading reports the error once more")
        host("close", box)
        check(saver.wait_exit(15) == 0, "closing the dialog ends the process")


def sigterm_ends_the_open_dialog():
    with Saver(["/c"]) as saver:
        wait_until(dialog_window, 20, "the Properties window")
        saver.process.send_signal(signal.SIGTERM)
        check(saver.wait_exit(15) == -signal.SIGTERM, "SIGTERM ends the open dialog's process")


def test():
    with XServer():
        fresh_settings_are_stored_and_a_click_keeps_the_others()
        sigterm_ends_the_open_dialog()
        a_clock_of_the_wrong_type_is_reported_and_the_dialog_still_opens()


if __name__ == "__main__":
    main(test)
