#!/usr/bin/env python3
"""The zone the player is already in when the overlay starts reaches the page: a Client.txt that ends on a
zone line before the start is shown once the page has loaded, with exactly one "zone-changed"; a reload
and a restart get it again; a change after load arrives once, and so does the same zone at another area
level; scene lines that are no zone keep it."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Checks, Session, _end, exe_from_argv  # noqa: E402
from steam_home import SteamHome, enter_zone  # noqa: E402

HEADER = "document.querySelector('[data-testid=header-line]')?.textContent ?? ''"
TICK = 1.5


def zone_events(s):
    return [l for l in s.stdout_lines if l.startswith("TARVIK_EVENT zone-changed ")]


def wait_header(s, text):
    return s.wait_for(lambda: text in s.eval(HEADER), what=f"header naming {text}")


def main():
    c = Checks()
    s = Session(exe_from_argv(), start=False)
    try:
        home = SteamHome(os.path.join(s.tmp, "home"))
        home.append("[INFO Client 4242] Connecting to instance server at 10.0.0.1:6112",
                    *enter_zone("Jungle Ruins", 34))
        s.start()

        wait_header(s, "Jungle Ruins · Lv 34")
        time.sleep(2 * TICK)
        events = zone_events(s)
        c.equal(len(events), 1, "one zone-changed for the zone found at start")
        c.check(events and '"zone":"Jungle Ruins","area_level":34' in events[0], "payload names zone and level",
                events)

        s.eval("location.reload(), true")
        time.sleep(0.5)
        wait_header(s, "Jungle Ruins · Lv 34")
        time.sleep(TICK)
        c.equal(len(zone_events(s)), 2, "a reloaded page gets the zone once more")

        home.append(*enter_zone("Azak Bog", 36, seed=2))
        wait_header(s, "Azak Bog · Lv 36")
        time.sleep(2 * TICK)
        c.equal(len(zone_events(s)), 3, "a change after load arrives once")

        home.append(*enter_zone("Azak Bog", 38, seed=3))
        wait_header(s, "Azak Bog · Lv 38")
        time.sleep(2 * TICK)
        c.equal(len(zone_events(s)), 4, "the same zone at another level arrives once, with the new level")
        home.append(*enter_zone("Azak Bog", 38, seed=4))
        time.sleep(2 * TICK)
        c.equal(len(zone_events(s)), 4, "the same zone at the same level sends nothing")

        home.append("[SCENE] Set Source [Act 3]", "[SCENE] Set Source [Atlas]", "[SCENE] Set Source [(unknown)]")
        time.sleep(3 * TICK)
        c.equal(len(zone_events(s)), 4, "panel and login scenes send nothing")
        c.check("Azak Bog · Lv 38" in s.eval(HEADER), "the zone before them stays")

        _end(s.program.pid)
        s.launch()
        wait_header(s, "Azak Bog · Lv 38")
        time.sleep(TICK)
        c.equal(len(zone_events(s)), 1, "a restarted program hands the zone to its page once")
    finally:
        s.stop()
    c.exit()


if __name__ == "__main__":
    main()
