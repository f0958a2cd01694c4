#!/usr/bin/env python3
"""Benchmark (run by hand): the time from the XTest press of Ctrl+D to the page receiving "appraise-item",
against the game stand-in under Xvfb with openbox. Prints the median, minimum and maximum of 20 runs.

    capture_bench.py PROGRAM STANDIN [RUNS]
"""
import json
import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TITLE, Session, record_events, recorded as events, wait_recorded as wait_event  # noqa: E402
from capture_common import ITEM, Standin  # noqa: E402


def main():
    exe, standin_exe = sys.argv[1], sys.argv[2]
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    with Session(exe, wm=True) as s:
        s.wait_for(lambda: s.find_window(TITLE), what="the overlay window")
        record_events(s, "appraise-item")
        game = Standin(standin_exe, s.env)
        try:
            latencies = []
            for i in range(runs):
                # A different item each time, so that every capture sees a new text.
                game.send("item " + json.dumps(ITEM + f"Note: run {i}\n"))
                before = len(events(s, "appraise-item"))
                sent = game.press("ctrl+d", 40)
                got = wait_event(s, "appraise-item", before + 1)[-1]
                latencies.append(got["t"] - sent)
                time.sleep(0.3)
        finally:
            game.stop()
    print(f"Ctrl+D to appraise-item over {runs} runs: median {statistics.median(latencies):.1f} ms, "
          f"min {min(latencies):.1f} ms, max {max(latencies):.1f} ms")


if __name__ == "__main__":
    main()
