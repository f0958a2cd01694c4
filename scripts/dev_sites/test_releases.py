#!/usr/bin/env python3
"""Tests of the sample release folder and its serving by the data site (python3 -m unittest)."""

import base64
import http.client
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import data_site  # noqa: E402
import releases  # noqa: E402


def verifies(path, signature_b64, key="release-test.pub"):
    with tempfile.NamedTemporaryFile(suffix=".minisig") as sig:
        sig.write(base64.b64decode(signature_b64))
        sig.flush()
        r = subprocess.run(["minisign", "-V", "-q", "-p", os.path.join(releases.KEYS, key), "-m", path,
                            "-x", sig.name], capture_output=True)
        return r.returncode == 0


class ReleaseFolder(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = cls.tmp.name
        releases.write_release_folder(cls.dir, latest="tampered")
        cls.server = data_site.make_server(port=0, releases=cls.dir)
        cls.port = cls.server.server_address[1]
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()
        cls.server.server_close()
        cls.tmp.cleanup()

    def case(self, name):
        with open(os.path.join(self.dir, name + ".json")) as f:
            return json.load(f)

    def local(self, url):
        return os.path.join(self.dir, url.rsplit("/", 1)[1])

    def get(self, path):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        conn.request("GET", path)
        r = conn.getresponse()
        body = r.read()
        conn.close()
        return r.status, body

    def test_each_case_verifies_or_fails_as_named(self):
        entry = lambda doc: doc["platforms"]["linux-x86_64"]  # noqa: E731
        newer, tampered, wrong = self.case("newer"), self.case("tampered"), self.case("wrong-key")
        self.assertEqual(newer["version"], "0.3.4")
        self.assertTrue(verifies(self.local(entry(newer)["url"]), entry(newer)["signature"]))
        self.assertFalse(verifies(self.local(entry(tampered)["url"]), entry(tampered)["signature"]))
        self.assertFalse(verifies(self.local(entry(wrong)["url"]), entry(wrong)["signature"]))
        self.assertTrue(verifies(self.local(entry(wrong)["url"]), entry(wrong)["signature"], "other-test.pub"))
        self.assertEqual(self.case("current")["version"], releases.project_version())
        self.assertIsInstance(self.case("malformed")["version"], int)
        self.assertEqual(self.case("latest"), tampered)

    def test_each_signed_comment_names_what_its_case_says(self):
        from sign_release import comment_of
        entry = lambda doc: doc["platforms"]["linux-x86_64"]  # noqa: E731
        newer = self.case("newer")
        # (case, manifest version, signed comment); every one of them verifies as a file signature, so only
        # the comment tells the program what was signed.
        expected = [
            ("newer", "0.3.4", "tarvik-companion 0.3.4 linux-x86_64"),
            ("edited", "0.3.9", "tarvik-companion 0.3.4 linux-x86_64"),
            ("rollback", "0.3.9", "tarvik-companion 0.3.2 linux-x86_64"),
            ("other-platform", "0.3.4", "tarvik-companion 0.3.4 linux-aarch64"),
        ]
        for case, version, comment in expected:
            doc = self.case(case)
            self.assertEqual((doc["version"], comment_of(entry(doc)["signature"])), (version, comment), case)
            self.assertTrue(verifies(self.local(entry(doc)["url"]), entry(doc)["signature"]), case)
        self.assertEqual(dict(self.case("edited"), version="0.3.4"), newer)
        plain = entry(self.case("no-comment"))["signature"]
        self.assertTrue(comment_of(plain).startswith("timestamp:"), comment_of(plain))
        self.assertTrue(verifies(self.local(entry(self.case("no-comment"))["url"]), plain))

    def test_the_committed_downloads_offer_the_running_version(self):
        folder = os.path.join(data_site.default_root(), "poe2", "downloads")
        with open(os.path.join(folder, "current.json"), encoding="utf-8") as f:
            current = json.load(f)
        with open(os.path.join(folder, "latest.json"), encoding="utf-8") as f:
            latest = json.load(f)
        self.assertEqual(current["version"], releases.project_version(), "rewrite site/poe2/downloads with releases.py")
        self.assertEqual(latest, current)

    def test_the_site_serves_the_folder_under_downloads(self):
        status, body = self.get("/poe2/downloads/latest.json")
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body), self.case("tampered"))
        name = self.case("newer")["platforms"]["linux-x86_64"]["url"].rsplit("/", 1)[1]
        status, body = self.get("/poe2/downloads/" + name)
        with open(os.path.join(self.dir, name), "rb") as f:
            self.assertEqual((status, body), (200, f.read()))
        self.assertEqual(self.get("/poe2/downloads/../../etc/passwd")[0], 404)
        # The other documents still come from the site's root.
        self.assertEqual(self.get("/poe2/data/anoints.json")[0], 200)

    def test_slow_sends_the_whole_body_over_time(self):
        name = self.case("newer")["platforms"]["linux-x86_64"]["url"].rsplit("/", 1)[1]
        started = time.monotonic()
        status, body = self.get("/poe2/downloads/%s?slow=250" % name)
        self.assertEqual(status, 200)
        self.assertEqual(len(body), len(releases.SAMPLE_PAYLOAD))
        self.assertGreater(time.monotonic() - started, 0.2)

    def test_signing_a_release_checks_the_key_the_build_trusts(self):
        import sign_release
        with open(os.path.join(releases.KEYS, "release-test.pub"), "rb") as f:
            pubkey = base64.b64encode(f.read()).decode("ascii")
        with tempfile.TemporaryDirectory() as out:
            payload = os.path.join(out, "program")
            with open(payload, "wb") as f:
                f.write(b"program bytes")
            doc = sign_release.sign_release(payload, "0.3.5", os.path.join(out, "r"), "https://example.test/dl/",
                                            os.path.join(releases.KEYS, "release-test.key"), pubkey, "Notes.")
            entry = doc["platforms"]["linux-x86_64"]
            self.assertEqual(entry["url"], "https://example.test/dl/tarvik-companion-0.3.5-linux-x86_64")
            self.assertTrue(verifies(os.path.join(out, "r", "tarvik-companion-0.3.5-linux-x86_64"), entry["signature"]))
            self.assertEqual(sign_release.comment_of(entry["signature"]), "tarvik-companion 0.3.5 linux-x86_64")
            with open(os.path.join(out, "r", "latest.json")) as f:
                self.assertEqual(json.load(f), doc)
            with self.assertRaises(sign_release.SigningError):
                sign_release.sign_release(payload, "0.3.6", os.path.join(out, "s"), "https://example.test/dl",
                                          os.path.join(releases.KEYS, "other-test.key"), pubkey)
            self.assertEqual(os.listdir(os.path.join(out, "s")), [])

    def test_the_committed_sample_folder_offers_no_update(self):
        with open(os.path.join(HERE, "site", "poe2", "downloads", "latest.json")) as f:
            self.assertEqual(json.load(f)["version"], releases.RUNNING_VERSION)


if __name__ == "__main__":
    unittest.main()
