#!/usr/bin/env python3
"""Single instance: a second start hands its arguments to the running program and exits 0 without a
second window; a link handed over while the page loads or reloads reaches the page once; an over-long
hand-over is refused at once; a socket left by a killed instance does not stop the next start."""
import glob
import json
import os
import signal
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TITLE, Checks, Session, exe_from_argv, record_events, recorded  # noqa: E402


def windows(s):
    out = s.x("xwininfo", "-root", "-tree", check=False)
    return sum(1 for line in out.splitlines() if f'"{TITLE}"' in line)


def links(s):
    """The "deep-link-sync" payloads the page recorded."""
    return [e["payload"] for e in recorded(s, "deep-link-sync")]


def delivered_links(s):
    """The "deep-link-sync" payloads handed to the page, in order (also to a document since replaced)."""
    return s.delivered("deep-link-sync")


def instance_listening(s):
    """Whether the running instance accepts hand-overs on its socket (a stale socket refuses them)."""
    for path in glob.glob(os.path.join(s.env["XDG_RUNTIME_DIR"], "*.sock")):
        probe = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            probe.connect(path)
            return True
        except OSError:
            pass
        finally:
            probe.close()
    return False


def main():
    c = Checks()
    with Session(exe_from_argv(), wm=True) as s:
        s.wait_for(lambda: s.find_window(TITLE), what="the window")
        before = windows(s)
        record_events(s, "deep-link-sync")
        link = "tarvik://sync?build=druid/frost-wolf&lvl=60"
        second = s.run_second([link, "--unrelated", "TARVIK://sync?build=x"], effect=lambda: links(s),
                              what="deep-link-sync")
        c.equal(second.returncode, 0, "second start exits 0")
        c.check(second.seconds < 15, "second start ends promptly", second.seconds)
        c.check(bool(second.effect), "hand-over reached the running instance")
        c.stays(lambda: windows(s), before, "no second window")
        c.check(s.program.poll() is None, "first instance still runs")
        c.equal(s.eval("1 + 1"), 2, "first instance still answers")
        c.stays(lambda: links(s), [link], "one deep-link-sync with the link's full text")

        # A running instance that does not answer (stopped): the second start gives up, says why and exits
        # non-zero; its arguments are not acted on once the instance runs again.
        os.kill(s.program.pid, signal.SIGSTOP)
        t0 = time.time()
        stuck = s.run_second(["tarvik://late"])
        os.kill(s.program.pid, signal.SIGCONT)
        c.check(stuck.returncode != 0, "second start fails when the instance does not answer", stuck.returncode)
        c.check(time.time() - t0 < 20, "and gives up in time", time.time() - t0)
        c.check(b"did not take the arguments" in stuck.stderr, "the failure is reported", stuck.stderr)
        c.stays(lambda: links(s), [link], "the abandoned hand-over is not delivered late")

        # Arguments longer than the hand-over takes: refused at once, with a clear message.
        t0 = time.time()
        # (Ten links, as one argument may not exceed 128 KiB.)
        too_long = s.run_second(["tarvik://sync?build=" + "a" * (110 << 10)] * 10)
        c.check(too_long.returncode != 0, "an over-long hand-over fails", too_long.returncode)
        c.check(time.time() - t0 < 5, "and is refused at once", time.time() - t0)
        c.check(b"too long to hand to the running Tarvik Companion" in too_long.stderr, "the refusal says why",
                too_long.stderr[-300:])

        # A link handed over while no page listens (the window shows a document of the program's own that
        # is not the page, as during a reload) is kept, and reaches the page once it is back and listens.
        before = len(delivered_links(s))
        home = s.eval("location.href")
        away_link = "tarvik://sync?build=druid/frost-wolf&lvl=30"
        s.eval("location.href = location.origin + '/tarvik-icon.webp', true")
        s.wait_for(lambda: s.eval("location.pathname") == "/tarvik-icon.webp", what="the page to be away")
        away = s.run_second([away_link])
        c.equal(away.returncode, 0, "second start while the page is away exits 0")
        c.stays(lambda: len(delivered_links(s)), before, "nothing is delivered while no page listens")
        s.eval("location.href = %s, true" % json.dumps(home))
        s.wait_for(lambda: len(delivered_links(s)) > before, timeout=30, what="the kept link")
        c.stays(lambda: delivered_links(s)[before:], [away_link], "the kept link reaches the page once")

        # A killed instance leaves its socket behind; the next start takes over cleanly. A link handed over
        # while that start's page is still loading reaches the page once it listens.
        os.kill(s.program.pid, signal.SIGKILL)
        s.program.wait(10)
        early_link = "tarvik://sync?build=frost-wolf&lvl=45"
        early = {}

        def hand_over_while_loading():
            try:
                s.wait_for(lambda: instance_listening(s), timeout=30, interval=0.005, what="the instance socket")
                early["second"] = s.run_second([early_link])
                early["at"] = time.time()
            except Exception as e:  # reported by the checks below
                early["error"] = e

        helper = threading.Thread(target=hand_over_while_loading)
        helper.start()
        s.launch()
        helper.join(60)
        c.check("second" in early, "the early second start ran", early.get("error"))
        if "second" in early:
            c.equal(early["second"].returncode, 0, "second start while the page loads exits 0")
            c.check(early["at"] <= s.ready_at, "it handed over before the page had loaded",
                    (early["at"], s.ready_at))
        c.equal(s.eval("document.title"), TITLE, "start after a killed instance")
        s.wait_for(lambda: delivered_links(s), timeout=30, what="the early link")
        c.stays(lambda: delivered_links(s), [early_link], "the link handed over while the page loaded arrives once")
        again = s.run_second([])
        c.equal(again.returncode, 0, "second start of the new instance exits 0")
    c.exit()


if __name__ == "__main__":
    main()
