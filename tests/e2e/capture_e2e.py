#!/usr/bin/env python3
"""Item capture end to end: the real program and the game stand-in under Xvfb (with openbox, or with no
window manager when given --no-wm). Ctrl+D over an item gives the page "appraise-item" while the game keeps
the focus and receives only Ctrl+C; with nothing under the pointer the page gets the no-item hint after the
polling; Ctrl+Shift+E sends the weapon text without Shift reaching the game's Ctrl+C; a held Alt+F is one
press; F5 types "/hideout" into the game and restores the player's clipboard; a minimised overlay is restored
without keeping the focus; a second start with a link shows the hidden window and delivers one
"deep-link-sync".

    capture_e2e.py PROGRAM STANDIN [--no-wm]
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (QUIET, TITLE, WM_SETTLE, Checks, Session, record_events, recorded as events, settle,  # noqa: E402
                     wait_recorded as wait_event)
from capture_common import ITEM, Standin  # noqa: E402

EVENTS = ("appraise-item", "appraise-hint", "save-equipped-weapon", "open-dump-bar", "deep-link-sync")

NO_ITEM_HINT = "No PoE2 item under cursor \u2014 hover directly over an item in PoE2 and press Ctrl+D."
WEAPON = "Item Class: Two Hand Maces\nRarity: Rare\nBrood Mallet\nKarui Maul\n--------\nPhysical Damage: 30-61\n"


def main():
    exe, standin_exe = sys.argv[1], sys.argv[2]
    wm = "--no-wm" not in sys.argv[3:]
    c = Checks()
    with Session(exe, wm=wm) as s:
        wid = s.wait_for(lambda: s.find_window(TITLE), what="the overlay window")
        record_events(s, *EVENTS)
        c.equal(s.invoke("hide_overlay"), {"ok": None}, "hide_overlay")
        s.wait_for(lambda: not s.viewable(wid), what="the overlay to be hidden")
        game = Standin(standin_exe, s.env)
        try:
            c.check(game.has_focus(), "the stand-in has the focus")

            # Ctrl+D over an item, D held long enough that the keystrokes go out while it is down.
            game.send("item " + json.dumps(ITEM))
            mark = game.mark()
            sent = game.press("ctrl+d", 400)
            got = wait_event(s, "appraise-item")
            c.equal([e["payload"] for e in got], [ITEM], "appraise-item carries the copied text")
            keys = game.keys_released(mark, sent + 400)
            c.check(all(k.split()[1] in ("Control_L", "c") for k in keys), "the game receives only Ctrl and C",
                    str(keys))
            c.check("press c" in keys and "release c" in keys, "the game receives C", str(keys))
            c.check(game.has_focus(), "the game keeps the focus after the capture")
            c.check(s.wait_for(lambda: s.viewable(wid), what="the overlay shown"), "the overlay is shown")
            if wm:
                active = s.xprop("-root", "_NET_ACTIVE_WINDOW")
                c.check(int(game.window, 16) == int(active.split()[-1], 16), "the game stays the active window",
                        active)

            # Nothing under the pointer: the clipboard keeps a text without the item markers.
            game.send('item ""')
            game.send("own " + json.dumps("gg, see you in maps"))
            before = len(events(s, "appraise-hint"))
            sent = game.press("ctrl+d", 60)
            hint = wait_event(s, "appraise-hint", before + 1)[-1]
            c.equal(hint["payload"], NO_ITEM_HINT, "no item gives the no-item hint")
            c.check(hint["t"] - sent >= 150, "the hint comes after the polling", f"{hint['t'] - sent:.0f} ms")
            c.equal(len(events(s, "appraise-item")), 1, "no second appraisal")

            # Ctrl+Shift+E: Shift and E are released before C, so the game sees Ctrl+C.
            game.send("item " + json.dumps(WEAPON))
            mark = game.mark()
            sent = game.press("ctrl+shift+e", 400)
            got = wait_event(s, "save-equipped-weapon")
            c.equal([e["payload"] for e in got], [WEAPON], "save-equipped-weapon carries the copied text")
            keys = game.keys_released(mark, sent + 400)
            c.check(not any(k.split()[1] in ("e", "E", "d") for k in keys), "the game receives no E", str(keys))
            shift_up = keys.index("release Shift_L") if "release Shift_L" in keys else len(keys)
            c.check("press c" in keys and keys.index("press c") > shift_up, "Shift is up before C", str(keys))

            # A held hotkey is one press: the first arrives, and no other follows while Alt+F is held (1.5 s
            # from the press) or after.
            sent = game.press("alt+f", 1500)
            wait_event(s, "open-dump-bar")
            c.stays(lambda: len(events(s, "open-dump-bar")), 1, "holding Alt+F gives one press",
                    seconds=max(0.0, sent / 1000 + 1.5 - time.time()) + QUIET)
            game.send("activate")
            s.wait_for(game.has_focus, what="the stand-in to take the focus back")
            if wm:
                s.wait_for(lambda: int(s.xprop("-root", "_NET_ACTIVE_WINDOW").split()[-1], 16) == int(game.window, 16),
                           what="the game to be the active window again")

            # F5: "/hideout" into the chat, the player's text back on the clipboard.
            c.equal(s.invoke("set_hideout_hotkey", {"enabled": True}), {"ok": True}, "set_hideout_hotkey")
            game.send("own " + json.dumps("player's text"))
            s.wait_for(lambda: json.loads(game.ask("get", "clip")) == "player's text", timeout=10,
                       what="the player's text on the clipboard")
            mark = game.mark()
            game.press("F5", 50)
            chat = game.wait(lambda l: l.startswith("chat "), 20, mark)
            c.equal(json.loads(chat[5:]), "/hideout", "F5 types /hideout into the chat")
            s.wait_for(lambda: json.loads(game.ask("get", "clip")) == "player's text", timeout=10,
                       what="the clipboard to hold the player's text again")
            c.equal(s.invoke("set_hideout_hotkey", {"enabled": False}), {"ok": False}, "F5 off")
            mark = game.mark()
            game.press("F5", 50)
            game.wait(lambda l: l == "key release F5", 20, mark)  # F5 reaches the game itself
            c.stays(lambda: [l for l in game.lines[mark:] if l.startswith("chat ")], [], "F5 off types nothing")

            if wm:
                # Ctrl+D with the overlay minimised: it is restored and the game gets the foreground back.
                s.invoke("minimize_overlay")
                s.wait_for(lambda: not s.viewable(wid), what="the overlay to be minimised")
                game.send("activate")
                s.wait_for(game.has_focus, what="the stand-in to take the focus back")
                game.send("item " + json.dumps(ITEM))
                before = len(events(s, "appraise-item"))
                game.press("ctrl+d", 60)
                wait_event(s, "appraise-item", before + 1)
                c.check(s.wait_for(lambda: s.viewable(wid), what="the overlay restored"), "the overlay is restored")
                settle(WM_SETTLE)  # a late activation by the window manager shows by now
                c.check(game.has_focus(), "the game has the focus again after the restore")
                active = s.xprop("-root", "_NET_ACTIVE_WINDOW")
                c.check(int(game.window, 16) == int(active.split()[-1], 16),
                        "the game is the active window again after the restore", active)

            # A second start with a link shows the hidden window and delivers the link once.
            s.invoke("hide_overlay")
            s.wait_for(lambda: not s.viewable(wid), what="the overlay to be hidden")
            link = "tarvik://sync?build=druid/frost-wolf&lvl=30"
            second = s.run_second([link, "--unrelated"], effect=lambda: s.viewable(wid),
                                  what="the window shown by the second start")
            c.equal(second.returncode, 0, "second start exits 0")
            c.check(second.effect, "second start shows the window")
            got = wait_event(s, "deep-link-sync")
            c.stays(lambda: [e["payload"] for e in events(s, "deep-link-sync")], [link], "one deep-link-sync")
        finally:
            game.stop()
    c.exit()


if __name__ == "__main__":
    main()
