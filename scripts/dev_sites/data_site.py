#!/usr/bin/env python3
"""The maker's data site as a loopback stand-in: serves the files under site/ for development and tests.

    python3 scripts/dev_sites/data_site.py [--host 127.0.0.1] [--port 47801] [--root DIR] [--releases DIR] [--quiet]

A file is served at its path below the root: site/poe2/data/economy-live.json answers
/poe2/data/economy-live.json. Port 0 picks a free port; the first line on standard output names the
address ("data site: http://127.0.0.1:PORT"). Paths that leave the root are refused. With --releases, the
addresses under /poe2/downloads/ are served from that folder instead (a release folder that releases.py
wrote, see there).

Switches for tests
------------------
Query parameters on any address (the file is looked up without them):
    ?delay=SECONDS   wait that long before answering (fractions allowed)
    ?status=CODE     answer with that status and a short text body instead of the file
    ?hang=1          accept the request and never answer (until the server stops)
    ?stall=1         send the headers and half of the body, then stop sending
    ?slow=BYTES      send the body at about that many bytes a second
    ?bad_json=1      answer 200 with a JSON content type and a body that is not JSON
    ?bad_utf8=1      answer the file (200) with the bytes FF FE put at the start of its first string value
Fixed addresses:
    /__dev/bad.json          200, JSON content type, a cut-off JSON document
    /__dev/bad-utf8.json     200, a JSON document whose one string holds invalid UTF-8
    /__dev/status/CODE       that status
Control endpoint, for a program whose addresses are fixed at build time:
    POST /__dev/rules        adds a rule; body: a JSON object with "path" (exact, or ending in "*" for a
                             prefix) and any of the switches above as members ("delay": 1.5, "status": 503,
                             "hang": true, "stall": true, "slow": 20000, "bad_json": true, "bad_utf8": true), or "body"
                             (text to answer with, status 200 unless "status" is given) with an optional
                             "content_type"; "times": N retires the rule after N uses. The newest matching
                             rule applies; query parameters of the request come on top of it.
    GET /__dev/rules         the rules in force;  DELETE /__dev/rules removes them all
    GET /__dev/requests      the requests served so far (the last 1000), oldest first: method, path,
                             query and headers (names lower-cased);  DELETE /__dev/requests forgets them
Requests to /__dev/ are neither logged nor subject to rules.
"""

import argparse
import http.server
import json
import os
import signal
import sys
import threading
import urllib.parse

DEV_PREFIX = "/__dev/"
DOWNLOADS_PREFIX = "/poe2/downloads/"
HANG_LIMIT_SECONDS = 3600
REQUEST_LOG_LIMIT = 1000

CONTENT_TYPES = {
    ".json": "application/json",
    ".build": "application/json",
    ".filter": "text/plain; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
    ".webp": "image/webp",
    ".png": "image/png",
    ".html": "text/html; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".sig": "text/plain; charset=utf-8",
    ".minisig": "text/plain; charset=utf-8",
}

BAD_JSON = b'{"builds": [{"key": "druid/frost-wolf", "slug": '
BAD_UTF8_JSON = b'{"name": "Frost Wolf \xff\xfe Druid", "builds": []}'


def content_type(path):
    return CONTENT_TYPES.get(os.path.splitext(path)[1].lower(), "application/octet-stream")


def rule_matches(rule_path, path):
    if rule_path.endswith("*"):
        return path.startswith(rule_path[:-1])
    return path == rule_path


class DataSiteServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, root, quiet=False, releases=None):
        self.root = os.path.realpath(root)
        self.releases = os.path.realpath(releases) if releases else None
        self.quiet = quiet
        self.stopping = threading.Event()
        self.lock = threading.Lock()
        self.rules = []
        self.requests = []
        super().__init__(address, Handler)

    def take_rule(self, path):
        """The newest rule for the path, counting one use of it."""
        with self.lock:
            for rule in reversed(self.rules):
                if rule_matches(rule["path"], path):
                    if "times" in rule:
                        rule["times"] -= 1
                        if rule["times"] <= 0:
                            self.rules.remove(rule)
                    return dict(rule)
        return {}

    def stop(self):
        self.stopping.set()
        self.shutdown()


