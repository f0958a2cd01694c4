#!/usr/bin/env python3
"""Screenshots of the views not covered by the panel, trade and update scripts, in the real program's
window (run by hand, inside `unshare -n`): the empty appraisal, each of its three examples, the history
drop-down open, the stash sweep, the co-pilot with its picker and checklist open and the zone-bonus
banner, at 100 % and 145 % text size, in the default window and in the smallest one (540 x 440).
Long views are also shot after scrolling to their end and back, where stale pixels would show.

    views_screens.py PATH-TO-tarvik-companion OUT-DIR
"""
import os
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts", "dev_sites"))
from harness import TITLE, Session, documents_loaded as loaded, each_window_and_text_size, shoot  # noqa: E402
from steam_home import SteamHome, enter_zone  # noqa: E402
import data_site  # noqa: E402

BUILD = "druid/frost-wolf"


class Shooter:
    def __init__(self, s, out):
        self.s, self.out = s, out
        self.wid = int(s.find_window(TITLE), 16)

    def window(self, name):
        shoot(self.s, self.out, name)

    def screen(self, name):
        shoot(self.s, self.out, name, screen=True)

    def scroll(self, where):
        self.s.eval("(document.querySelector('[data-testid=scroll]').scrollTo({top: %s, behavior: 'instant'}), 1)" % where)

    def long_view(self, name):
        """The top, each further screenful down to the end, and the top again after the round trip."""
        self.window(name)
        height, total = self.s.eval("(() => { const e = document.querySelector('[data-testid=scroll]');"
                                    " return [e.clientHeight, e.scrollHeight]; })()")
        step = max(1, int(height * 0.85))
        for page, top in enumerate(range(step, max(total - height, 0) + step, step), start=2):
            self.scroll(str(top))
            self.window(f"{name}-{page}")
        self.scroll("0")
        self.window(name + "-back")


def click_at(display, x, y):
    """An XTest left click at screen position (x, y)."""
    import ctypes
    import ctypes.util
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    dpy = x11.XOpenDisplay(display.encode())
    try:
        xtst.XTestFakeMotionEvent(dpy, -1, x, y, 0)
        xtst.XTestFakeButtonEvent(dpy, 1, 1, 0)
        xtst.XTestFakeButtonEvent(dpy, 1, 0, 0)
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


def menus(s):
    """The mapped override-redirect windows on the screen (an open drop-down's list is one)."""
    out = s.x("xwininfo", "-root", "-children", check=False)
    ids = [line.split()[0] for line in out.splitlines() if line.strip().startswith("0x")]
    infos = [s.xwininfo(w) for w in ids]
    return [w for w, i in zip(ids, infos) if i.get("Map State") == "IsViewable" and i.get("Override Redirect State") == "yes"]


def click_view(s, view):
    s.eval("(document.querySelector('nav button[data-view=%s]').click(), 1)" % view)


def run(s, shots, home, tag):
    s.wait_for(lambda: loaded(s), timeout=30, what="the documents")
    click_view(s, "appraise")
    shots.long_view(f"empty-{tag}")
    for kind in ("ring", "unique", "waystone"):
        if kind != "ring":  # back to the empty state, where the examples are
            s.reload_page()
            s.wait_for(lambda: loaded(s), timeout=30, what="the documents")
        s.eval("(document.querySelector('[data-example=%s]').click(), 1)" % kind)
        s.wait_for(lambda: s.eval("!!document.querySelector('[data-testid=result-card]')"), what="the card")
        shots.long_view(f"example-{kind}-{tag}")
    # The history drop-down opened the way a click does.
    s.eval("(document.querySelector('[data-testid=scroll]').scrollTo({top: 0, behavior: 'instant'}), 1)")
    pos = s.eval("(() => { const r = document.querySelector('[data-testid=history-select]').getBoundingClientRect();"
                 " return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]; })()")
    info = s.xwininfo(hex(shots.wid))
    x = int(info["Absolute upper-left X"]) + pos[0]
    y = int(info["Absolute upper-left Y"]) + pos[1]
    before = len(menus(s))
    click_at(s.display, x, y)
    s.wait_for(lambda: len(menus(s)) > before, what="the history drop-down's list")
    shots.screen(f"history-open-{tag}")
    click_at(s.display, 5, 5)
    s.wait_for(lambda: len(menus(s)) == before, what="the drop-down to close")

    click_view(s, "dump")
    s.wait_for(lambda: s.eval("!!document.querySelector('[data-testid=sweep-view]')"), what="the sweep")
    shots.long_view(f"sweep-{tag}")

    click_view(s, "sync")
    s.wait_for(lambda: s.eval("!!document.querySelector('[data-testid=copilot-view]')"), what="the co-pilot")
    shots.long_view(f"copilot-{tag}")
    s.eval("(document.querySelector('[data-testid=build-card]').click(), 1)")
    s.eval("(document.querySelector('[data-testid=checklist-toggle]').click(), 1)")
    shots.long_view(f"copilot-open-{tag}")
    s.eval("(document.querySelector('[data-testid=picker-list]').scrollTo({top: 1e6}), 1)")
    s.eval("(document.querySelector('[data-testid=picker-list]').scrollIntoView({block: 'start'}), 1)")
    shots.window(f"copilot-picker-{tag}")
    s.eval("(document.querySelector('[data-testid=build-card]').click(), 1)")
    s.eval("(document.querySelector('[data-testid=checklist-toggle]').click(), 1)")
    shots.window(f"copilot-closed-again-{tag}")
    # A build picked by hand, which the co-pilot marks as the player's pick.
    s.eval("(document.querySelector('[data-testid=build-card]').click(), 1)")
    s.eval("(document.querySelectorAll('[data-testid=picker-row]')[1].click(), 1)")
    shots.window(f"copilot-pick-{tag}")

    click_view(s, "appraise")
    shots.window(f"zone-banner-{tag}")


def main():
    exe, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    site = data_site.make_server(port=47801)
    threading.Thread(target=site.serve_forever, daemon=True).start()
    s = Session(exe, wm=True, compositor=True, start=False)
    try:
        home = SteamHome(os.path.join(s.tmp, "home"))
        home.append(*enter_zone("Halls of the Dead", 52, seed=7))
        s.start()
        shots = Shooter(s, out)
        s.eval("(localStorage.setItem('tarvik_active_build', '%s'), 1)" % BUILD)
        for size, scale in each_window_and_text_size(s):
            run(s, shots, home, f"{size}-{scale}")
    finally:
        s.stop()
        site.shutdown()


if __name__ == "__main__":
    main()
