#!/usr/bin/env python3
"""The co-pilot end to end against the sample data site, in a HOME laid out like a Linux Steam install:
a second start with a sync link writes that build's loot filter and level-45 build-planner file into the
Proton Documents folder and the page shows the success box; a zone line appended to Client.txt shows the
zone and its bonus banner, a login scene line keeps it; Alt+F opens the stash sweep and a click puts the
exact expression on the X clipboard; a link that starts the program syncs once the build list is there."""
import os
import subprocess
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts", "dev_sites"))
from capture_common import Standin  # noqa: E402
from harness import Checks, Session, text_of  # noqa: E402
from steam_home import LOG_QUIET, SteamHome, enter_zone  # noqa: E402
import data_site  # noqa: E402

SITE = os.path.join(data_site.default_root(), "poe2", "data")
BUILD = "druid/frost-wolf"
JACKPOT = ('"\\+[2-7] to level of|\\+[3-9]\\d to spirit|(2[5-9]|3[0-5])% increased move|(2\\d|[3-9]\\d)% '
           'increased rarity|\\+(1[1-9]|[2-9]\\d)% to all elemental|charm slot"')


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    exe, standin_exe = sys.argv[1], sys.argv[2]
    c = Checks()
    site = data_site.make_server(port=47801)
    threading.Thread(target=site.serve_forever, daemon=True).start()
    s = Session(exe, wm=True, start=False)
    game = None
    try:
        home = SteamHome(os.path.join(s.tmp, "home"))
        home.append(*enter_zone("Clearfell", 2))
        s.start()
        s.wait_for(lambda: "Clearfell" in (text_of(s, "header-line") or ""), what="the zone at start")

        # A sync link as a second start.
        second = s.run_second([f"tarvik://sync?build={BUILD}&lvl=45"], effect=lambda: text_of(s, "sync-message"),
                              what="the success box")
        c.equal(second.returncode, 0, "second start exits 0")
        msg = second.effect
        c.equal(msg, "Synced Loot Filter + Lv 45 .build directly into PoE2!", "success box text")
        filt = os.path.join(home.game_folder, "Tarvik-druid-frost-wolf.filter")
        build = os.path.join(home.game_folder, "BuildPlanner", "tarvik-frost-wolf-lv45.build")
        c.check(os.path.isfile(filt) and read(filt) == read(os.path.join(SITE, "filters", "Tarvik-druid-frost-wolf.filter")),
                "the loot filter is written into the Proton Documents folder")
        c.check(os.path.isfile(build) and read(build) == read(os.path.join(SITE, "poe2-builds", "druid-frost-wolf",
                                                                         "tarvik-lv45.build")),
                "the level-45 build-planner file is written")
        c.check(home.game_folder in (text_of(s, "poe2-dir") or ""), "the page names the game folder")

        # The zone at start, then a zone line appended: the zone and its bonus banner.
        c.check("Clearfell" in (text_of(s, "zone-line") or ""), "the zone found at start is shown")
        c.check("Beira" in (text_of(s, "zone-bonus-banner") or ""), "its bonus is in the banner")
        home.append(*enter_zone("Halls of the Dead", 52, seed=7))
        s.wait_for(lambda: "Halls of the Dead(Lv 52)" in (text_of(s, "zone-line") or ""), what="the new zone")
        lines = s.wait_for(lambda: s.eval("document.querySelectorAll('[data-testid=zone-bonus-line]').length === 3 && "
                                          "[...document.querySelectorAll('[data-testid=zone-bonus-line]')].map(e => e.innerText)"),
                           what="three banner lines")
        c.check(all(t in " ".join(lines) for t in ("Tawhoa's Test", "Tasalio's Test", "Ngamahu's Test")),
                "the three trials are pending", str(lines))
        home.append("[SCENE] Set Source [(unknown)]", "[SCENE] Set Source [Act 4]")
        c.stays(lambda: "Halls of the Dead(Lv 52)" in (text_of(s, "zone-line") or ""), True, "a login scene keeps the zone",
                seconds=LOG_QUIET)
        c.equal(s.eval("document.querySelectorAll('[data-testid=zone-bonus-line]').length"), 3, "the banner stays")

        # Alt+F opens the sweep; a click copies the exact expression.
        game = Standin(standin_exe, s.env)
        game.press("alt+f", 60)
        s.wait_for(lambda: s.eval("!!document.querySelector('[data-testid=sweep-view]')"), what="the stash sweep")
        s.eval("document.querySelector('[data-testid=\"sweep-card-jackpot\"]').click(), true")
        s.wait_for(lambda: "Copied" in (text_of(s, "sweep-card-jackpot") or ""), what="the copied mark")
        clip = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=s.env, capture_output=True,
                              timeout=10).stdout.decode()
        c.equal(clip, JACKPOT, "the clipboard holds the exact expression")

        # A link that starts the program is acted on once the page and its build list are there.
        s.end_program()
        s.launch(["tarvik://sync?build=frost-wolf&lvl=30"])
        msg = s.wait_for(lambda: text_of(s, "sync-message"), timeout=30, what="the success box after a launch")
        c.equal(msg, "Synced Loot Filter + Lv 30 .build directly into PoE2!", "a launching link syncs")
        c.check(os.path.isfile(os.path.join(home.game_folder, "BuildPlanner", "tarvik-frost-wolf-lv30.build")),
                "the launching link's level-30 file is written")
    finally:
        if game:
            game.stop()
        s.stop()
        site.shutdown()
    c.exit()


if __name__ == "__main__":
    main()
