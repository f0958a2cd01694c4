#!/usr/bin/env python3
"""The overlay over the game on real window managers: for each window manager and each case (the game
fullscreen or windowed, the overlay pinned or not), Ctrl+D over an item, then what the window manager and
the X server say: the overlay is viewable and stacked above the game (in _NET_CLIENT_LIST_STACKING and in
the server's own stacking of the top-level windows), the game is still _NET_ACTIVE_WINDOW and still has the
input focus. Pinning, before or after the game is in front, gives the same. Alt+F from another window
brings the overlay to the front with the focus. With the overlay focused, Ctrl+D and F5 do not take it for
the game.

    capture_window_managers.py PROGRAM STANDIN WM [WM...]     WM: openbox, xfwm4, kwin, mutter
"""
import ctypes
import ctypes.util
import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import (TITLE, WM_SETTLE, Checks, Session, record_events, recorded as events, settle,  # noqa: E402
                     wait_recorded as wait_event)
from capture_common import ITEM, Standin  # noqa: E402

NOT_IN_GAME_HINT = ("Click inside Path of Exile 2 once, then hover items and press Ctrl+D "
                    "(Companion won't steal focus!).")

# (game fullscreen, overlay pinned before Ctrl+D)
CASES = [(True, False), (True, True), (False, False), (False, True)]


class _X:
    """The few Xlib calls the checks need, through ctypes."""

    def __init__(self, display):
        x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.x = x
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = x.XDefaultRootWindow(self.dpy)

    def tree(self, w):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self.x.XQueryTree(self.dpy, w, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                                 ctypes.byref(n)):
            return None, []
        out = [children[i] for i in range(n.value)]
        if children:
            self.x.XFree(children)
        return parent.value, out

    def top_level(self, w):
        """The root's child that holds `w` (its frame under a reparenting window manager)."""
        for _ in range(64):
            parent, _children = self.tree(w)
            if parent is None or parent == self.root or parent == 0:
                return w
            w = parent
        return w

    def server_stacking(self):
        """The root's children, bottom to top."""
        return self.tree(self.root)[1]

    def close(self):
        self.x.XCloseDisplay(self.dpy)


def client_stacking(s):
    out = s.xprop("-root", "_NET_CLIENT_LIST_STACKING")
    return [int(w, 16) for w in out.partition("#")[2].replace(",", " ").split()]


def active_window(s):
    out = s.xprop("-root", "_NET_ACTIVE_WINDOW")
    try:
        # xfwm4 writes two values (the window and 0).
        return int(out.partition("#")[2].split(",")[0], 16)
    except (IndexError, ValueError):
        return None


def above(order, top, bottom):
    return top in order and bottom in order and order.index(top) > order.index(bottom)


def overlay_over_game(s, x, overlay, game):
    """Whether the window manager and the server both stack the overlay above the game."""
    frames = x.server_stacking()
    return (above(client_stacking(s), overlay, game) and
            above(frames, x.top_level(overlay), x.top_level(game)))


def describe(s, x, overlay, game):
    frames = x.server_stacking()
    return (f"client stacking {[hex(w) for w in client_stacking(s)]}, overlay frame at "
            f"{frames.index(x.top_level(overlay)) if x.top_level(overlay) in frames else None}, game frame at "
            f"{frames.index(x.top_level(game)) if x.top_level(game) in frames else None} of {len(frames)}, "
            f"active {hex(active_window(s) or 0)}, overlay {s.xprop('-id', hex(overlay), '_NET_WM_STATE', 'WM_TRANSIENT_FOR')!r}")


