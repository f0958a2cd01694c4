#!/usr/bin/env python3
"""tarvik:// links reach the program installed under the home folder (in a path with a blank), through the
desktop's own handler look-up, with a session PATH that does not hold the install: the link reaches the
running program's page once; with no program running, the link starts it.

    desktop_link.py BUILD_DIR"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import TITLE, Checks, Session, _end, record_events  # noqa: E402
from shell_second_instance import links  # noqa: E402

LINK = "tarvik://sync?build=druid/frost-wolf&lvl=60"


def main():
    build = sys.argv[1]
    c = Checks()
    tmp = tempfile.mkdtemp(prefix="tarvik link ")
    prefix = os.path.join(tmp, "home", ".local")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL,
                   timeout=120)
    subprocess.run(["update-desktop-database", os.path.join(prefix, "share", "applications")], check=True, timeout=60)
    s = Session(os.path.join(prefix, "bin", "tarvik-companion"), wm=True, start=False, keep_home=tmp)

    def open_link():
        """gio open's exit code and message (the program it starts keeps gio's output: a file, not a pipe)."""
        env = dict(s.env, PATH="/usr/bin:/bin")
        with tempfile.TemporaryFile() as err:
            code = subprocess.run(["gio", "open", LINK], env=env, cwd="/", stdout=subprocess.DEVNULL, stderr=err,
                                  timeout=30).returncode
            err.seek(0)
            return code, err.read().decode(errors="replace")

    try:
        s.start()
        s.wait_for(lambda: s.find_window(TITLE), what="the window")
        record_events(s, "deep-link-sync")
        c.equal(open_link(), (0, ""), "the desktop finds the link's handler")
        s.wait_for(lambda: links(s), timeout=30, what="deep-link-sync")
        c.stays(lambda: links(s), [LINK], "the running program's page gets the link once")

        s.end_program()
        c.check(not s.find_window(TITLE), "no window once the program ended")
        c.equal(open_link()[0], 0, "a link with no program running")
        started = s.wait_for(lambda: s.find_window(TITLE), timeout=60, what="the program started by the link")
        pid = s.xprop("-id", started, "_NET_WM_PID").split("=")[-1].strip()
        c.check(pid.isdigit() and os.path.realpath(f"/proc/{pid}/exe") == os.path.join(prefix, "bin", "tarvik-companion"),
                "it is the installed program", pid)
        if pid.isdigit():
            _end(int(pid))
    finally:
        s.stop()
        shutil.rmtree(tmp, ignore_errors=True)
    c.exit()


if __name__ == "__main__":
    main()
