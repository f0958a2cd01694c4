#!/usr/bin/env python3
"""Writes a release folder for the sample data site: signed releases and their manifests.

    python3 scripts/dev_sites/releases.py --out DIR [--payload FILE] [--version 0.3.4]
        [--base-url http://127.0.0.1:47801/poe2/downloads] [--latest newer]

The payload (default: a short text standing in for the program) is copied to
tarvik-companion-VERSION-linux-x86_64 and signed with minisign and the test key in update_keys/
(release-test.key; other-test.key signs the "wrong key" variant), with the trusted comment that names the
release ("tarvik-companion VERSION linux-x86_64") unless a case says otherwise. Both are TEST KEYS: their
secret halves are published here, so no real release is ever signed with them. The folder gets one
manifest per case:

    newer.json           VERSION, the payload with its good signature
    tampered.json        VERSION, a copy of the payload with one byte changed, under the good signature
    wrong-key.json       VERSION, the payload signed with the other test key
    edited.json          newer.json with its version edited to 0.3.9 after signing
    rollback.json        0.3.9, over the payload signed as the older 0.3.2
    other-platform.json  VERSION, the payload signed for linux-aarch64
    no-comment.json      VERSION, the payload signed with minisign's own trusted comment (no version)
    malformed.json       a manifest whose version is a number and whose platform entry lacks its signature
    current.json         the project's version, the running one: no update
    latest.json          a copy of the case named by --latest (the address the program asks)

Serve the folder with `scripts/dev-sites --releases DIR`; switch the case the program sees by posting a
rule ({"path": "/poe2/downloads/latest.json", "body": <the case's text>}) to /__dev/rules. Slow and broken
downloads are the site's own switches on the release's address ("slow", "stall", "status").
"""

import argparse
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from project_version import project_version  # noqa: E402
from sign_release import (PLATFORM, manifest as release_manifest, release_name, sign as minisign_sign,  # noqa: E402
                          trusted_comment, write_json)

KEYS = os.path.join(HERE, "update_keys")
RUNNING_VERSION = project_version()
SAMPLE_PAYLOAD = b"Tarvik Companion sample release (a stand-in for the program's executable)\n"
DATE = "2026-12-01T12:00:00Z"
EDITED_VERSION = "0.3.9"
ROLLBACK_SIGNED_AS = "0.3.2"


def sign(path, key, out, comment):
    """Signs with a test key; a comment of None leaves minisign's own (a time stamp and the file name)."""
    return minisign_sign(path, os.path.join(KEYS, key), out, comment)


def manifest(version, url, signature, notes="Sample release for tests."):
    return release_manifest(version, url, signature, notes, DATE)


def write_release_folder(out, payload=None, version="0.3.4", base_url="http://127.0.0.1:47801/poe2/downloads",
                         latest="newer"):
    os.makedirs(out, exist_ok=True)
    name = release_name(version)
    release = os.path.join(out, name)
    if payload:
        shutil.copyfile(payload, release)
    else:
        with open(release, "wb") as f:
            f.write(SAMPLE_PAYLOAD)
    os.chmod(release, 0o755)
    with open(release, "rb") as f:
        data = bytearray(f.read())
    data[len(data) // 2] ^= 0x01
    with open(release + ".tampered", "wb") as f:
        f.write(bytes(data))

    good = sign(release, "release-test.key", release + ".minisig", trusted_comment(version))
    other = sign(release, "other-test.key", release + ".other-key.minisig", trusted_comment(version))
    older = sign(release, "release-test.key", release + ".older.minisig", trusted_comment(ROLLBACK_SIGNED_AS))
    elsewhere = sign(release, "release-test.key", release + ".other-platform.minisig",
                     trusted_comment(version, "linux-aarch64"))
    plain = sign(release, "release-test.key", release + ".no-comment.minisig", None)
    url = base_url.rstrip("/") + "/" + name
    cases = {
        "newer": manifest(version, url, good),
        "tampered": manifest(version, url + ".tampered", good),
        "wrong-key": manifest(version, url, other),
        "edited": dict(manifest(version, url, good), version=EDITED_VERSION),
        "rollback": manifest(EDITED_VERSION, url, older),
        "other-platform": manifest(version, url, elsewhere),
        "no-comment": manifest(version, url, plain),
        "malformed": {"version": 34, "platforms": {PLATFORM: {"url": url}}},
        "current": manifest(RUNNING_VERSION, url, good, "The running version."),
    }
    for case, doc in cases.items():
        write_json(os.path.join(out, case + ".json"), doc)
    write_json(os.path.join(out, "latest.json"), cases[latest])
    return {case: os.path.join(out, case + ".json") for case in cases}


def main():
    parser = argparse.ArgumentParser(description="Writes signed sample releases and their manifests.")
    parser.add_argument("--out", required=True)
    parser.add_argument("--payload", help="file to publish as the release (default: a short sample text)")
    parser.add_argument("--version", default="0.3.4")
    parser.add_argument("--base-url", default="http://127.0.0.1:47801/poe2/downloads")
    parser.add_argument("--latest", default="newer", choices=["newer", "tampered", "wrong-key", "edited", "rollback",
                                                              "other-platform", "no-comment", "malformed", "current"])
    args = parser.parse_args()
    write_release_folder(args.out, args.payload, args.version, args.base_url, args.latest)
    print("release folder: %s" % args.out)


if __name__ == "__main__":
    sys.exit(main())
