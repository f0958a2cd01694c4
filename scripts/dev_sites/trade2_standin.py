#!/usr/bin/env python3
"""Trade2 stand-in: the game's trade service on loopback, for development and tests.

Run:  python3 scripts/dev_sites/trade2_standin.py --port 47802
      (--port 0 picks a free port; the first line printed is "trade2 stand-in listening on http://HOST:PORT")

Endpoints (the forms the companion speaks):
  POST /api/trade2/search/poe2/{league}   body: a JSON search; reply {"id", "complexity", "result", "total"}
  GET  /api/trade2/fetch/{id,id,...}?query={search id}
                                          at most 10 ids; reply {"result": [listing or null, ...]}
  GET  /trade2/search/poe2/...            a small HTML page standing in for the browser search

The search is evaluated against made-up listings shaped like the service's (trade2_listings.py): stat
groups ("and", "weight" with its weighted sum), category, rarity, price limit in its own currency, level
requirement, item level, corruption, DPS and rune sockets; sorted by price or by the weighted sum.

Rate limits, in the service's header form and enforced for real across requests (one client: loopback):
  X-Rate-Limit-Policy   trade-search-request-limit / trade-fetch-request-limit
  X-Rate-Limit-Rules    Ip
  X-Rate-Limit-Ip       rules "limit:period:restriction,..."   (search: --rules, fetch: --fetch-rules)
  X-Rate-Limit-Ip-State states "hits:period:restricted-for,..." (hits counted over the rule's period)
  Retry-After           on 429: seconds until the longest running restriction ends
A request that takes a rule past its limit is refused with 429 and restricts that rule for its restriction
time; while any rule is restricted every request is refused with 429 (requests refused during a
restriction are not counted as hits).

Switches (command line, or at run time with POST /_standin/config and a JSON object of the same names):
  delay          seconds to wait before every search and fetch reply (slow service; large = never answers)
  search_delay, fetch_delay   the same for one endpoint only (added to delay)
  bad_json       "search", "fetch" or "both": reply 200 with a body that is not JSON
  search_status  answer every search with this status and a service-style JSON error body
  fetch_status   the same for fetch
  rules, fetch_rules   replace the rate-limit rules ("" switches the limit off)
  total          force the reported total; the result holds at most that many matches (default: every match)
Other control endpoints:
  POST /_standin/reset   forget every hit, restriction and count, keep the switches
  GET  /_standin/stats   {"searches", "fetches", "refused", "search_statuses"}
"""

import argparse
import hashlib
import json
import os
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, unquote, urlsplit

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from trade2_listings import DEFAULT_ICON_BASE, BadQuery, Catalogue, evaluate  # noqa: E402

DEFAULT_RULES = "8:10:60,15:60:120,60:300:1800"
DEFAULT_FETCH_RULES = "12:4:10,16:12:300"
MAX_FETCH_IDS = 10
MAX_RESULT_IDS = 100

def parse_rules(text):
    rules = []
    for piece in text.split(","):
        parts = piece.strip().split(":")
        if len(parts) == 3 and all(p.isdigit() for p in parts):
            rules.append(tuple(int(p) for p in parts))
    return rules


class Limiter:
    """Sliding-window rules with restriction times, as the service applies them per client address."""

    def __init__(self, policy, rules_text):
        self.policy = policy
        self.lock = threading.Lock()
        self.set_rules(rules_text)

    def set_rules(self, rules_text):
        with self.lock:
            self.rules_text = rules_text
            self.rules = parse_rules(rules_text)
            self.hits = []
            self.restricted_until = [0.0] * len(self.rules)

    def reset(self):
        self.set_rules(self.rules_text)

    def check(self, now):
        """Counts one request; gives (allowed, headers)."""
        with self.lock:
            if not self.rules:
                return True, {}
            already = any(until > now for until in self.restricted_until)
            if not already:
                self.hits.append(now)
            longest = max(period for _, period, _ in self.rules)
            self.hits = [t for t in self.hits if now - t < longest]
            counts = [sum(1 for t in self.hits if now - t < period) for _, period, _ in self.rules]
            refused = already
            if not already:
                for i, (limit, _, restriction) in enumerate(self.rules):
                    if counts[i] > limit:
                        self.restricted_until[i] = now + restriction
                        refused = True
            states = []
            for i, (_, period, _) in enumerate(self.rules):
                left = max(0, int(round(self.restricted_until[i] - now)))
                states.append("%d:%d:%d" % (counts[i], period, left))
            headers = {
                "X-Rate-Limit-Policy": self.policy,
                "X-Rate-Limit-Rules": "Ip",
                "X-Rate-Limit-Ip": ",".join("%d:%d:%d" % r for r in self.rules),
                "X-Rate-Limit-Ip-State": ",".join(states),
            }
            if refused:
                wait = max(self.restricted_until) - now
                headers["Retry-After"] = str(max(1, int(wait + 0.999)))
            return not refused, headers


