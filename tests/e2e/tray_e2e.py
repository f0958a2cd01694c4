#!/usr/bin/env python3
"""The tray icon against a StatusNotifierWatcher stand-in on the test's session bus: the item registers (at
start, and again when a watcher appears later), its properties and menu are right, Activate (a left click)
shows the hidden window while a right or middle click does not, the menu's clicks reach the page and the
window, and "quit" ends the program with exit code 0.

usage: tray_e2e.py PROGRAM TRAY_WATCHER TRAY_PNG"""
import os
import re
import struct
import subprocess
import sys
import threading
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TITLE, Checks, Session, _end, record_events, recorded  # noqa: E402

TOOLTIP = "Tarvik Companion \u2014 Path of Exile 2 (Ctrl+D / Alt+F)"
ITEM = "org.kde.StatusNotifierItem"
MENU_ITEMS = [
    ("open", "Open Tarvik Appraiser (Ctrl+D)"),
    ("dump", "Stash Sweep Regex (Alt+F)"),
    ("refresh", "Refresh Economy & Builds"),
    ("quit", "Quit Tarvik Companion"),
]
# Menu item, the event the page receives, whether the hidden window comes back.
MENU_CASES = [
    ("refresh", "refresh-feeds", False),
    ("open", "open-appraiser", True),
    ("dump", "open-dump-bar", True),
]

