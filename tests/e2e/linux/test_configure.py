#!/usr/bin/env python3
"""Configure mode: the Properties dialog over the per-user settings file."""

import os
import re
import shutil
import signal
import tempfile

from harness import (ARTIFACTS, Saver, XServer, check, find_windows, host, main, read_ppm,
                     run, screenshot, wait_until, xdotool_ok)

# RadioButton6 "Rotate" sits at 8, 16 in GroupBox4 at 96, 64; the dialog's
# client area is at the screen's 0, 0 once opened (no window manager).
ROTATE = (96 + 8 + 6, 64 + 16 + 8)
# The link label: 40, 136 in GroupBox3 at 8, 184; 86 x 13.
LINK = (8 + 40, 184 + 136, 86, 13)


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
        dialog = wait_until(dialog_window, 60, "the Properties window")
        check(geometry(dialog) == (0, 0, 199, 352), "the dialog is 199 x 352 at 0, 0")
        icon = run(["xprop", "-id", dialog, "_NET_WM_ICON"]).stdout
        check("Icon (32 x 32)" in icon, "the dialog carries the program's 32 x 32 icon")
        want = {"Resolutions": 3, "Clock": 1, "Rot": 0, "Star": 0}
        wait_until(lambda: stored(saver) == want, 10, "the defaults in the settings file")
        check(True, "with no settings file the file then holds 3, 1, 0, 0")
        screenshot(dialog, "configure_dialog")

        xdotool_ok("mousemove", ROTATE[0], ROTATE[1], "click", "1")
        want["Rot"] = 1
        wait_until(lambda: stored(saver) == want, 10, '"Rot" 1 after a click on "Rotate"')
        check(True, 'a click on "Rotate" stores "Rot" 1 and keeps the others')

        check(host("close", dialog) is not None, "the dialog is asked to close")
        status = saver.wait_exit(15)
        check(status == 0, "closing the dialog ends the process with status 0 (%r; %s)" % (status, saver.stderr()[-2000:]))


def a_clock_of_the_wrong_type_is_reported_and_the_dialog_opens_on_the_rest():
    config = tempfile.mkdtemp(prefix="saver-e2e-")
    path = os.path.join(config, "Software", "Quenvold", "ScreenSaver1.reg")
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
        # The dialog opens on what did load: speed 2, the clock's default.
        check(geometry(dialog)[:2] == (0, 0), "the opening steps ran: the dialog is at 0, 0")
        want = {"Resolutions": 2, "Clock": 1, "Rot": 0, "Star": 0}
        wait_until(lambda: stored(saver) == want, 10, "the opening to store the values it shows")
        check(True, "the opening stores the values that loaded and the clock's default")
        host("close", dialog)
        # The opening wrote a good "Clock" over the bad one, so the main
        # window's own load after the dialog finds nothing to report.
        check(saver.wait_exit(15) == 0, "closing the dialog ends the process")
        check(saver.stderr().count("Invalid data type for 'Clock'") == 1, "the error is reported once")
    shutil.rmtree(config, ignore_errors=True)


BALANCE = (96 + 8 + 6, 64 + 32 + 8)
MALFORMED = "Windows Registry Editor Version 5.00\n\nthis line is no part of a settings file\n"


def write_malformed(path):
    os.makedirs(os.path.dirname(path))
    with open(path, "w") as f:
        f.write(MALFORMED)


# what is wrong, how it is made, what the box at the first choice says, and
# whether the choices then land in a new file
REFUSALS = [
    ("a malformed file", write_malformed, "could not be read, so it was kept as '%.malformed'", True),
    ("a folder in the file's place", os.makedirs, "Your choices cannot be saved.", False),
]


def no_choice_is_lost_silently():
    for what, spoil, first_says, saved in REFUSALS:
        config = tempfile.mkdtemp(prefix="saver-e2e-")
        path = os.path.join(config, "Software", "Quenvold", "ScreenSaver1.reg")
        spoil(path)
        with Saver(["/c"], config_home=config, env={"SAVER_DIAGNOSTICS": "1"}) as saver:
            box = wait_until(lambda: find_windows("saver"), 20, what + ": the box at the opening")[0]
            host("close", box)
            dialog = wait_until(dialog_window, 20, what + ": the Properties window after the box")
            check(not os.path.isfile(path) or open(path).read() == MALFORMED,
                  what + ": the opening writes nothing over the file")
            told = len(saver.stderr())
            xdotool_ok("mousemove", ROTATE[0], ROTATE[1], "click", "1")
            box = wait_until(lambda: find_windows("saver"), 20, what + ": the box at the first choice")[0]
            says = first_says.replace("%", path)
            wait_until(lambda: says in saver.stderr()[told:], 10, what + ": the box's text")
            check(True, "%s: the first choice tells %r" % (what, saver.stderr()[told:].strip()))
            host("close", box)
            wait_until(lambda: not find_windows("saver"), 10, what + ": the box to go")
            if saved:
                with open(path + ".malformed") as f:
                    check(f.read() == MALFORMED, what + ": the old file is kept aside byte for byte")
                want = {"Resolutions": 3, "Clock": 1, "Rot": 1, "Star": 0}
                check(stored(saver) == want, "%s: the new file holds all four values (%r)" % (what, stored(saver)))
            told = len(saver.stderr())
            xdotool_ok("mousemove", BALANCE[0], BALANCE[1], "click", "1")
            if saved:
                want["Rot"] = 0
                wait_until(lambda: stored(saver) == want, 10, what + ': "Rot" 0 after "Balance"')
            else:
                # The click was taken once the button shows it; give a box
                # the time the first one took.
                wait_until(lambda: saver.stderr()[told:] or dialog_window(), 10, "the dialog after the click")
            check(not find_windows("saver") and "cannot be saved" not in saver.stderr()[told:],
                  what + ": the second choice shows no box")
            host("close", dialog)
            check(saver.wait_exit(15) == 0, what + ": closing the dialog ends the process")
        shutil.rmtree(config, ignore_errors=True)