class Standin:
    def __init__(self, args):
        self.lock = threading.Lock()
        self.switches = {
            "delay": args.delay,
            "search_delay": 0.0,
            "fetch_delay": 0.0,
            "bad_json": args.bad_json,
            "search_status": args.search_status,
            "fetch_status": args.fetch_status,
            "total": None,
        }
        self.search_limiter = Limiter("trade-search-request-limit", args.rules)
        self.fetch_limiter = Limiter("trade-fetch-request-limit", args.fetch_rules)
        self.catalogue = Catalogue(getattr(args, "icon_base", DEFAULT_ICON_BASE))
        self.catalogue_lock = threading.Lock()
        self.searches = {}  # search id -> (league, query, ids)
        self.last_query = None  # the body of the last search answered with results
        self.search_log = []  # (league, parsed body or None, status) of the latest searches
        self.stats = {"searches": 0, "fetches": 0, "refused": 0, "search_statuses": {}}

    def reset(self):
        self.search_limiter.reset()
        self.fetch_limiter.reset()
        with self.lock:
            self.stats = {"searches": 0, "fetches": 0, "refused": 0, "search_statuses": {}}

    def configure(self, changes):
        with self.lock:
            for key, value in changes.items():
                if key == "rules":
                    self.search_limiter.set_rules(value)
                elif key == "fetch_rules":
                    self.fetch_limiter.set_rules(value)
                elif key in self.switches:
                    self.switches[key] = value
                else:
                    raise KeyError(key)

    def switch(self, name):
        with self.lock:
            return self.switches[name]

    def count(self, key, status=None):
        with self.lock:
            self.stats[key] += 1
            if status is not None:
                statuses = self.stats["search_statuses"]
                statuses[str(status)] = statuses.get(str(status), 0) + 1

    def log_search(self, league, body, status):
        try:
            query = json.loads(body)
        except ValueError:
            query = None
        with self.lock:
            self.search_log = self.search_log[-499:] + [(league, query, status)]

    def searches_of(self, query):
        """How many of the logged searches carried this body."""
        with self.lock:
            return sum(1 for _, q, _ in self.search_log if q == query)

    def remember(self, search_id, entry):
        with self.lock:
            self.searches[search_id] = entry

    def recall(self, search_id):
        with self.lock:
            return self.searches.get(search_id)


def error_body(status):
    messages = {400: (2, "Invalid query"), 404: (1, "Resource not found"), 429: (3, "Rate limit exceeded"),
                500: (0, "Internal error"), 503: (0, "Service unavailable")}
    code, message = messages.get(status, (0, "Error"))
    return json.dumps({"error": {"code": code, "message": message}})