class Handler(http.server.BaseHTTPRequestHandler):
    server_version = "TarvikDataSite/1.0"
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        if not self.server.quiet:
            sys.stderr.write("data site: %s\n" % (fmt % args))

    # --- answers -------------------------------------------------------------------------------

    def send_body(self, status, body, ctype, head_only=False):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        if not head_only:
            self.wfile.write(body)

    def send_text(self, status, text):
        self.send_body(status, (text + "\n").encode("utf-8"), "text/plain; charset=utf-8")

    def send_json(self, status, value):
        self.send_body(status, (json.dumps(value, indent=1) + "\n").encode("utf-8"), "application/json")

    def hold(self):
        self.server.stopping.wait(HANG_LIMIT_SECONDS)
        self.close_connection = True

    # --- request handling ----------------------------------------------------------------------

    def do_GET(self):
        self.handle_request(head_only=False)

    def do_HEAD(self):
        self.handle_request(head_only=True)

    def do_POST(self):
        self.handle_request(head_only=False)

    def do_DELETE(self):
        self.handle_request(head_only=False)

    def read_request_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def handle_request(self, head_only):
        url = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(url.path)
        body = self.read_request_body()
        if path.startswith(DEV_PREFIX):
            self.handle_dev(path[len(DEV_PREFIX):], body)
            return
        query = {k: v[-1] for k, v in urllib.parse.parse_qs(url.query, keep_blank_values=True).items()}
        with self.server.lock:
            self.server.requests.append({
                "method": self.command,
                "path": path,
                "query": url.query,
                "headers": {k.lower(): v for k, v in self.headers.items()},
            })
            del self.server.requests[:-REQUEST_LOG_LIMIT]
        switches = self.server.take_rule(path)
        switches.update(query)
        self.answer(path, switches, head_only or self.command == "HEAD")

    def answer(self, path, switches, head_only):
        try:
            delay = float(switches.get("delay") or 0)
        except (TypeError, ValueError):
            delay = 0
        if delay > 0 and self.server.stopping.wait(delay):
            return
        if truthy(switches.get("hang")):
            self.hold()
            return
        status = switches.get("status")
        if "body" in switches:
            self.send_body(int(status or 200), str(switches["body"]).encode("utf-8"),
                           switches.get("content_type") or "text/plain; charset=utf-8", head_only)
            return
        if status not in (None, ""):
            try:
                code = int(status)
            except ValueError:
                code = 400
            self.send_text(code, "status %s from the data site switch" % status)
            return
        if truthy(switches.get("bad_json")):
            self.send_body(200, BAD_JSON, "application/json", head_only)
            return
        data, ctype = self.read_file(path)
        if data is None:
            self.send_text(404, "not found: %s" % path)
            return
        if truthy(switches.get("bad_utf8")):
            at = data.find(b': "')
            at = at + 3 if at >= 0 else 0
            data = data[:at] + b"\xff\xfe" + data[at:]
        if truthy(switches.get("stall")):
            self.send_response(200)
            self.send_header("Content-Type", ctype)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.hold()
            return
        if switches.get("slow") not in (None, "") and not head_only:
            self.send_slowly(data, ctype, switches.get("slow"))
            return
        self.send_body(200, data, ctype, head_only)

    def send_slowly(self, data, ctype, rate):
        try:
            step = max(1, int(float(rate) / 10))
        except (TypeError, ValueError):
            step = 1000
        self.send_response(200)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        for at in range(0, len(data), step):
            self.wfile.write(data[at:at + step])
            self.wfile.flush()
            if self.server.stopping.wait(0.1):
                break

    def read_file(self, path):
        root = self.server.root
        if self.server.releases and path.startswith(DOWNLOADS_PREFIX):
            root, path = self.server.releases, path[len(DOWNLOADS_PREFIX):]
        relative = os.path.normpath(path.lstrip("/"))
        if relative.startswith("..") or os.path.isabs(relative) or "\0" in relative:
            return None, None
        full = os.path.realpath(os.path.join(root, relative))
        if full != root and not full.startswith(root + os.sep):
            return None, None
        if os.path.isdir(full):
            full = os.path.join(full, "index.html")
        try:
            with open(full, "rb") as f:
                return f.read(), content_type(full)
        except OSError:
            return None, None

    def handle_dev(self, what, body):
        server = self.server
        if what == "bad.json":
            self.send_body(200, BAD_JSON, "application/json")
        elif what == "bad-utf8.json":
            self.send_body(200, BAD_UTF8_JSON, "application/json")
        elif what.startswith("status/"):
            try:
                code = int(what[len("status/"):])
            except ValueError:
                code = 400
            self.send_text(code, "status %d" % code)
        elif what == "rules" and self.command == "POST":
            try:
                rule = json.loads(body.decode("utf-8"))
                if not isinstance(rule, dict) or not isinstance(rule.get("path"), str):
                    raise ValueError("a rule is an object with a text \"path\"")
                if "times" in rule and int(rule["times"]) < 1:
                    raise ValueError("\"times\" must be at least 1")
            except (UnicodeDecodeError, ValueError, TypeError) as e:
                self.send_text(400, "bad rule: %s" % e)
                return
            with server.lock:
                server.rules.append(rule)
            self.send_json(201, rule)
        elif what in ("rules", "requests") and self.command in ("GET", "DELETE"):
            with server.lock:
                items = server.rules if what == "rules" else server.requests
                listing = json.loads(json.dumps(items))
                if self.command == "DELETE":
                    items.clear()
            self.send_json(200, listing)
        else:
            self.send_text(404, "unknown control address: %s%s" % (DEV_PREFIX, what))


def truthy(value):
    if isinstance(value, bool):
        return value
    return str(value or "").lower() in ("1", "true", "yes", "on")


def default_root():
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "site")


def make_server(root=None, host="127.0.0.1", port=0, quiet=True, releases=None):
    return DataSiteServer((host, port), root or default_root(), quiet=quiet, releases=releases)


def main():
    parser = argparse.ArgumentParser(description="Serves the sample data site on loopback.")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=47801)
    parser.add_argument("--root", default=default_root())
    parser.add_argument("--releases", help="folder served under /poe2/downloads/ (written by releases.py)")
    parser.add_argument("--quiet", action="store_true", help="do not log requests")
    args = parser.parse_args()
    for folder in (args.root, args.releases):
        if folder and not os.path.isdir(folder):
            parser.error("no such folder: %s" % folder)
    server = make_server(args.root, args.host, args.port, args.quiet, args.releases)

    def stop(_signum, _frame):
        threading.Thread(target=server.stop, daemon=True).start()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    host, port = server.server_address[:2]
    print("data site: http://%s:%d (root %s)" % (host, port, server.root), flush=True)
    try:
        server.serve_forever()
    finally:
        server.stopping.set()
        server.server_close()


if __name__ == "__main__":
    main()
