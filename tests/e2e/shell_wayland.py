#!/usr/bin/env python3
"""A Wayland session: weston with Xwayland, the program started as a player's desktop starts it
(WAYLAND_DISPLAY and DISPLAY both set, no GDK backend chosen). On weston's headless backend its window is an
X11 window on the Xwayland display, and with no X display in the session the program ends with an error that
says so. On weston with a seat (run as a window on Xvfb: the headless backend has no seat, and weston 10
crashes there when an X client takes the clipboard), Ctrl+D over the game stand-in, an Xwayland client
too, appraises its item and leaves the game the focus.

    shell_wayland.py PROGRAM STANDIN
"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TITLE, Checks, Session, record_events, wait_recorded  # noqa: E402
from capture_common import ITEM, Standin  # noqa: E402


def main():
    exe, standin_exe = sys.argv[1], sys.argv[2]
    c = Checks()
    with Session(exe, wayland="headless") as s:
        c.check("GDK_BACKEND" not in s.env and s.env.get("WAYLAND_DISPLAY"), "a Wayland session, no backend forced")
        wid = s.wait_for(lambda: s.find_window(TITLE), what="the overlay's window on the Xwayland display")
        c.check(bool(wid), "the overlay's window is on the Xwayland display")
        c.equal(s.eval("document.title"), TITLE, "the page runs in it")

        # The same session without Xwayland: no X display to open (once the first program has ended, so
        # that this start does not hand over to it).
        s.end_program()
        env = {k: v for k, v in s.env.items() if k != "DISPLAY"}
        r = subprocess.run([s.exe], env=env, capture_output=True, text=True, timeout=60, cwd=s.tmp)
        c.check(r.returncode != 0, "no X display: the program ends with an error", r.returncode)
        c.check("error while running Tarvik Companion: no X11 display" in r.stderr and "Xwayland" in r.stderr,
                "no X display: the error says so", r.stderr[-500:])

    with Session(exe, wayland="nested") as s:
        wid = s.wait_for(lambda: s.find_window(TITLE), what="the overlay's window on the Xwayland display")
        record_events(s, "appraise-item")
        game = Standin(standin_exe, s.env)
        try:
            game.send("item " + json.dumps(ITEM))
            s.wait_for(game.has_focus, what="the stand-in to have the focus")
            # weston hands the stand-in its keyboard focus a little after the X focus, and Xwayland then
            # resets the keyboard state: keys sent before that are lost.
            game.wait_keyboard()
            game.press("ctrl+d", 60)
            got = wait_recorded(s, "appraise-item")
            c.equal([e["payload"] for e in got], [ITEM], "Ctrl+D on Xwayland appraises the game's item")
            c.equal(s.xwininfo(wid).get("Map State"), "IsViewable", "the overlay is shown")
            c.check(game.has_focus(), "the game keeps the focus")
        finally:
            game.stop()
    c.exit()


if __name__ == "__main__":
    main()
