#!/usr/bin/env python3
"""The web view's content process dies: the page comes back within seconds with the player's stored
state (text size, pin, history), the window is still the same; when it keeps dying (a crash loop) the
program stops reloading it and shows a message in the window instead.

    shell_content_crash.py PROGRAM
"""
import json
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TITLE, Checks, Session, _descendants, exe_from_argv, settle  # noqa: E402


def entry(i, name, text):
    return {"id": f"1700000000000-{i}", "rawText": text, "displayName": name, "rarity": "Rare",
            "focusedBuildKey": "", "editableFilters": [], "tradeResult": None, "timestamp": 1700000000000 + i}


HISTORY = [entry(1, "Doom Loop", "Item Class: Rings\nRarity: Rare\nDoom Loop\nRuby Ring\n"),
           entry(2, "Brood Mallet", "Item Class: Two Hand Maces\nRarity: Rare\nBrood Mallet\nKarui Maul\n")]


def content_processes(s):
    """The program's WebKitWebProcess children."""
    out = []
    for pid in _descendants(s.program.pid):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if os.path.basename(f.read().split(b"\0")[0]) == b"WebKitWebProcess":
                    out.append(pid)
        except OSError:
            pass
    return out


def kill_content_process(s):
    pids = content_processes(s)
    for pid in pids:
        os.kill(pid, signal.SIGKILL)
    return pids


RING = "Item Class: Rings\nRarity: Rare\nStorm Coil\nSapphire Ring\n--------\nItem Level: 80\n"


def history_names(s):
    """The history as the page lists it once an item is appraised (the list shows beside a card)."""
    s.invoke("plugin:event|emit", {"event": "appraise-item", "payload": RING})
    return s.wait_for(lambda: s.eval("[...document.querySelectorAll('[data-testid=\"history-select\"] option')]"
                                     ".map(o => o.textContent)"), what="the history list")


def main():
    c = Checks()
    with Session(exe_from_argv(), wm=True) as s:
        wid = s.wait_for(lambda: s.find_window(TITLE), what="the window")
        s.wait_for(lambda: s.eval("document.querySelectorAll('#app *').length > 0"), what="the page to mount")
        # The player's state, stored as the page stores it, then taken up by the page at its start.
        s.reload_page("localStorage.setItem('tarvik_ui_scale_v1', '145'), localStorage.setItem('tarvik_always_on_top_v1', '1'),"
                      f" localStorage.setItem('tarvik_appraisal_history_v1', {json.dumps(json.dumps(HISTORY))})")
        s.wait_for(lambda: "_NET_WM_STATE_ABOVE" in s.xprop("-id", wid, "_NET_WM_STATE"), what="the pin restored")
        names_before = history_names(s)
        font_before = s.eval("getComputedStyle(document.documentElement).fontSize")
        c.check(any("Brood Mallet" in n for n in names_before), "the page shows the stored history", names_before)
        c.check(font_before != "16px", "the page shows the stored text size", font_before)

        # One death: the page comes back by itself, with the same state.
        s.invoke("set_always_on_top", {"pinned": False})
        s.wait_for(lambda: "_NET_WM_STATE_ABOVE" not in s.xprop("-id", wid, "_NET_WM_STATE"), what="unpinned")
        s.mark_document()
        killed = kill_content_process(s)
        c.check(bool(killed), "the content process was found and killed")
        died = time.time()
        s.wait_new_document(timeout=15, what="the page to come back")
        c.check(time.time() - died < 10, "the page comes back within seconds", f"{time.time() - died:.1f} s")
        c.equal(s.find_window(TITLE), wid, "the same window")
        c.equal(s.eval("localStorage.getItem('tarvik_ui_scale_v1')"), "145", "the stored text size is kept")
        c.equal(s.eval("getComputedStyle(document.documentElement).fontSize"), font_before, "the text size is applied")
        c.check(s.wait_for(lambda: "_NET_WM_STATE_ABOVE" in s.xprop("-id", wid, "_NET_WM_STATE"),
                           what="the pin sent again"), "the stored pin is sent again")
        c.equal(history_names(s), names_before, "the history comes back")
        c.check(s.eval("window.__TARVIK_IPC__ !== undefined"), "the bridge is back")

        # A loop: it keeps dying; after the reloads allowed within a minute the program gives up.
        for _ in range(2):
            s.mark_document()
            kill_content_process(s)
            s.wait_new_document(timeout=15, what="the page to come back again")
        kill_content_process(s)
        s.wait_for(lambda: "not reloading it" in s.stderr_text(), timeout=10, what="the crash loop to be noticed")
        settle(2.5)  # time for the reload the program must not make
        c.equal(content_processes(s), [], "no content process is started again")
        c.check(s.program.poll() is None, "the program runs on (its tray can still quit it)")
        c.equal(s.xwininfo(wid).get("Map State"), "IsViewable", "the window stays, showing the message")
        shot = os.environ.get("TARVIK_CRASH_SHOT")  # a picture of the message, to look at by hand
        if shot:
            sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "tools"))
            import x11_screenshot
            os.environ["DISPLAY"] = s.display
            x11_screenshot.capture(shot, int(wid, 16))
    c.exit()


if __name__ == "__main__":
    main()