class Watcher:
    """The watcher stand-in: started on the session's bus, its lines collected."""

    def __init__(self, exe, env):
        self.lines = []
        self.proc = subprocess.Popen([exe], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
        self.ready = threading.Event()
        threading.Thread(target=self._read, daemon=True).start()
        if not self.ready.wait(30):
            self.stop()
            raise RuntimeError("the watcher stand-in did not start")

    def _read(self):
        for raw in self.proc.stdout:
            line = raw.decode(errors="replace").strip()
            self.lines.append(line)
            if line == "READY":
                self.ready.set()

    def registrations(self):
        return [line.split()[1:] for line in self.lines if line.startswith("REGISTERED ")]

    def stop(self):
        _end(self.proc.pid)
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        self.proc.stdout.close()


class TraySession(Session):
    """A session whose bus holds a watcher before the program starts."""

    def __init__(self, exe, watcher_exe, **kw):
        self.watcher_exe = watcher_exe
        self.watcher = None
        super().__init__(exe, **kw)

    def launch(self, args=None):
        if self.watcher is None:
            self.watcher = Watcher(self.watcher_exe, self.env)
        return super().launch(args)

    def stop(self):
        if self.watcher is not None:
            self.watcher.stop()
            self.watcher = None
        super().stop()

    def gdbus(self, *args):
        return subprocess.run(["gdbus", "call", "--session", *args], env=self.env, capture_output=True,
                              encoding="utf-8", errors="replace", timeout=30)


def png_rgba(path):
    """The pixels of an 8-bit RGBA, non-interlaced PNG: (width, height, bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert (depth, colour, body[12]) == (8, 6, 0), "tray.png is not 8-bit RGBA non-interlaced"
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, out = zlib.decompress(idat), width * 4, bytearray()
    prev = bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        out += line
        prev = line
    return width, height, bytes(out)


def main():
    exe, watcher_exe, png = sys.argv[1], sys.argv[2], sys.argv[3]
    c = Checks()
    with TraySession(exe, watcher_exe, wm=True) as s:
        regs = s.wait_for(lambda: s.watcher.registrations(), what="the item to register")
        c.equal(len(regs), 1, "the item registers once")
        sender, service = regs[0]
        c.check(re.fullmatch(rf"org\.kde\.StatusNotifierItem-{s.program.pid}-\d+", service),
                "registered under org.kde.StatusNotifierItem-<pid>-<n>", service)
        owner = s.gdbus("--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                        "--method", "org.freedesktop.DBus.GetNameOwner", service).stdout
        c.check(f"'{sender}'" in owner, "the registered name belongs to the program", owner)

        def prop(name):
            r = s.gdbus("--dest", service, "--object-path", "/StatusNotifierItem", "--method",
                        "org.freedesktop.DBus.Properties.Get", ITEM, name)
            return r.stdout.strip() if r.returncode == 0 else "ERROR " + r.stderr.strip()

        for name, expected in [("Category", "(<'ApplicationStatus'>,)"), ("Status", "(<'Active'>,)"),
                               ("Title", "(<''>,)"), ("ItemIsMenu", "(<false>,)"),
                               ("Menu", "(<objectpath '/MenuBar'>,)"),
                               ("ToolTip", f"(<('', @a(iiay) [], '{TOOLTIP}', '')>,)")]:
            c.equal(prop(name), expected, f"property {name}")
        c.check(re.fullmatch(r"\(<'[^']+'>,\)", prop("Id")), "property Id is set", prop("Id"))

        pixmap = re.fullmatch(r"\(<\[\((\d+), (\d+), \[byte ([^\]]*)\]\)\]>,\)", prop("IconPixmap"))
        if c.check(pixmap, "IconPixmap holds one image", prop("IconPixmap")[:200]):
            c.equal((int(pixmap[1]), int(pixmap[2])), (64, 64), "IconPixmap is 64 x 64")
            got = bytes(int(b, 16) for b in pixmap[3].split(", "))
            w, h, rgba = png_rgba(png)
            argb = b"".join(rgba[i + 3:i + 4] + rgba[i:i + 3] for i in range(0, len(rgba), 4))
            c.check(got == argb, "IconPixmap is the tray image as ARGB32, big-endian",
                    f"{len(got)} bytes, first difference at byte "
                    f"{next((i for i, (a, b) in enumerate(zip(got, argb)) if a != b), min(len(got), len(argb)))}")

        layout = s.gdbus("--dest", service, "--object-path", "/MenuBar", "--method",
                         "com.canonical.dbusmenu.GetLayout", "0", "int32 -1", "@as []").stdout
        children = re.findall(r"<\((\d+), \{([^}]*)\}, @av \[\]\)>", layout)
        labels = [re.search(r"'label': <'(.*?)'>", props) for _, props in children]
        c.equal([m[1] if m else None for m in labels], [label for _, label in MENU_ITEMS], "menu items in order")
        c.check(all("'enabled': <false>" not in props for _, props in children), "every item enabled", layout)
        menu_id = {item: int(children[i][0]) for i, (item, _) in enumerate(MENU_ITEMS) if i < len(children)}

        wid = s.wait_for(lambda: s.find_window(TITLE), what="the window")
        s.wait_for(lambda: s.viewable(wid), what="the window to be mapped")
        c.equal(len(record_events(s, *(event for _, event, _ in MENU_CASES))), 3, "page records the tray's events")

        def hide():
            c.equal(s.invoke("hide_overlay"), {"ok": None}, "hide_overlay")
            s.wait_for(lambda: s.xwininfo(wid).get("Map State") == "IsUnMapped", what="the window to be hidden")

        def call_item(method, *args):
            return s.gdbus("--dest", service, "--object-path", "/StatusNotifierItem", "--method",
                           f"{ITEM}.{method}", *args).returncode

        # A right or middle click leaves the window hidden; a left click (Activate) brings it back.
        hide()
        c.equal(call_item("ContextMenu", "10", "10"), 0, "ContextMenu answered")
        c.equal(call_item("SecondaryActivate", "10", "10"), 0, "SecondaryActivate answered")
        c.equal(call_item("Scroll", "1", "vertical"), 0, "Scroll answered")
        c.stays(lambda: s.xwininfo(wid).get("Map State"), "IsUnMapped", "other clicks leave the window hidden")
        c.equal(call_item("Activate", "10", "10"), 0, "Activate answered")
        c.check(s.wait_for(lambda: s.viewable(wid), what="Activate to show it"),
                "Activate shows the hidden window")

        def click(item):
            if item not in menu_id:
                return "no such item"
            return s.gdbus("--dest", service, "--object-path", "/MenuBar", "--method",
                           "com.canonical.dbusmenu.Event", str(menu_id[item]), "clicked", "<int32 0>",
                           "0").returncode

        for item, event, shows in MENU_CASES:
            hide()
            mark = len(recorded(s))
            if not c.equal(click(item), 0, f"menu click on {item} answered"):
                continue
            def names():
                return [e["name"] for e in recorded(s)[mark:]]
            got = s.wait_for(lambda: event in names() and names(), what=f"{event} after {item}")
            c.equal(got, [event], f"{item}: the page receives {event} only")
            if shows:
                c.check(s.wait_for(lambda: s.viewable(wid), what=f"{item} to show the window"),
                        f"{item} shows the window")
            else:
                c.equal(s.xwininfo(wid).get("Map State"), "IsUnMapped", f"{item} leaves the window hidden")

        # A watcher that appears later (a tray host started after the program) gets the item again.
        s.watcher.stop()
        s.watcher = Watcher(watcher_exe, s.env)
        again = s.wait_for(lambda: s.watcher.registrations(), what="the item to register with the new watcher")
        c.equal(again, [[sender, service]], "the item registers with a watcher that appears later")

        click("quit")
        try:
            code = s.wait_exit(timeout=30)
        except subprocess.TimeoutExpired:
            code = "still running"
        c.equal(code, 0, "quit ends the program with exit code 0")
    c.exit()


if __name__ == "__main__":
    main()
