#!/usr/bin/env python3
"""Lifecycle: hiding keeps the program running, restart re-executes it, local storage survives a new start,
closing window main ends the program with exit code 0."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TITLE, Checks, Session, exe_from_argv  # noqa: E402


def main():
    c = Checks()
    exe = exe_from_argv()
    with Session(exe, wm=True) as s:
        wid = s.wait_for(lambda: s.find_window(TITLE), what="the window")
        s.wait_for(lambda: s.viewable(wid), what="the window to be mapped")

        c.equal(s.invoke("hide_overlay"), {"ok": None}, "hide_overlay replies null")
        s.wait_for(lambda: not s.viewable(wid), what="the window to be hidden")
        c.stays(lambda: s.program.poll(), None, "hidden window keeps the program running")
        c.equal(s.invoke("plugin:window|show"), {"ok": None}, "show replies null")
        s.wait_for(lambda: s.viewable(wid), what="the window to be shown again")

        c.equal(s.invoke("minimize_overlay"), {"ok": None}, "minimize_overlay replies null")
        s.wait_for(lambda: s.invoke("plugin:window|is_minimized") == {"ok": True}, what="the window to be minimised")
        s.invoke("plugin:window|unminimize")
        s.wait_for(lambda: s.invoke("plugin:window|is_minimized") == {"ok": False}, what="the window to be restored")

        # Local storage is kept in the data folder: it survives restart and a new start.
        s.eval("(localStorage.setItem('tarvik_e2e_v1', 'kept'), 1)")
        pid = s.program.pid
        s.expect_restart()
        # The restart is asked for a little later, so that this eval's reply leaves before the program re-executes.
        s.eval("(setTimeout(() => window.webkit.messageHandlers.tarvik.postMessage({cmd: 'plugin:process|restart', args: {}}), 800), 1)")
        s.wait_ready()
        c.equal(s.program.pid, pid, "restart re-executes the same process")
        c.equal(s.eval("localStorage.getItem('tarvik_e2e_v1')"), "kept", "local storage after restart")

        # Closing the window (the window manager's close) ends the program with 0.
        wid = s.wait_for(lambda: s.find_window(TITLE), what="the window after restart")
        s.wait_for(lambda: s.viewable(wid), what="the window to be mapped after restart")
        s.wait_stored("tarvik_e2e_v1")
        s.close_window(wid)
        c.equal(s.wait_exit(timeout=20), 0, "closing window main exits with 0")

        s.launch()
        c.equal(s.eval("localStorage.getItem('tarvik_e2e_v1')"), "kept", "local storage after a new start")

    # Start-up failure: no display to open.
    with tempfile.TemporaryDirectory() as tmp:
        os.chmod(tmp, 0o700)
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env.update(XDG_RUNTIME_DIR=tmp, HOME=tmp)
        r = subprocess.run([exe], env=env, capture_output=True, text=True, timeout=60)
        c.check(r.returncode != 0, "start-up failure exits non-zero", r.returncode)
        c.check("error while running Tarvik Companion: no X11 display" in r.stderr and "DISPLAY is not set" in r.stderr,
                "start-up failure message", r.stderr[-500:])
    c.exit()


if __name__ == "__main__":
    main()
