#!/usr/bin/env python3
"""The game installed through Lutris in a Wine prefix of its own, beside an older Steam install: the
program follows the Lutris log (the newest), finds the Documents folder in the same prefix, detects the
build from that folder's game configuration, writes a synced build there and not into Steam's prefix, and
names the prefixes it searched in its log."""
import os
import pwd
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "dev_sites"))
from harness import Checks, Session, exe_from_argv, text_of  # noqa: E402
from steam_home import STAMP, SteamHome, enter_zone, header_text  # noqa: E402
import data_site  # noqa: E402


class LutrisGame:
    """The game's own installer run by Lutris into ~/Games/path-of-exile-2 (a Wine prefix)."""

    def __init__(self, home):
        self.prefix = os.path.join(home, "Games", "path-of-exile-2")
        drive_c = os.path.join(self.prefix, "drive_c")
        install = os.path.join(drive_c, "Program Files (x86)", "Grinding Gear Games", "Path of Exile 2")
        user = pwd.getpwuid(os.getuid()).pw_name  # Wine names the user folder after the login
        self.game_folder = os.path.join(drive_c, "users", user, "Documents", "My Games", "Path of Exile 2")
        self.client_log = os.path.join(install, "logs", "Client.txt")
        os.makedirs(os.path.join(drive_c, "users", "Public", "Documents"), exist_ok=True)
        os.makedirs(self.game_folder, exist_ok=True)
        os.makedirs(os.path.dirname(self.client_log), exist_ok=True)
        games = os.path.join(home, ".config", "lutris", "games")
        os.makedirs(games, exist_ok=True)
        with open(os.path.join(games, "path-of-exile-2-1735600000.yml"), "w") as f:
            f.write(f"game:\n  exe: {os.path.join(install, 'PathOfExile.exe')}\n  prefix: {self.prefix}\n"
                    "game_slug: path-of-exile-2\nname: Path of Exile 2\nrunner: wine\n"
                    "wine:\n  version: wine-ge-8-26-x86_64\n")

    def append(self, *messages):
        stamp = STAMP.format(time.strftime("%Y/%m/%d %H:%M:%S"))
        with open(self.client_log, "ab") as f:
            for m in messages:
                f.write((stamp + m + "\r\n").encode())


def main():
    c = Checks()
    site = data_site.make_server(port=47801)
    threading.Thread(target=site.serve_forever, daemon=True).start()
    s = Session(exe_from_argv(), wm=True, start=False)
    try:
        home_dir = os.path.join(s.tmp, "home")
        steam = SteamHome(home_dir)
        steam.append(*enter_zone("Clearfell", 2))
        with open(os.path.join(steam.game_folder, "poe2_production_Config.ini"), "w") as f:
            f.write("item_filter=Tarvik-ranger-deadeye.filter\n")
        old = time.time() - 3600
        os.utime(steam.client_log, (old, old))

        lutris = LutrisGame(home_dir)
        lutris.append(*enter_zone("Ogham Farmlands", 14))
        with open(os.path.join(lutris.game_folder, "poe2_production_Config.ini"), "w") as f:
            f.write("[UI]\nitem_filter=Tarvik-druid-frost-wolf.filter\n")
        s.start()

        s.wait_for(lambda: "Ogham Farmlands · Lv 14" in header_text(s), what="the zone from the Lutris log")
        c.equal(s.invoke("get_poe2_folder"), {"ok": lutris.game_folder}, "the Documents folder of the log's prefix")
        found = s.invoke("detect_active_build").get("ok") or {}
        c.equal((found.get("build_key"), found.get("source")),
                ("druid/frost-wolf", "Active PoE2 filter (Tarvik-druid-frost-wolf.filter)"),
                "the build comes from that folder's game configuration")

        second = s.run_second(["tarvik://sync?build=druid/frost-wolf&lvl=45"],
                              effect=lambda: text_of(s, "sync-message"), what="the success box")
        c.equal(second.returncode, 0, "second start exits 0")
        msg = second.effect
        c.equal(msg, "Synced Loot Filter + Lv 45 .build directly into PoE2!", "success box text")
        c.check(os.path.isfile(os.path.join(lutris.game_folder, "Tarvik-druid-frost-wolf.filter")),
                "the loot filter is written into the Lutris prefix's Documents folder")
        c.check(os.path.isfile(os.path.join(lutris.game_folder, "BuildPlanner", "tarvik-frost-wolf-lv45.build")),
                "so is the build-planner file")
        c.equal(sorted(os.listdir(steam.game_folder)), ["poe2_production_Config.ini"], "Steam's folder is left alone")
        c.check(lutris.game_folder in (text_of(s, "poe2-dir") or ""), "the page names the game folder")
        feeds = s.invoke("load_tarvik_feeds", {"forceRefresh": False}).get("ok") or {}
        c.equal(feeds.get("client_log_path"), lutris.client_log, "the feeds reply names the Lutris log")

        log = s.stderr_text()
        c.check(f"Lutris ({os.path.join(home_dir, '.config', 'lutris', 'games')}" in log and lutris.prefix in log,
                "the program's log names the Lutris prefix", log)
        c.check(f"Steam: {os.path.join(home_dir, '.local', 'share', 'Steam', 'steamapps', 'compatdata')}" in log,
                "and Steam's", log)
        c.check(f"the game's log: {lutris.client_log}; the game's Documents folder: " in log,
                "and what it found", log)
    finally:
        s.stop()
        site.shutdown()
    c.exit()


if __name__ == "__main__":
    main()