def run_wm(c, exe, standin_exe, wm):
    with Session(exe, wm=wm) as s:
        overlay = int(s.wait_for(lambda: s.find_window(TITLE), what="the overlay window"), 16)
        record_events(s, "appraise-item", "appraise-hint", "open-dump-bar")
        x = _X(s.display)
        try:
            for fullscreen, pinned in CASES:
                what = f"{wm}, game {'fullscreen' if fullscreen else 'windowed'}, {'pinned' if pinned else 'unpinned'}"
                s.invoke("set_always_on_top", {"pinned": pinned})
                s.invoke("hide_overlay")
                s.wait_for(lambda: not s.viewable(overlay), what="the overlay to be hidden")
                game = Standin(standin_exe, s.env, ["--fullscreen", "1" if fullscreen else "0"])
                try:
                    gid = int(game.window, 16)
                    s.wait_for(lambda: active_window(s) == gid and game.has_focus(), what=f"{what}: the game active")
                    if fullscreen:
                        s.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in s.xprop("-id", game.window, "_NET_WM_STATE"),
                                   what=f"{what}: the game fullscreen")
                    game.send("item " + json.dumps(ITEM))
                    before = len(events(s, "appraise-item"))
                    game.press("ctrl+d", 60)
                    wait_event(s, "appraise-item", before + 1)
                    s.wait_for(lambda: s.viewable(overlay), what=f"{what}: the overlay shown")
                    settle(WM_SETTLE)  # a late restack or activation by the window manager shows by now
                    c.check(overlay_over_game(s, x, overlay, gid), f"{what}: the overlay is above the game",
                            describe(s, x, overlay, gid))
                    c.equal(active_window(s), gid, f"{what}: the game stays the active window")
                    c.check(game.has_focus(), f"{what}: the game keeps the input focus")

                    # The game comes back in front (the player clicks it): the next Ctrl+D shows the card again.
                    game.send("activate")
                    s.wait_for(lambda: active_window(s) == gid, what=f"{what}: the game active again")
                    before = len(events(s, "appraise-item"))
                    game.press("ctrl+d", 60)
                    wait_event(s, "appraise-item", before + 1)
                    settle(WM_SETTLE)  # a late restack or activation by the window manager shows by now
                    c.check(overlay_over_game(s, x, overlay, gid), f"{what}: a second Ctrl+D shows it above again",
                            describe(s, x, overlay, gid))
                    c.equal(active_window(s), gid, f"{what}: the game stays active after the second Ctrl+D")

                    if fullscreen and not pinned:
                        # Pinning from the page while the game is in front keeps it above the game.
                        c.equal(s.invoke("set_always_on_top", {"pinned": True}), {"ok": True}, f"{what}: pin")
                        game.send("activate")
                        s.wait_for(lambda: active_window(s) == gid, what=f"{what}: the game active after pinning")
                        settle(WM_SETTLE)  # a late restack by the window manager shows by now
                        c.check(overlay_over_game(s, x, overlay, gid), f"{what}: pinned, it stays above the game",
                                describe(s, x, overlay, gid))
                        c.check(game.has_focus(), f"{what}: pinned, the game keeps the input focus")
                finally:
                    game.stop()

            # Pinned before the game is in front: the game going fullscreen and active does not cover it.
            what = f"{wm}, pinned before the game starts"
            s.invoke("set_always_on_top", {"pinned": False})
            s.activate_window(overlay)
            s.wait_for(lambda: active_window(s) == overlay, what=f"{what}: the overlay active")
            c.equal(s.invoke("set_always_on_top", {"pinned": True}), {"ok": True}, f"{what}: pin")
            game = Standin(standin_exe, s.env, ["--fullscreen", "1"])
            try:
                gid = int(game.window, 16)
                s.wait_for(lambda: active_window(s) == gid and game.has_focus(), what=f"{what}: the game active")
                s.wait_for(lambda: "_NET_WM_STATE_FULLSCREEN" in s.xprop("-id", game.window, "_NET_WM_STATE"),
                           what=f"{what}: the game fullscreen")
                settle(WM_SETTLE)  # a late restack by the window manager over the overlay shows by now
                c.check(overlay_over_game(s, x, overlay, gid), f"{what}: the overlay is above the game",
                        describe(s, x, overlay, gid))
                c.equal(active_window(s), gid, f"{what}: the game stays the active window")
                c.check(game.has_focus(), f"{what}: the game keeps the input focus")
            finally:
                game.stop()

            # The overlay itself in front: its title names the game, but it is not the game.
            game = Standin(standin_exe, s.env, ["--title", "Terminal"])
            try:
                s.invoke("set_always_on_top", {"pinned": False})
                # Alt+F from another window: the overlay comes to the front with the focus.
                gid = int(game.window, 16)
                s.wait_for(lambda: active_window(s) == gid, what=f"{wm}: the other window active")
                before = len(events(s, "open-dump-bar"))
                game.press("alt+f", 60)
                wait_event(s, "open-dump-bar", before + 1)
                c.check(s.wait_for(lambda: active_window(s) == overlay, timeout=5, what=f"{wm}: Alt+F focusing"),
                        f"{wm}: Alt+F makes the overlay the active window")
                c.check(overlay_over_game(s, x, overlay, gid), f"{wm}: Alt+F brings the overlay to the front",
                        describe(s, x, overlay, gid))
                s.activate_window(overlay)
                s.wait_for(lambda: active_window(s) == overlay, what=f"{wm}: the overlay active")
                game.send("item " + json.dumps(ITEM))
                game.send("own " + json.dumps(ITEM))
                before = len(events(s, "appraise-hint"))
                game.press("ctrl+d", 60)
                hint = wait_event(s, "appraise-hint", before + 1)[-1]
                c.equal(hint["payload"], NOT_IN_GAME_HINT, f"{wm}: Ctrl+D with the overlay in front gives the hint")
                c.equal(s.invoke("set_hideout_hotkey", {"enabled": True}), {"ok": True}, f"{wm}: F5 on")
                s.eval("(window.__typed = '', document.addEventListener('keydown', e => window.__typed += e.key), 1)")
                game.press("F5", 50)
                c.stays(lambda: s.eval("window.__typed"), "", f"{wm}: F5 with the overlay in front types nothing into it")
                s.invoke("set_hideout_hotkey", {"enabled": False})
            finally:
                game.stop()
        finally:
            x.close()


def main():
    exe, standin_exe, wms = sys.argv[1], sys.argv[2], sys.argv[3:]
    c = Checks()
    for wm in wms:
        start = time.time()
        run_wm(c, exe, standin_exe, wm)
        print(f"{wm}: {time.time() - start:.1f} s")
    c.exit()


if __name__ == "__main__":
    main()
