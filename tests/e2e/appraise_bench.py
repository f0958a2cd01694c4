#!/usr/bin/env python3
"""Benchmark (run by hand, inside `unshare -n`): the appraisal card in the real program against the sample
data site. Prints (1) the time from an "appraise-item" event to the card painted, median and 95th
percentile over 200 varied items, read from the page's timing marks (with the times to the card's document
being updated and to the start of the frame that draws it beside it), and (2) the whole program's resident
memory (the program and its web-view processes) after start, after 200 and after 1,000 appraisals (and after 600, to show the trend).

    appraise_bench.py PROGRAM [ITEMS]
"""
import glob
import json
import os
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts", "dev_sites"))
from harness import TITLE, Session, _descendants, documents_loaded  # noqa: E402
import data_site  # noqa: E402

FIXTURES = os.path.join(ROOT, "web", "src", "lib", "item", "__fixtures__")

# Sends one item as the native side does and answers with the times to the card updated and painted.
APPRAISE = """(async () => {
  window.__TARVIK_MARKS__ = true;
  performance.clearMarks();
  let frame = null;
  window.__TARVIK_IPC__.dispatch('appraise-item', %s);
  requestAnimationFrame(() => (frame = performance.now()));
  const at = (name) => performance.getEntriesByName(name)[0];
  for (let i = 0; i < 400; i++) {
    const painted = at('tarvik:card-painted');
    if (painted) {
      const start = at('tarvik:appraise-item').startTime;
      return {updated: at('tarvik:card-updated').startTime - start, frame: frame - start, painted: painted.startTime - start};
    }
    await new Promise((r) => setTimeout(r, 5));
  }
  return null;
})()"""


def items(count):
    """Varied item texts: every fixture, each copy with its own note so that every text is new."""
    texts = []
    for path in sorted(glob.glob(os.path.join(FIXTURES, "*.txt"))):
        with open(path, encoding="utf-8") as f:
            texts.append(f.read().rstrip("\n"))
    return [f"{texts[i % len(texts)]}\n--------\nNote: ~price {i + 1} exalted" for i in range(count)]


def rss_mb(pid):
    total = 0
    for p in [pid, *_descendants(pid)]:
        try:
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def settle(s):
    """Lets the page and the web view finish their work and collect garbage before a reading."""
    s.eval("(async () => { await new Promise((r) => setTimeout(r, 1500)); return 1; })()")
    time.sleep(1.5)


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100 * (len(ordered) - 1))))]


def main():
    exe = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    site = data_site.make_server(port=47801)
    threading.Thread(target=site.serve_forever, daemon=True).start()
    try:
        with Session(exe, wm=True) as s:
            s.wait_for(lambda: s.find_window(TITLE), what="the overlay window")
            s.wait_for(lambda: documents_loaded(s), timeout=30, what="the documents")
            pid = s.program.pid
            settle(s)
            memory = [("after start", rss_mb(pid))]
            texts = items(1000)
            updated, frame, painted = [], [], []
            for i, text in enumerate(texts):
                t = s.eval(APPRAISE % json.dumps(text))
                if t and i < count:
                    updated.append(t["updated"])
                    frame.append(t["frame"])
                    painted.append(t["painted"])
                if i + 1 in (200, 600, 1000):
                    settle(s)
                    memory.append((f"after {i + 1} appraisals", rss_mb(pid)))
    finally:
        site.shutdown()
    print(f'"appraise-item" to card over {len(painted)} items: painted median {statistics.median(painted):.1f} ms, '
          f"p95 {percentile(painted, 95):.1f} ms; document updated median {statistics.median(updated):.1f} ms, "
          f"p95 {percentile(updated, 95):.1f} ms; frame begun median {statistics.median(frame):.1f} ms, "
          f"p95 {percentile(frame, 95):.1f} ms")
    for what, mb in memory:
        print(f"resident memory {what}: {mb:.1f} MB")


if __name__ == "__main__":
    main()
