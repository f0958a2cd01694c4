#!/usr/bin/env python3
"""Tests of the sample data site server and the dev-sites launcher (python3 -m unittest)."""

import http.client
import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import data_site  # noqa: E402

LAUNCHER = os.path.join(os.path.dirname(HERE), "dev-sites")
ECONOMY = "/poe2/data/economy-live.json"


class ServerCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = data_site.make_server(port=0)
        cls.port = cls.server.server_address[1]
        cls.thread = threading.Thread(target=cls.server.serve_forever, daemon=True)
        cls.thread.start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.server.server_close()

    def setUp(self):
        self.request("DELETE", "/__dev/rules")
        self.request("DELETE", "/__dev/requests")

    def request(self, method, path, body=None, headers=None, timeout=10):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            resp = conn.getresponse()
            return resp.status, resp.getheader("Content-Type"), resp.read()
        finally:
            conn.close()

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def add_rule(self, rule):
        status, _, body = self.request("POST", "/__dev/rules", body=json.dumps(rule).encode("utf-8"),
                                       headers={"Content-Type": "application/json"})
        self.assertEqual(status, 201, body)


class ServesFiles(ServerCase):
    def test_documents_and_files_with_their_content_types(self):
        cases = [
            ("/poe2/data/build-weights.json", "application/json"),
            (ECONOMY, "application/json"),
            ("/poe2/data/anoints.json", "application/json"),
            ("/poe2/data/filters/Tarvik-druid-frost-wolf.filter", "text/plain; charset=utf-8"),
            ("/poe2/data/poe2-builds/druid-frost-wolf/tarvik-lv60.build", "application/json"),
            ("/poe2/images/poe2/slots/rune-socket.webp", "image/webp"),
        ]
        for path, ctype in cases:
            with self.subTest(path=path):
                status, got_type, body = self.get(path)
                self.assertEqual((status, got_type), (200, ctype))
                with open(os.path.join(HERE, "site", path.lstrip("/")), "rb") as f:
                    self.assertEqual(body, f.read())

    def test_documents_parse_and_hold_what_the_page_reads(self):
        weights = json.loads(self.get("/poe2/data/build-weights.json")[2].decode("utf-8"))
        self.assertEqual(len(weights["builds"]), 27)
        self.assertIn("druid/frost-wolf", [b["key"] for b in weights["builds"]])
        economy = json.loads(self.get(ECONOMY)[2].decode("utf-8"))
        self.assertEqual(economy["meta"]["league"], "Conquerors of Wraeclast")
        anoints = json.loads(self.get("/poe2/data/anoints.json")[2].decode("utf-8"))
        self.assertTrue(anoints["anoints"] and anoints["emotions"])
        planner = json.loads(self.get("/poe2/data/poe2-builds/druid-frost-wolf/tarvik-lv60.build")[2])
        self.assertEqual(planner["name"], "Frost Wolf Druid lv60")

    def test_missing_files_and_paths_outside_the_root_are_not_found(self):
        for path in ["/poe2/data/nope.json", "/poe2/data/filters/Tarvik-x-y.filter", "/../data_site.py",
                     "/%2e%2e/data_site.py", "/poe2/../../data_site.py", "/poe2/data/%00.json"]:
            with self.subTest(path=path):
                self.assertEqual(self.get(path)[0], 404)

    def test_head_answers_headers_only(self):
        status, ctype, body = self.request("HEAD", ECONOMY)
        self.assertEqual((status, ctype, body), (200, "application/json", b""))


