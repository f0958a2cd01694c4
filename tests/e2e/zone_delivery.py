#!/usr/bin/env python3
"""The zone the player is already in when the overlay starts reaches the page: a Client.txt that ends on a
zone line before the start is shown once the page has loaded, with exactly one "zone-changed"; a reload
and a restart get it again; a change after load arrives once, and so does the same zone at another area
level; scene lines that are no zone keep it."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import Checks, Session, exe_from_argv  # noqa: E402
from steam_home import LOG_QUIET, SteamHome, enter_zone, header_text  # noqa: E402


def zone_events(s):
    return s.delivered("zone-changed")


def wait_header(s, text):
    return s.wait_for(lambda: text in header_text(s), what=f"header naming {text}")


def wait_zone_events(s, count):
    """Waits for the `count`-th "zone-changed" handed to the page."""
    s.wait_for(lambda: len(zone_events(s)) >= count, what=f"{count} zone-changed event(s)")


def main():
    c = Checks()
    s = Session(exe_from_argv(), start=False)
    try:
        home = SteamHome(os.path.join(s.tmp, "home"))
        home.append("[INFO Client 4242] Connecting to instance server at 10.0.0.1:6112",
                    *enter_zone("Jungle Ruins", 34))
        s.start()

        wait_header(s, "Jungle Ruins · Lv 34")
        wait_zone_events(s, 1)
        c.stays(lambda: len(zone_events(s)), 1, "one zone-changed for the zone found at start", seconds=LOG_QUIET)
        events = zone_events(s)
        c.check(events and (events[0].get("zone"), events[0].get("area_level")) == ("Jungle Ruins", 34),
                "payload names zone and level", events)

        s.reload_page()
        wait_header(s, "Jungle Ruins · Lv 34")
        wait_zone_events(s, 2)
        c.stays(lambda: len(zone_events(s)), 2, "a reloaded page gets the zone once more", seconds=LOG_QUIET)

        home.append(*enter_zone("Azak Bog", 36, seed=2))
        wait_header(s, "Azak Bog · Lv 36")
        wait_zone_events(s, 3)
        c.stays(lambda: len(zone_events(s)), 3, "a change after load arrives once", seconds=LOG_QUIET)

        home.append(*enter_zone("Azak Bog", 38, seed=3))
        wait_header(s, "Azak Bog · Lv 38")
        wait_zone_events(s, 4)
        c.stays(lambda: len(zone_events(s)), 4, "the same zone at another level arrives once, with the new level",
                seconds=LOG_QUIET)
        home.append(*enter_zone("Azak Bog", 38, seed=4))
        c.stays(lambda: len(zone_events(s)), 4, "the same zone at the same level sends nothing", seconds=LOG_QUIET)

        home.append("[SCENE] Set Source [Act 3]", "[SCENE] Set Source [Atlas]", "[SCENE] Set Source [(unknown)]")
        c.stays(lambda: len(zone_events(s)), 4, "panel and login scenes send nothing", seconds=LOG_QUIET)
        c.check("Azak Bog · Lv 38" in header_text(s), "the zone before them stays")

        s.end_program()
        s.launch()
        wait_header(s, "Azak Bog · Lv 38")
        wait_zone_events(s, 1)
        c.stays(lambda: len(zone_events(s)), 1, "a restarted program hands the zone to its page once",
                seconds=LOG_QUIET)
    finally:
        s.stop()
    c.exit()


if __name__ == "__main__":
    main()
