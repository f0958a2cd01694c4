#!/usr/bin/env python3
"""Signs a release of the program's executable and writes its manifest entry, ready to publish.

    python3 scripts/sign_release.py --exe build/release/src/app/tarvik-companion --version 0.3.4 \\
        --out build/release/release --base-url https://tarvik.gg/poe2/downloads \\
        --secret-key ~/.minisign/minisign.key --pubkey "$TARVIK_UPDATE_PUBKEY" [--notes TEXT] [--date ISO-8601]

Writes into OUT: tarvik-companion-VERSION-linux-x86_64 (the executable), its minisign signature (.minisig;
minisign asks for the key's password) and latest.json, the release manifest:

    {"version": "0.3.4", "date": "2026-12-01T12:00:00Z", "notes": "...",
     "platforms": {"linux-x86_64": {"url": "BASE-URL/tarvik-companion-0.3.4-linux-x86_64",
                                    "signature": "<base64 of the .minisig file>"}}}

The signature's trusted comment names the program, the version and the platform
("tarvik-companion 0.3.4 linux-x86_64"): the manifest's own version is signed by nobody, so the program
installs a release only when this signed comment names the manifest's version and its platform.

The signature is checked against --pubkey (the build's TARVIK_UPDATE_PUBKEY: the base64 of the minisign
public-key file) before anything is written, so a release signed with a key the build does not trust is
never published. Upload the executable, then latest.json, to the site's /poe2/downloads/.
"""

import argparse
import base64
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile

PLATFORM = "linux-x86_64"


class SigningError(Exception):
    pass


def release_name(version):
    return "tarvik-companion-%s-%s" % (version, PLATFORM)


def trusted_comment(version, platform=PLATFORM):
    """The signed comment that names the release: the program, the version and the platform."""
    return "tarvik-companion %s %s" % (version, platform)


def comment_of(signature_b64):
    """The trusted comment of a signature (the base64 of a .minisig file)."""
    for line in base64.b64decode(signature_b64).decode("utf-8", "replace").splitlines():
        if line.startswith("trusted comment: "):
            return line[len("trusted comment: "):]
    return None


def sign(path, secret_key, out, comment=None):
    """Signs `path` into `out` (pre-hashed, minisign's default) and answers the base64 of the signature file."""
    command = ["minisign", "-S", "-s", secret_key, "-m", path, "-x", out]
    if comment:
        command += ["-t", comment]
    if subprocess.run(command, stdout=subprocess.DEVNULL).returncode != 0:
        raise SigningError("minisign could not sign %s" % path)
    with open(out, "rb") as f:
        return base64.b64encode(f.read()).decode("ascii")


def verify(path, signature_b64, pubkey_b64):
    """Whether the signature verifies against the key setting (the base64 of a public-key file)."""
    with tempfile.TemporaryDirectory() as tmp:
        key, sig = os.path.join(tmp, "key.pub"), os.path.join(tmp, "release.minisig")
        with open(key, "wb") as f:
            f.write(base64.b64decode(pubkey_b64, validate=True))
        with open(sig, "wb") as f:
            f.write(base64.b64decode(signature_b64))
        r = subprocess.run(["minisign", "-V", "-q", "-p", key, "-m", path, "-x", sig], capture_output=True)
        return r.returncode == 0


def manifest(version, url, signature, notes="", date=None):
    return {"version": version, "date": date or datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
            "notes": notes, "platforms": {PLATFORM: {"url": url, "signature": signature}}}


def write_json(path, doc):
    with open(path, "w") as f:
        json.dump(doc, f, indent=1)
        f.write("\n")


def sign_release(exe, version, out, base_url, secret_key, pubkey, notes="", date=None):
    os.makedirs(out, exist_ok=True)
    name = release_name(version)
    release = os.path.join(out, name)
    shutil.copyfile(exe, release)
    os.chmod(release, 0o755)
    signature = sign(release, secret_key, release + ".minisig", trusted_comment(version))
    if comment_of(signature) != trusted_comment(version) or not verify(release, signature, pubkey):
        os.remove(release)
        os.remove(release + ".minisig")
        raise SigningError("the signature does not verify against TARVIK_UPDATE_PUBKEY: sign with the key the "
                           "release build trusts")
    doc = manifest(version, base_url.rstrip("/") + "/" + name, signature, notes, date)
    write_json(os.path.join(out, "latest.json"), doc)
    return doc


def main():
    parser = argparse.ArgumentParser(description="Signs a release and writes its manifest.")
    parser.add_argument("--exe", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--base-url", required=True, help="the address the release is published under")
    parser.add_argument("--secret-key", required=True, help="the maker's minisign secret key")
    parser.add_argument("--pubkey", required=True, help="the build's TARVIK_UPDATE_PUBKEY")
    parser.add_argument("--notes", default="")
    parser.add_argument("--date", help="release date (ISO 8601; default: now)")
    args = parser.parse_args()
    try:
        sign_release(args.exe, args.version, args.out, args.base_url, os.path.expanduser(args.secret_key),
                     args.pubkey, args.notes, args.date)
    except (SigningError, OSError, ValueError) as e:
        sys.exit("sign_release: %s" % e)
    print("release in %s: %s, %s.minisig, latest.json" % (args.out, release_name(args.version), release_name(args.version)))


if __name__ == "__main__":
    main()