def make_handler(standin, quiet):
    class Handler(BaseHTTPRequestHandler):
        server_version = "Trade2Standin/1.0"
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            if not quiet:
                sys.stderr.write("trade2 stand-in: " + (fmt % args) + "\n")

        def reply(self, status, body, content_type="application/json", headers=None):
            data = body.encode() if isinstance(body, str) else body
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(data)))
            for k, v in (headers or {}).items():
                self.send_header(k, v)
            self.end_headers()
            self.wfile.write(data)

        def read_body(self):
            length = int(self.headers.get("Content-Length") or 0)
            return self.rfile.read(length) if length > 0 else b""

        def wait(self, which):
            seconds = float(standin.switch("delay") or 0) + float(standin.switch(which) or 0)
            if seconds > 0:
                time.sleep(seconds)

        def do_POST(self):
            url = urlsplit(self.path)
            body = self.read_body()
            if url.path == "/_standin/config":
                try:
                    standin.configure(json.loads(body or b"{}"))
                except (ValueError, KeyError, AttributeError) as e:
                    return self.reply(400, json.dumps({"error": "bad switch: %s" % e}))
                return self.reply(200, json.dumps(standin.switches))
            if url.path == "/_standin/reset":
                standin.reset()
                return self.reply(200, "{}")
            prefix = "/api/trade2/search/poe2/"
            if not url.path.startswith(prefix):
                return self.reply(404, error_body(404))
            self.search(unquote(url.path[len(prefix):]), body)

        def search(self, league, body):
            self.wait("search_delay")
            allowed, headers = standin.search_limiter.check(time.monotonic())
            status = 200
            if not allowed:
                status = 429
                self.reply(429, error_body(429), headers=headers)
            elif standin.switch("search_status"):
                status = int(standin.switch("search_status"))
                self.reply(status, error_body(status), headers=headers)
            elif standin.switch("bad_json") in ("search", "both"):
                self.reply(200, "<html><body>Trade2 is down for maintenance</body></html>", "text/html", headers)
            else:
                try:
                    query = json.loads(body)
                except ValueError:
                    query = None
                matches = None
                if isinstance(query, dict) and league:
                    try:
                        with standin.catalogue_lock:
                            matches = evaluate(standin.catalogue, league, query)
                    except BadQuery:
                        matches = None
                if matches is None:
                    status = 400
                    self.reply(400, error_body(400), headers=headers)
                else:
                    forced = standin.switch("total")
                    total = int(forced) if forced is not None else len(matches)
                    ids = matches[:min(total, MAX_RESULT_IDS)]
                    search_id = hashlib.sha1((league + body.decode("utf-8", "replace") + str(time.monotonic()))
                                             .encode()).hexdigest()[:10]
                    standin.remember(search_id, (league, query, set(ids)))
                    standin.last_query = query
                    reply = {"id": search_id, "complexity": 1 + len(json.dumps(query)) // 200,
                             "result": ids, "total": total}
                    self.reply(200, json.dumps(reply), headers=headers)
            standin.count("searches", status)
            standin.log_search(league, body, status)
            if status == 429:
                standin.count("refused")

        def do_GET(self):
            url = urlsplit(self.path)
            if url.path == "/_standin/stats":
                with standin.lock:
                    stats = json.dumps(standin.stats)
                return self.reply(200, stats)
            if url.path.startswith("/trade2/search/poe2/"):
                page = "<!doctype html><title>Trade2 stand-in</title><p>Search %s</p>" % url.path
                return self.reply(200, page, "text/html; charset=utf-8")
            prefix = "/api/trade2/fetch/"
            if not url.path.startswith(prefix):
                return self.reply(404, error_body(404))
            self.wait("fetch_delay")
            standin.count("fetches")
            allowed, headers = standin.fetch_limiter.check(time.monotonic())
            if not allowed:
                return self.reply(429, error_body(429), headers=headers)
            if standin.switch("fetch_status"):
                status = int(standin.switch("fetch_status"))
                return self.reply(status, error_body(status), headers=headers)
            if standin.switch("bad_json") in ("fetch", "both"):
                return self.reply(200, "<html><body>Bad gateway</body></html>", "text/html", headers)
            ids = [unquote(i) for i in url.path[len(prefix):].split(",") if i]
            search_id = (parse_qs(url.query).get("query") or [""])[0]
            entry = standin.recall(search_id)
            if not ids or len(ids) > MAX_FETCH_IDS or entry is None:
                return self.reply(400, error_body(400), headers=headers)
            _league, _query, known = entry
            with standin.catalogue_lock:
                result = [standin.catalogue.listing(i) if i in known else None for i in ids]
            self.reply(200, json.dumps({"result": result}), headers=headers)

    return Handler


def make_server(args):
    """The stand-in's server for the parsed arguments; the Standin is its `standin` member."""
    standin = Standin(args)
    server = ThreadingHTTPServer((args.host, args.port), make_handler(standin, args.quiet))
    server.daemon_threads = True
    server.standin = standin
    return server


def parse_arguments(argv=None):
    p = argparse.ArgumentParser(description="Trade2 stand-in on loopback")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=47802)
    p.add_argument("--rules", default=DEFAULT_RULES, help="search rules limit:period:restriction,...")
    p.add_argument("--fetch-rules", default=DEFAULT_FETCH_RULES, help="fetch rules limit:period:restriction,...")
    p.add_argument("--delay", type=float, default=0.0, help="seconds before every reply")
    p.add_argument("--bad-json", choices=["search", "fetch", "both"], default=None)
    p.add_argument("--search-status", type=int, default=None)
    p.add_argument("--fetch-status", type=int, default=None)
    p.add_argument("--icon-base", default=DEFAULT_ICON_BASE, help="address the listings' icons are under")
    p.add_argument("--quiet", action="store_true", help="no request log on stderr")
    return p.parse_args(argv)


def main():
    args = parse_arguments()
    server = make_server(args)
    print("trade2 stand-in listening on http://%s:%d" % (args.host, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
