"""Shared pieces of the capture end-to-end tests and benchmark: the game stand-in process and its item."""
import os
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import _end  # noqa: E402

ITEM = "Item Class: Rings\nRarity: Rare\nDoom Loop\nRuby Ring\n--------\nItem Level: 81\n"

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

    def keys_released(self, since, until_ms, timeout=20.0):
        """The key events the game received from `since` on, once the clock has passed `until_ms` (when the
        stand-in releases a held combination) and every key the game saw pressed is released again; at the
        timeout, as they are (the checks then say what is wrong)."""
        deadline = time.time() + timeout
        while True:
            keys = self.keys_since(since)
            released = all(keys.count("release " + k[6:]) >= keys.count(k) for k in keys if k.startswith("press "))
            if (time.time() * 1000 >= until_ms and released) or time.time() >= deadline:
                return keys
            time.sleep(0.02)

    def wait_keyboard(self, timeout=30.0):
        """Returns once keys pressed through XTest reach the stand-in's window: a Shift tap (no hotkey's
        part alone), repeated until the stand-in reports it."""
        deadline = time.time() + timeout
        while True:
            mark = self.mark()
            self.press("shift", 20)
            try:
                self.wait(lambda l: l == "key release Shift_L", 1.0, mark)
                return
            except TimeoutError:
                if time.time() >= deadline:
                    raise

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

