#!/usr/bin/env python3
"""Self-update end to end: the program installed into a temporary prefix, the sample data site serving
signed releases of it. A tampered release, one signed with another key, a manifest whose version was edited
after signing (or names a newer version over an older release) and a malformed manifest are refused and
leave the installed file alone; "Updates" finds the newer release, Install & Restart puts the
signed bytes in place and the program restarts from them.

    update_e2e.py PATH-TO-tarvik-companion BUILD-DIR
"""
import hashlib
import http.client
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts", "dev_sites"))
from harness import Checks, Session, _end, click_button as click, start_dev_sites  # noqa: E402
import releases  # noqa: E402

SITE_PORT = 47801
LATEST = "/poe2/downloads/latest.json"
MARK = b"\nTARVIK-E2E-RELEASE 0.3.4\n"  # bytes after the ELF image: the program runs as before


def sha(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def site(method, path, body=None):
    conn = http.client.HTTPConnection("127.0.0.1", SITE_PORT, timeout=10)
    conn.request(method, path, body=json.dumps(body) if body is not None else None)
    r = conn.getresponse()
    r.read()
    conn.close()
    return r.status


def serve_case(folder, case, extra_rules=()):
    site("DELETE", "/__dev/rules")
    with open(os.path.join(folder, case + ".json")) as f:
        site("POST", "/__dev/rules", {"path": LATEST, "body": f.read(), "content_type": "application/json"})
    for rule in extra_rules:
        site("POST", "/__dev/rules", rule)


def banner_text(s):
    return s.eval("(() => { const b = [...document.querySelectorAll('button')].find(x => "
                  "['Install & Restart', 'Updating...'].includes(x.textContent.trim()));"
                  " return b ? b.parentElement.textContent.replace(/\\s+/g, ' ').trim() : ''; })()")


def hint_text(s):
    return s.eval("document.querySelector('[data-testid=hint-text]')?.textContent ?? ''")


def main():
    c = Checks()
    build_dir = sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="tarvik-update-e2e-") as tmp:
        prefix = os.path.join(tmp, "prefix")
        subprocess.run(["cmake", "--install", build_dir, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        exe = os.path.join(prefix, "bin", "tarvik-companion")
        payload = os.path.join(tmp, "payload")
        with open(exe, "rb") as src, open(payload, "wb") as dst:
            dst.write(src.read() + MARK)
        folder = os.path.join(tmp, "releases")
        releases.write_release_folder(folder, payload, latest="newer")
        installed = sha(exe)

        sites = start_dev_sites("--releases", folder)
        try:
            serve_case(folder, "tampered")
            with Session(exe) as s:
                # The silent check 2.5 s after start finds the release and offers it.
                s.wait_for(lambda: "Companion v0.3.4 is available" in banner_text(s), timeout=30,
                           what="the update banner")
                c.check("signed auto-update ready" in banner_text(s), "banner offer", banner_text(s))

                # Tampered: refused, the installed file is unchanged, the banner offers to try again.
                c.check(click(s, "Install & Restart"), "Install & Restart pressed")
                s.wait_for(lambda: "Update failed:" in banner_text(s), timeout=60, what="the failed install")
                c.check("does not match the downloaded file" in banner_text(s), "tampered release refused",
                        banner_text(s))
                c.equal(sha(exe), installed, "tampered release leaves the file unchanged")
                c.check(s.eval("!![...document.querySelectorAll('button')].find(x => x.textContent.trim() === 'Later')"),
                        "Later is back after a failure")

                # Another key's signature, a manifest whose version was edited after signing (0.3.9 over a
                # release signed as 0.3.4) and one naming 0.3.9 over an older release: the signed comment
                # tells at the check, so none is offered; "Updates" says why, and the program's file stays
                # byte for byte what it was.
                click(s, "Later")
                for case, reason in (("wrong-key", "signed with another key"),
                                     ("edited", "is for version 0.3.4, but the release manifest says 0.3.9"),
                                     ("rollback", "is for version 0.3.2, but the release manifest says 0.3.9")):
                    serve_case(folder, case)
                    click(s, "Updates")
                    s.wait_for(lambda: reason in hint_text(s), what="the refusal of the %s manifest" % case)
                    c.check(hint_text(s).startswith("Update check unavailable right now ("), "%s: shown as the "
                            "check's failure" % case, hint_text(s))
                    c.equal(banner_text(s), "", "%s: no offer" % case)
                    c.equal(sha(exe), installed, "%s: the installed file is unchanged" % case)

                # A malformed manifest and the running version: hints from "Updates".
                serve_case(folder, "malformed")
                click(s, "Updates")
                s.wait_for(lambda: "malformed" in hint_text(s), what="the malformed manifest hint")
                c.check(hint_text(s).startswith("Update check unavailable right now ("), "malformed manifest hint",
                        hint_text(s))
                c.equal(banner_text(s), "", "no banner after Later and a failed check")
                serve_case(folder, "current")
                click(s, "Updates")
                s.wait_for(lambda: hint_text(s) == f"You are on the latest version of Tarvik Companion (v{releases.RUNNING_VERSION}).",
                           what="the up-to-date hint")

                # The signed release, sent slowly: downloading, then installed and restarted.
                name = "tarvik-companion-0.3.4-linux-x86_64"
                serve_case(folder, "newer", [{"path": "/poe2/downloads/" + name, "slow": 40_000_000}])
                click(s, "Updates")
                s.wait_for(lambda: "Companion v0.3.4 is available" in banner_text(s), what="the offer of the release")
                pid = s.program.pid
                s.expect_restart()
                click(s, "Install & Restart")
                # The eval connection is closed by the restart; a read during it may fail.
                s.wait_ready(timeout=120)
                c.equal(s.program.pid, pid, "the program restarted in place")
                c.equal(os.readlink("/proc/%d/exe" % pid), exe, "the restarted program runs the new file")
                c.equal(sha(exe), sha(payload), "the installed file holds the signed bytes")
                c.equal(os.stat(exe).st_mode & 0o777, 0o755, "the file keeps its mode")
                c.equal(sorted(os.listdir(os.path.dirname(exe))), ["tarvik-companion"], "no temporary left beside it")
                c.equal(s.eval("document.title.length > 0"), True, "the restarted program's page answers")
        finally:
            _end(sites.pid)
    c.exit()


if __name__ == "__main__":
    main()