def link_colours(dialog):
    """Pixels of the link's text that are navy (0, 0, 128) and blue (0, 0, 255)."""
    path = os.path.join(ARTIFACTS, "link.ppm")
    host("shot", dialog, path)
    width, _, px = read_ppm(path)
    navy = blue = 0
    left, top, w, h = LINK
    for y in range(top - 2, top + h + 4):
        for x in range(left - 4, min(width, left + w + 80)):  # the text runs past its box
            r, g, b = px[(y * width + x) * 3:(y * width + x) * 3 + 3]
            if r < 80 and g < 80 and b >= 200:
                blue += 1
            elif r < 60 and g < 60 and 90 <= b <= 170:
                navy += 1
    return navy, blue


def the_link_turns_blue_under_the_mouse():
    with Saver(["/c"]) as saver:
        dialog = wait_until(dialog_window, 60, "the Properties window")
        xdotool_ok("mousemove", 150, 30)
        # Drawn navy once the dialog is painted; it stays so while the
        # mouse is elsewhere.
        navy, blue = wait_until(lambda: link_colours(dialog)[0] > 20 and link_colours(dialog), 10,
                                "the link drawn")
        check(blue == 0, "the link is navy (%d navy, %d blue pixels)" % (navy, blue))
        check(host("cursor").split() == ["visible", "name="], "an arrow away from the link")

        xdotool_ok("mousemove", LINK[0] + 12, LINK[1] + 6)
        over = wait_until(lambda: link_colours(dialog)[1] > 20 and link_colours(dialog), 10,
                          "the link to turn blue")
        check(over[0] == 0, "under the mouse it is blue (%d blue pixels)" % over[1])
        check(over[1] > navy, "and underlined: more of it is coloured (%d > %d)" % (over[1], navy))
        screenshot(dialog, "configure_link_hover")
        check(host("cursor") == "visible name=pointer", "the pointer over it is the pointing hand")

        xdotool_ok("mousemove", 150, 30)
        wait_until(lambda: link_colours(dialog) == (navy, 0), 10, "the link to turn navy again")
        check(True, "it turns navy again when the mouse leaves")
        host("close", dialog)
        check(saver.wait_exit(15) == 0, "closing ends the process")


def a_click_on_the_link_opens_it_with_the_default_handler():
    # A stand-in browser, registered as the user's default for http.
    home = tempfile.mkdtemp(prefix="saver-e2e-")
    marker = os.path.join(home, "opened.txt")
    browser = os.path.join(home, "browser.sh")
    with open(browser, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\n' % marker)
    os.chmod(browser, 0o755)
    os.makedirs(os.path.join(home, "applications"))
    with open(os.path.join(home, "applications", "stand-in-browser.desktop"), "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Stand-in browser\n"
                "Exec=%s %%u\nMimeType=x-scheme-handler/http;\n" % browser)
    with open(os.path.join(home, "mimeapps.list"), "w") as f:
        f.write("[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\n")
    with Saver(["/c"], config_home=home, env={"XDG_DATA_HOME": home}) as saver:
        dialog = wait_until(dialog_window, 60, "the Properties window")
        xdotool_ok("mousemove", LINK[0] + 12, LINK[1] + 6, "click", "1")
        opened = wait_until(lambda: os.path.exists(marker) and open(marker).read().strip(), 15,
                            "the stand-in browser")
        check(opened == "http://www.quenvold.com/",
              "a click on the link hands its address to the default handler: %r" % opened)
        check(dialog_window() == dialog and saver.running(), "the dialog stays open")
        host("close", dialog)
        check(saver.wait_exit(15) == 0, "closing ends the process")
    shutil.rmtree(home, ignore_errors=True)


def sigterm_ends_the_open_dialog():
    with Saver(["/c"]) as saver:
        wait_until(dialog_window, 60, "the Properties window")
        saver.process.send_signal(signal.SIGTERM)
        check(saver.wait_exit(15) == -signal.SIGTERM, "SIGTERM ends the open dialog's process")


def test():
    with XServer():
        fresh_settings_are_stored_and_a_click_keeps_the_others()
        the_link_turns_blue_under_the_mouse()
        a_click_on_the_link_opens_it_with_the_default_handler()
        sigterm_ends_the_open_dialog()
        a_clock_of_the_wrong_type_is_reported_and_the_dialog_opens_on_the_rest()
        no_choice_is_lost_silently()


if __name__ == "__main__":
    main(test)
