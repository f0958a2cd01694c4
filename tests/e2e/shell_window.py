#!/usr/bin/env python3
"""The window and the bridge: geometry and decorations from the configuration, the embedded page, a
command's round trip, rejections, events delivered to listeners, and always-on-top under a window manager."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TITLE, Checks, Session, exe_from_argv, record_events, recorded  # noqa: E402


def pings(s):
    return [e["payload"] for e in recorded(s, "e2e-ping")]


def main():
    c = Checks()
    with Session(exe_from_argv(), wm=True) as s:
        wid = s.wait_for(lambda: s.find_window(TITLE), what="the window")
        info = s.wait_for(lambda: (lambda i: i if i.get("Map State") == "IsViewable" else None)(s.xwininfo(wid)),
                          what="the window to be mapped")
        c.equal((info.get("Width"), info.get("Height")), ("700", "880"), "window size 700 x 880")
        x, y = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
        c.check(abs(x - (1920 - 700) // 2) <= 2 and abs(y - (1080 - 880) // 2) <= 2, "window centred", f"at {x},{y}")
        c.check("0, 0, 0, 0" in s.xprop("-id", wid, "_NET_FRAME_EXTENTS"), "no frame around the window",
                s.xprop("-id", wid, "_NET_FRAME_EXTENTS"))
        hints = s.xprop("-id", wid, "WM_NORMAL_HINTS")
        c.check("minimum size: 540 by 440" in hints, "minimum size 540 x 440", hints)
        c.check("_NET_WM_STATE_SKIP_TASKBAR" not in s.xprop("-id", wid, "_NET_WM_STATE"), "taskbar entry")
        c.check(TITLE in s.xprop("-id", wid, "_NET_WM_NAME"), "title")
        c.check(s.xwininfo(wid).get("Depth") == "32", "RGBA visual for transparency", s.xwininfo(wid).get("Depth"))

        # The embedded page.
        c.equal(s.eval("location.href"), "tarvik-app://localhost/index.html", "page address")
        c.equal(s.eval("document.title"), TITLE, "page document")
        c.check(s.wait_for(lambda: s.eval("document.querySelectorAll('#app *').length") > 0, what="the page to mount"),
                "page script ran")
        c.equal(s.eval("fetch('/fonts/inter-latin.woff2').then(r => r.arrayBuffer()).then(b => b.byteLength > 1000)"),
                True, "page files served")
        c.equal(s.eval("fetch('/no-such-file.js').then(r => r.ok, () => 'refused')"), "refused", "unknown file refused")

        # Commands: round trip, rejections.
        c.equal(s.invoke("set_always_on_top", {"pinned": True}), {"ok": True}, "set_always_on_top(true) replies true")
        s.wait_for(lambda: "_NET_WM_STATE_ABOVE" in s.xprop("-id", wid, "_NET_WM_STATE"), what="_NET_WM_STATE_ABOVE")
        c.check(True, "window kept above")
        c.equal(s.invoke("set_always_on_top", {"pinned": False}), {"ok": False}, "set_always_on_top(false) replies false")
        s.wait_for(lambda: "_NET_WM_STATE_ABOVE" not in s.xprop("-id", wid, "_NET_WM_STATE"), what="ABOVE cleared")
        r = s.invoke("set_always_on_top", {"pinned": "true"})
        c.check("err" in r and "`pinned`" in r["err"] and "set_always_on_top" in r["err"], "wrong argument type", r)
        r = s.invoke("Hide_overlay")
        c.check("err" in r and "Hide_overlay" in r["err"], "unknown command rejected naming it", r)
        r = s.invoke("plugin:window|maximize")
        c.check("err" in r and "not allowed" in r["err"], "operation outside the grant refused", r)
        c.equal(s.xwininfo(wid).get("Width"), "700", "refused operation changed nothing")
        r = s.invoke("plugin:opener|open_url", {"url": "file:///etc/passwd"})
        c.check("err" in r and "Not allowed" in r["err"], "opener refuses addresses outside its patterns", r)
        # Granted: the check answers from the release site, or fails with its reason when no data site is up
        # on loopback (other suites may run one beside this one).
        r = s.invoke("plugin:updater|check")
        c.check("ok" in r or r.get("err", "").startswith("Could not reach the update server"), "updater check is granted", r)
        c.equal(s.invoke("plugin:window|inner_size"), {"ok": {"width": 700, "height": 880}}, "window query")
        for bad in ({"x": 1e20, "y": 0}, {"x": 0, "y": -3e9}):
            r = s.invoke("plugin:window|set_position", bad)
            c.check("err" in r and "expected a number from" in r["err"], "out-of-range position refused", r)
        c.equal(s.program.poll(), None, "still running after out-of-range numbers")
        for depth in (1000, 10000):
            r = s.eval("(() => { let v = {}; for (let i = 0; i < %d; i++) v = [v];"
                       " return window.webkit.messageHandlers.tarvik.postMessage({cmd: 'query_trade2', args:"
                       " {league: 'Standard', queryPayload: v, divineEx: 1, chaosEx: 1}})"
                       ".then(r => 'answered', e => String(e && e.message !== undefined ? e.message : e)); })()" % depth)
            c.equal(r, "The message is nested more than 256 levels deep.", "a query nested %d deep is refused" % depth)
        c.equal(s.eval("1 + 1"), 2, "still answering after over-deep messages")

        # The page never navigates away: an external address stays out of the web view.
        s.eval("(location.href = 'file:///etc/hostname', 1)")
        c.stays(lambda: s.eval("location.href"), "tarvik-app://localhost/index.html", "navigation away is dropped")

        # Events: to every listener at the moment of emission.
        r = s.invoke("plugin:event|listen", {"event": "bad name"})
        c.check("err" in r and "invalid" in r["err"], "event name outside the rule refused", r)
        listener = record_events(s, "e2e-ping")[0]
        c.check(isinstance(listener, int), "listen answers an id", listener)
        c.equal(s.invoke("plugin:event|emit", {"event": "e2e-ping", "payload": {"n": 1, "text": "caf\u00e9 \u2014 \u2028"}}),
                {"ok": None}, "emit accepted")
        got = s.wait_for(lambda: pings(s), what="the event")
        c.equal(got, [{"n": 1, "text": "caf\u00e9 \u2014 \u2028"}], "event payload delivered intact")
        s.invoke("plugin:event|unlisten", {"event": "e2e-ping", "id": listener})
        s.invoke("plugin:event|emit", {"event": "e2e-ping", "payload": 2})
        c.stays(lambda: len(pings(s)), 1, "no delivery after unlisten")
    c.exit()


if __name__ == "__main__":
    main()
