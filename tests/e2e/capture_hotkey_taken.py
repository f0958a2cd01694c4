#!/usr/bin/env python3
"""A hotkey that another program holds: the game stand-in grabs Ctrl+D before the program starts. The
program starts all the same, Ctrl+D reaches the other program and does nothing here, and Alt+F still
works.

    capture_hotkey_taken.py PROGRAM STANDIN
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TITLE, Checks, Session, record_events, recorded, wait_recorded  # noqa: E402
from capture_common import ITEM, Standin  # noqa: E402


def main():
    exe, standin_exe = sys.argv[1], sys.argv[2]
    c = Checks()
    s = Session(exe, start=False)
    game = None
    try:
        # The display and bus first, then the program holding Ctrl+D, then this program.
        s.env = s._folders()
        s._start_x(s.env)
        s._start_bus(s.env)
        game = Standin(standin_exe, s.env, ["--grab", "ctrl+d"])
        s.launch()
        s.wait_for(lambda: s.find_window(TITLE), what="the overlay window")
        c.check(s.program.poll() is None, "the program runs although Ctrl+D is taken")
        record_events(s, "appraise-item", "appraise-hint", "open-dump-bar")
        game.send("activate")
        s.wait_for(game.has_focus, what="the stand-in to have the focus")

        game.send("item " + json.dumps(ITEM))
        mark = game.mark()
        sent = game.press("ctrl+d", 100)
        c.check("press d" in game.keys_released(mark, sent + 100), "Ctrl+D goes to the program that holds it")
        c.stays(lambda: recorded(s, "appraise-item") + recorded(s, "appraise-hint"), [], "Ctrl+D does nothing here")

        game.press("alt+f", 100)
        got = wait_recorded(s, "open-dump-bar")
        c.equal(len(got), 1, "Alt+F is still registered")
    finally:
        if game:
            game.stop()
        s.stop()
    c.exit()


if __name__ == "__main__":
    main()