class Switches(ServerCase):
    def test_status_and_bodies_that_are_not_json(self):
        status, _, _ = self.get(ECONOMY + "?status=503")
        self.assertEqual(status, 503)
        for path in [ECONOMY + "?bad_json=1", "/__dev/bad.json"]:
            with self.subTest(path=path):
                status, ctype, body = self.get(path)
                self.assertEqual((status, ctype), (200, "application/json"))
                with self.assertRaises(ValueError):
                    json.loads(body.decode("utf-8"))
        self.assertEqual(self.get("/__dev/status/418")[0], 418)

    def test_invalid_utf8_inside_a_string_still_parses_once_replaced(self):
        for path in [ECONOMY + "?bad_utf8=1", "/__dev/bad-utf8.json"]:
            with self.subTest(path=path):
                status, _, body = self.get(path)
                self.assertEqual(status, 200)
                with self.assertRaises(UnicodeDecodeError):
                    body.decode("utf-8")
                text = body.decode("utf-8", errors="replace")
                self.assertIn("\ufffd", text)
                json.loads(text)

    def test_delay_holds_the_answer_back(self):
        started = time.monotonic()
        status, _, _ = self.get(ECONOMY + "?delay=0.4")
        self.assertEqual(status, 200)
        self.assertGreaterEqual(time.monotonic() - started, 0.4)

    def test_hang_never_answers(self):
        with self.assertRaises(socket.timeout):
            self.get(ECONOMY + "?hang=1", timeout=0.5)

    def test_stall_sends_part_of_the_body_then_stops(self):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=0.5)
        try:
            conn.request("GET", ECONOMY + "?stall=1")
            resp = conn.getresponse()
            self.assertEqual(resp.status, 200)
            length = int(resp.getheader("Content-Length"))
            got = resp.read(length // 2)
            self.assertEqual(len(got), length // 2)
            with self.assertRaises(socket.timeout):
                resp.read()
        finally:
            conn.close()


class ControlRules(ServerCase):
    def test_a_rule_with_times_is_used_up(self):
        self.add_rule({"path": ECONOMY, "status": 503, "times": 2})
        self.assertEqual([self.get(ECONOMY)[0] for _ in range(3)], [503, 503, 200])
        self.assertEqual(json.loads(self.get("/__dev/rules")[2]), [])

    def test_prefix_rules_bodies_and_the_newest_rule_wins(self):
        self.add_rule({"path": "/poe2/data/*", "status": 500})
        self.add_rule({"path": "/poe2/data/anoints.json", "body": "{\"anoints\": 1}", "content_type": "application/json"})
        self.assertEqual(self.get(ECONOMY)[0], 500)
        self.assertEqual(self.get("/poe2/data/filters/Tarvik-druid-frost-wolf.filter")[0], 500)
        self.assertEqual(self.get("/poe2/data/anoints.json"), (200, "application/json", b"{\"anoints\": 1}"))
        self.assertEqual(self.get("/poe2/images/poe2/slots/rune-socket.webp")[0], 200)
        self.request("DELETE", "/__dev/rules")
        self.assertEqual(self.get(ECONOMY)[0], 200)

    def test_rules_apply_to_paths_that_have_no_file(self):
        self.add_rule({"path": "/poe2/data/poe2-builds/x-y/tarvik-lv60.build", "body": "{\"name\": \"X\"}"})
        self.assertEqual(self.get("/poe2/data/poe2-builds/x-y/tarvik-lv60.build")[0], 200)

    def test_bad_rules_are_refused(self):
        for body in [b"not json", b"[]", b"{\"status\": 500}", b"{\"path\": \"/a\", \"times\": 0}"]:
            with self.subTest(body=body):
                status, _, _ = self.request("POST", "/__dev/rules", body=body)
                self.assertEqual(status, 400)
        self.assertEqual(json.loads(self.get("/__dev/rules")[2]), [])


class RequestLog(ServerCase):
    def test_requests_are_recorded_with_their_headers_except_control_ones(self):
        self.get(ECONOMY + "?delay=0", headers={"User-Agent": "TarvikCompanion/0.3.3 (+http://127.0.0.1:47801/poe2)"})
        self.get("/poe2/data/nope.json")
        self.get("/__dev/rules")
        log = json.loads(self.get("/__dev/requests")[2])
        self.assertEqual([(r["method"], r["path"], r["query"]) for r in log],
                         [("GET", ECONOMY, "delay=0"), ("GET", "/poe2/data/nope.json", "")])
        self.assertEqual(log[0]["headers"]["user-agent"], "TarvikCompanion/0.3.3 (+http://127.0.0.1:47801/poe2)")
        self.request("DELETE", "/__dev/requests")
        self.assertEqual(json.loads(self.get("/__dev/requests")[2]), [])


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def port_open(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


class Launcher(unittest.TestCase):
    def test_starts_the_sites_and_sigterm_ends_them(self):
        data_port, trade_port = free_port(), free_port()
        launcher = subprocess.Popen([sys.executable, LAUNCHER, "--data-port", str(data_port),
                                     "--trade-port", str(trade_port)],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        try:
            lines = []
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                line = launcher.stdout.readline()
                if not line:
                    break
                lines.append(line)
                if line.startswith("dev sites ready"):
                    break
            self.assertTrue(lines and lines[-1].startswith("dev sites ready"), lines)
            conn = http.client.HTTPConnection("127.0.0.1", data_port, timeout=10)
            conn.request("GET", ECONOMY)
            self.assertEqual(conn.getresponse().status, 200)
            conn.close()
            trade_started = os.path.isfile(os.path.join(HERE, "trade2_standin.py"))
            self.assertEqual(port_open(trade_port), trade_started)
            launcher.send_signal(signal.SIGTERM)
            self.assertEqual(launcher.wait(timeout=30), 0)
            self.assertFalse(port_open(data_port))
            self.assertFalse(port_open(trade_port))
        finally:
            if launcher.poll() is None:
                launcher.kill()
                launcher.wait()
            launcher.stdout.close()


if __name__ == "__main__":
    unittest.main()
