#!/usr/bin/env python3
"""Burst benchmark of the Trade2 search against the stand-in.

Starts scripts/dev_sites/trade2_standin.py on a free port with the given rules, runs the native
bench_trade2_burst program (60 searches one after another through the real search code) and prints its
figures with the stand-in's own count of what it received and refused.

  python3 tools/bench_trade2.py [--bin build/ci/src/trade2/bench_trade2_burst] [--rules 8:10:60,15:60:120,60:300:1800]
                                [--count 60] [--wait-out]
"""
import argparse
import json
import os
import subprocess
import sys
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def parse_rules(text):
    rules = []
    for piece in text.split(","):
        parts = piece.strip().split(":")
        if len(parts) >= 2 and all(p.isdigit() for p in parts):
            rules.append((int(parts[0]), int(parts[1])))
    return rules


def least_time(count, search_rules, fetch_rules):
    """Seconds from the first search to the last one that the rules allow, with instant replies: each
    search and its fetch at the earliest moment every rule has room ("limit" requests in any window of
    "period" seconds), one call after the other."""
    searches, fetches = [], []
    for i in range(count):
        s = fetches[-1] if fetches else 0.0
        for limit, period in search_rules:
            if i >= limit:
                s = max(s, searches[i - limit] + period)
        f = s
        for limit, period in fetch_rules:
            if i >= limit:
                f = max(f, fetches[i - limit] + period)
        searches.append(s)
        fetches.append(f)
    return fetches[-1] if fetches else 0.0


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--bin", default=os.path.join(ROOT, "build", "ci", "src", "trade2", "bench_trade2_burst"))
    p.add_argument("--rules", default="8:10:60,15:60:120,60:300:1800")
    p.add_argument("--fetch-rules", default="12:4:10,16:12:300")
    p.add_argument("--count", type=int, default=60)
    p.add_argument("--wait-out", action="store_true", help="wait out each cooldown as the page's re-run does")
    args = p.parse_args()
    if not os.access(args.bin, os.X_OK):
        sys.exit("no benchmark program at %s (build the target bench_trade2_burst)" % args.bin)

    standin = subprocess.Popen(
        [sys.executable, os.path.join(ROOT, "scripts", "dev_sites", "trade2_standin.py"), "--port", "0", "--quiet",
         "--rules", args.rules, "--fetch-rules", args.fetch_rules],
        stdout=subprocess.PIPE, text=True)
    try:
        line = standin.stdout.readline()
        base = line.strip().split(" ")[-1]
        if not base.startswith("http://"):
            sys.exit("the stand-in did not start: %r" % line)
        cmd = [args.bin, base, str(args.count)] + (["--wait-out"] if args.wait_out else [])
        out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout.strip()
        with urllib.request.urlopen(base + "/_standin/stats") as r:
            stats = json.load(r)
        print("rules %s%s" % (args.rules, "  (cooldowns waited out)" if args.wait_out else ""))
        print(out)
        print("stand-in received %d searches, refused %d with 429, answered %d fetches"
              % (stats["searches"], stats["refused"], stats["fetches"]))
        least = least_time(args.count, parse_rules(args.rules), parse_rules(args.fetch_rules))
        elapsed = float(out.rsplit("elapsed ", 1)[-1].rstrip("s")) if "elapsed " in out else float("nan")
        print("least time the rules allow %.1fs, elapsed %.1fs (%.2f x)"
              % (least, elapsed, elapsed / least if least else float("nan")))
    finally:
        standin.terminate()
        standin.wait()


if __name__ == "__main__":
    main()
