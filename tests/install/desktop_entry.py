#!/usr/bin/env python3
"""The installed desktop entry starts the installed program by its absolute path, so that the desktop opens
tarvik:// links with it whatever the session's PATH: for each install (a prefix under the home folder, one
whose path holds a blank and shell characters, a package's staged install) the entry is valid and GLib,
which desktops use to start handlers, runs the program at the installed path with the link as one argument.

    desktop_entry.py BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

ENTRY = os.path.join("share", "applications", "tarvik-companion.desktop")
LINK = "tarvik://sync?build=druid/frost-wolf&lvl=60"


def install(build, prefix, destdir=None):
    env = dict(os.environ)
    if destdir:
        env["DESTDIR"] = destdir
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], env=env, check=True,
                   stdout=subprocess.DEVNULL, timeout=120)


def exec_line(entry):
    with open(entry) as f:
        return [l.rstrip("\n") for l in f if l.startswith("Exec=")]


def launched(root, prefix):
    """Starts the installed entry through GLib with a bare PATH; what the program at the installed path was
    given, None when nothing ran there, or GLib's message when it could not start the entry."""
    program = os.path.join(prefix, "bin", "tarvik-companion")
    record = os.path.join(root, "ran")
    os.replace(program, program + ".real")
    with open(program, "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '{record}'\n")
    os.chmod(program, 0o755)
    env = {"PATH": "/usr/bin:/bin", "HOME": root}
    gio = subprocess.run(["gio", "launch", os.path.join(prefix, ENTRY), LINK], env=env, cwd="/", capture_output=True,
                         text=True, timeout=30)
    if gio.returncode != 0:
        return gio.stderr.strip()
    deadline = time.time() + 10
    while time.time() < deadline and not os.path.exists(record):
        time.sleep(0.05)
    if not os.path.exists(record):
        return None
    with open(record) as f:
        return f.read().splitlines()


def main():
    build = sys.argv[1]
    failed = []

    def check(ok, what, detail=""):
        if not ok:
            failed.append(what)
            print(f"FAIL: {what}: {detail}", file=sys.stderr)

    root = tempfile.mkdtemp(prefix="tarvik-install-")
    try:
        cases = [
            ("a prefix under the home folder", os.path.join(root, "home", ".local")),
            ("a prefix with a blank and shell characters", os.path.join(root, "Zoë's $HOME (games)", ".local")),
        ]
        for what, prefix in cases:
            install(build, prefix)
            entry = os.path.join(prefix, ENTRY)
            valid = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
            check(valid.returncode == 0, f"{what}: the entry is valid", valid.stdout + valid.stderr)
            ran = launched(root, prefix)
            check(ran == [os.path.join(prefix, "bin", "tarvik-companion"), LINK],
                  f"{what}: the link starts the installed program", ran)
            if os.path.exists(os.path.join(root, "ran")):
                os.remove(os.path.join(root, "ran"))

        plain = exec_line(os.path.join(cases[0][1], ENTRY))
        check(plain == [f"Exec={cases[0][1]}/bin/tarvik-companion %u"], "a plain path is written as it is", plain)

        stage = os.path.join(root, "stage")
        install(build, "/usr", destdir=stage)
        staged = exec_line(os.path.join(stage, "usr", ENTRY))
        check(staged == ["Exec=/usr/bin/tarvik-companion %u"], "a staged install names the final path", staged)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print(f"{len(failed)} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
