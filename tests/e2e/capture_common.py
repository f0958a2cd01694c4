"""Shared pieces of the capture end-to-end test and benchmark: the game stand-in process and the page's
event recorder."""
import json
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import _end  # noqa: E402

TITLE = "Tarvik Companion \u2014 Path of Exile 2"
ITEM = "Item Class: Rings\nRarity: Rare\nDoom Loop\nRuby Ring\n--------\nItem Level: 81\n"

# Wraps the page's event entry and makes sure the native side delivers the capture events to it.
RECORD_EVENTS = """(async () => {
  if (!window.__cap) {
    window.__cap = [];
    const dispatch = window.__TARVIK_IPC__.dispatch;
    window.__TARVIK_IPC__.dispatch = (name, payload) => {
      window.__cap.push({name, payload, t: Date.now()});
      return dispatch(name, payload);
    };
  }
  for (const event of ['appraise-item', 'appraise-hint', 'save-equipped-weapon', 'open-dump-bar', 'deep-link-sync'])
    await window.webkit.messageHandlers.tarvik.postMessage({cmd: 'plugin:event|listen', args: {event}});
  return true;
})()"""


class Standin:
    """The game stand-in (tests/e2e/game_standin.cpp), driven over its standard input."""

    def __init__(self, exe, env, args=()):
        self.proc = subprocess.Popen([exe, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        self.lines = []
        self._cv = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()
        self.window = self.wait(lambda l: l.startswith("ready "), 30).split()[1]

    def _read(self):
        for raw in self.proc.stdout:
            with self._cv:
                self.lines.append(raw.decode(errors="replace").rstrip("\n"))
                self._cv.notify_all()

    def send(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()

    def mark(self):
        with self._cv:
            return len(self.lines)

    def wait(self, pred, timeout=20.0, since=0):
        """The first line from index `since` on that satisfies `pred`."""
        deadline = time.time() + timeout
        with self._cv:
            while True:
                for line in self.lines[since:]:
                    if pred(line):
                        return line
                left = deadline - time.time()
                if left <= 0:
                    raise TimeoutError("the stand-in did not report the awaited line; it said:\n" +
                                       "\n".join(self.lines[since:]))
                self._cv.wait(left)

    def ask(self, command, prefix, timeout=20.0):
        since = self.mark()
        self.send(command)
        return self.wait(lambda l: l.startswith(prefix + " "), timeout, since)[len(prefix) + 1:]

    def keys_since(self, since):
        with self._cv:
            return [l[4:] for l in self.lines[since:] if l.startswith("key ")]

    def press(self, combo, hold_ms):
        """XTest press of `combo`; returns the wall-clock time (ms) right after the press went out."""
        return float(self.ask(f"keys {combo} {hold_ms}", "sent"))

    def has_focus(self):
        return self.ask("focus", "focus") == "1"

    def stop(self):
        try:
            self.send("quit")
            self.proc.wait(5)
        except Exception:  # noqa: BLE001 - it may be gone already
            pass
        if self.proc.poll() is None:
            _end(self.proc.pid)
        self.proc.stdout.close()


def events(s, name=None):
    got = s.eval("window.__cap")
    return [e for e in got if name is None or e["name"] == name]


def wait_event(s, name, count=1, timeout=20.0):
    return s.wait_for(lambda: len(events(s, name)) >= count and events(s, name), timeout=timeout,
                      interval=0.02, what=f"{count} {name} event(s)")
