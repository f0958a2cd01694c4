#!/usr/bin/env python3
"""Screenshots of the update banner in the real program's window (run by hand, inside `unshare -n`):
the offer, the download under way, a failed install and the release a program that cannot replace
itself only names (its folder a read-only mount; needs root for the mount namespace), at 100 % and 145 %
text size, in the default window and in the smallest one (540 x 440).

    update_screens.py PATH-TO-tarvik-companion OUT-DIR
"""
import os
import shutil
import stat
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Session, _end, click_button as click, each_window_and_text_size, shoot, start_dev_sites  # noqa: E402
from update_e2e import banner_text, releases, serve_case  # noqa: E402

RELEASE = "/poe2/downloads/tarvik-companion-0.3.4-linux-x86_64.tampered"


def read_only_copy(exe, tmp):
    """A start script that runs a copy of `exe` from a folder mounted read-only in a mount namespace of
    its own: the program finds that it cannot replace itself."""
    folder = os.path.join(tmp, "read-only")
    os.makedirs(folder)
    copy = os.path.join(folder, "tarvik-companion")
    shutil.copy2(exe, copy)
    start = os.path.join(tmp, "start-read-only")
    with open(start, "w") as f:
        f.write("#!/bin/sh\nexec unshare -m --propagation private sh -c "
                "'d=\"$1\"; shift; mount --bind \"$d\" \"$d\" && mount -o remount,bind,ro \"$d\" && exec \"$0\" \"$@\"' "
                "\"%s\" \"%s\" \"$@\"\n" % (copy, folder))
    os.chmod(start, os.stat(start).st_mode | stat.S_IXUSR)
    return start


def blocked_text(s):
    return s.eval("document.querySelector('[data-testid=update-banner]')?.textContent.replace(/\\s+/g, ' ').trim() ?? ''")


def main():
    exe, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="tarvik-update-screens-") as tmp:
        folder = os.path.join(tmp, "releases")
        releases.write_release_folder(folder, latest="newer")
        sites = start_dev_sites("--releases", folder)
        try:
            # The tampered copy, sent slowly: the download shows for a few seconds, then the install fails.
            serve_case(folder, "tampered", [{"path": RELEASE, "slow": 12}])
            with Session(exe, wm=True, compositor=True) as s:
                for size, scale in each_window_and_text_size(s):
                    s.wait_for(lambda: "is available" in banner_text(s), timeout=30, what="the offer")
                    shoot(s, out, "update-offer-%s-%s" % (size, scale))
                    click(s, "Install & Restart")
                    s.wait_for(lambda: "Downloading" in banner_text(s), what="the download")
                    shoot(s, out, "update-downloading-%s-%s" % (size, scale))
                    s.wait_for(lambda: "Update failed" in banner_text(s), timeout=30, what="the failure")
                    shoot(s, out, "update-failed-%s-%s" % (size, scale))
            if os.geteuid() == 0:
                serve_case(folder, "newer")
                with Session(read_only_copy(exe, tmp), wm=True, compositor=True) as s:
                    for size, scale in each_window_and_text_size(s):
                        s.wait_for(lambda: "cannot update itself" in blocked_text(s), timeout=30,
                                   what="the release named only")
                        shoot(s, out, "update-blocked-%s-%s" % (size, scale))
        finally:
            _end(sites.pid)


if __name__ == "__main__":
    main()
