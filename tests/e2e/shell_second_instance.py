#!/usr/bin/env python3
"""Single instance: a second start hands its arguments to the running program and exits 0 without a
second window; a socket left by a killed instance does not stop the next start."""
import os
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Checks, Session, exe_from_argv  # noqa: E402

TITLE = "Tarvik Companion \u2014 Path of Exile 2"


def windows(s):
    out = s.x("xwininfo", "-root", "-tree", check=False)
    return sum(1 for line in out.splitlines() if f'"{TITLE}"' in line)


RECORD = """(async () => {
  await window.webkit.messageHandlers.tarvik.postMessage({cmd: 'plugin:event|listen', args: {event: 'deep-link-sync'}});
  window.__links = [];
  const dispatch = window.__TARVIK_IPC__.dispatch;
  window.__TARVIK_IPC__.dispatch = (name, payload) => { if (name === 'deep-link-sync') window.__links.push(payload); return dispatch(name, payload); };
  return true;
})()"""


def main():
    c = Checks()
    with Session(exe_from_argv(), wm=True) as s:
        s.wait_for(lambda: s.find_window(TITLE), what="the window")
        before = windows(s)
        s.eval(RECORD)
        link = "tarvik://sync?build=druid/frost-wolf&lvl=60"
        t0 = time.time()
        second = s.run_second([link, "--unrelated", "TARVIK://sync?build=x"])
        c.equal(second.returncode, 0, "second start exits 0")
        c.check(time.time() - t0 < 15, "second start ends promptly")
        time.sleep(1.0)
        c.equal(windows(s), before, "no second window")
        c.check(s.program.poll() is None, "first instance still runs")
        c.equal(s.eval("1 + 1"), 2, "first instance still answers")
        got = s.wait_for(lambda: s.eval("window.__links.length ? window.__links : null"), what="deep-link-sync")
        time.sleep(0.5)
        c.equal(s.eval("window.__links"), [link], "one deep-link-sync with the link's full text")
        c.check(bool(got), "hand-over reached the running instance")

        # A running instance that does not answer (stopped): the second start gives up, says why and exits
        # non-zero; its arguments are not acted on once the instance runs again.
        os.kill(s.program.pid, signal.SIGSTOP)
        t0 = time.time()
        stuck = s.run_second(["tarvik://late"])
        os.kill(s.program.pid, signal.SIGCONT)
        c.check(stuck.returncode != 0, "second start fails when the instance does not answer", stuck.returncode)
        c.check(time.time() - t0 < 20, "and gives up in time", time.time() - t0)
        c.check(b"did not take the arguments" in stuck.stderr, "the failure is reported", stuck.stderr)
        time.sleep(1.0)
        c.equal(s.eval("window.__links"), [link], "the abandoned hand-over is not delivered late")

        # A killed instance leaves its socket behind; the next start takes over cleanly.
        os.kill(s.program.pid, signal.SIGKILL)
        s.program.wait(10)
        s.launch()
        c.equal(s.eval("document.title"), TITLE, "start after a killed instance")
        again = s.run_second([])
        c.equal(again.returncode, 0, "second start of the new instance exits 0")
    c.exit()


if __name__ == "__main__":
    main()
