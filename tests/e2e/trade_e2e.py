#!/usr/bin/env python3
"""Live Trade2 comparisons and the shop end to end: the real program, the game stand-in, the sample data
site and the Trade2 stand-in. Ctrl+D over a grade-A rare queries the stand-in by itself and its listings
appear; a 429 from the stand-in, to the search or to the fetch, shows the countdown and the comparison
says it is queued, and the query runs again when the countdown ends, on time also while the window is
hidden; a search refused with 400 while the rule is full shows its error and is not sent again by
itself; after another appraisal the cooldown banner is still in sight; the shop, for a chosen build,
slot and budget, shows ranked cards with a best buy, and a 429 there starts the banner's countdown with
no second search. With --screens DIR it also saves the real window at 100 % and 145 % text size, in the
default and in the smallest window (540 x 440).

    trade_e2e.py PROGRAM STANDIN [--screens DIR]
"""
import json
import os
import re
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts", "dev_sites"))
from capture_common import Standin  # noqa: E402
from harness import (TITLE, Checks, Session, click_button as click_text, documents_loaded,  # noqa: E402
                     each_window_and_text_size, settle, shoot as shoot_window, text_of)
import data_site  # noqa: E402
import trade2_standin  # noqa: E402

FIXTURES = os.path.join(ROOT, "web", "src", "lib", "item", "__fixtures__")
BUILD = "witch/minion-army-infernalist"
RATE_LIMIT_TEXT = "GGG Trade2 rate limit hit \u2014 wait ~10s and retry."


def fixture(name):
    with open(os.path.join(FIXTURES, name + ".txt"), encoding="utf-8") as f:
        return f.read()


RARE = fixture("rare-amulet-plain")  # grade A for the sample builds, four enabled filter rows
UNIQUE = fixture("unique-belt-headhunter")


def count(s, testid):
    return s.eval(f"document.querySelectorAll('[data-testid=\"{testid}\"]').length")


def click(s, testid, index=0):
    return s.eval(f"(() => {{ const b = document.querySelectorAll('[data-testid=\"{testid}\"]')[{index}];"
                  " if (!b) return false; b.click(); return true; })()")


class Sites:
    """The data site and the Trade2 stand-in on their compiled-in ports, in this process."""

    def __init__(self):
        self.data = data_site.make_server(port=47801)
        args = trade2_standin.parse_arguments(["--port", "47802", "--quiet", "--rules", "", "--fetch-rules", ""])
        self.trade = trade2_standin.make_server(args)
        for server in (self.data, self.trade):
            threading.Thread(target=server.serve_forever, daemon=True).start()

    @property
    def standin(self):
        return self.trade.standin

    def stop(self):
        for server in (self.data, self.trade):
            server.shutdown()
            server.server_close()


def shoot(s, out, name, parts=()):
    """The real window, then the main area scrolled to each named part in turn."""
    if not out:
        return
    shoot_window(s, out, name)
    for part in parts:
        s.eval(f"document.querySelector('[data-testid=\"{part}\"]')?.scrollIntoView({{block: 'start', behavior: 'instant'}}), 1")
        shoot_window(s, out, f"{name}-{part}")


def rare_comparison(c, s, sites, game):
    s.wait_for(lambda: documents_loaded(s), timeout=30, what="the documents")
    game.send("item " + json.dumps(RARE))
    game.press("ctrl+d", 120)
    s.wait_for(lambda: count(s, "rare-comparison"), timeout=30, what="the rare comparison")
    total = s.wait_for(lambda: text_of(s, "trade-total"), timeout=30, what="the listings")
    c.check(total.endswith(" live") and int(total.split()[0]) > 0, "the listings of the stand-in appear", total)
    c.check(count(s, "trade-chips") == 1, "price chips are shown")
    query = sites.standin.last_query or {}
    c.equal(query.get("query", {}).get("filters", {}).get("type_filters", {}).get("filters", {}).get("rarity"),
            {"option": "rare"}, "the stand-in got the rare query")
    # Other suites running beside this one may search the same port: count this query's searches only.
    c.equal(sites.standin.searches_of(query), 1, "one search, started by the appraisal itself")

    # A 429: the reply is not shown, the banner counts down, and the same query runs again at its end.
    sites.standin.configure({"search_status": 429})
    click(s, "query-trade")
    banner = s.wait_for(lambda: text_of(s, "cooldown-text"), timeout=20, what="the countdown")
    c.check("auto-searching in" in banner, "the banner says the search runs again", banner)
    c.equal(count(s, "cooldown-cancel"), 1, "Cancel is offered")
    queued(c, s, "a search refused with 429")
    sites.standin.configure({"search_status": None})
    s.wait_for(lambda: count(s, "cooldown-banner") == 0, timeout=20, what="the end of the countdown")
    s.wait_for(lambda: text_of(s, "trade-total"), timeout=20, what="the listings of the re-run")
    c.equal(sites.standin.searches_of(query), 3, "the refused query ran once more when the countdown ended")

    # A fetch refused with 429 is the same wait, never an empty result. The window is hidden meanwhile:
    # the countdown still ends, and runs the query, at its deadline.
    sites.standin.configure({"fetch_status": 429})
    click(s, "query-trade")
    s.wait_for(lambda: count(s, "cooldown-banner"), timeout=20, what="the countdown of the refused fetch")
    shown_at = time.monotonic()
    queued(c, s, "a fetch refused with 429")
    sites.standin.configure({"fetch_status": None})
    before = sites.standin.searches_of(query)
    s.invoke("hide_overlay")
    s.wait_for(lambda: sites.standin.searches_of(query) > before, timeout=30, what="the re-run of the hidden window")
    late = time.monotonic() - shown_at
    c.check(late < 11.5, "a hidden window's countdown of 10 s runs its query on time", f"{late:.1f} s")
    s.invoke("plugin:window|show")
    seen = set()
    s.wait_for(lambda: seen.add(text_of(s, "trade-result")) or text_of(s, "trade-total"), timeout=30,
               what="the listings of the re-run after the refused fetch")
    c.check(not any(t and "0 exact matches" in t for t in seen), "a refused fetch never reads as no match", str(seen))
    return query


def queued(c, s, what):
    """The shown comparison waits for the countdown: its result area and its button say when it runs."""
    area = text_of(s, "trade-result") or ""
    c.check(re.fullmatch(r"⏳ Queued · runs in \d+ s", area) is not None, f"{what}: the result area says it is queued", area)
    label = text_of(s, "query-trade") or ""
    c.check(re.fullmatch(r"Queued · \d+ s", label) is not None, f"{what}: the query button says it is queued", label)


def refused_during_full_rule(c, s, sites, game, query):
    """A search the service refuses with 400 while its rule is full: the error shows within a few seconds,
    and nothing but the searches the player asks for is sent. The rule's window is 2 s here, so each wait
    the program is told ends after 2 s: 20 s hold the ten waits that 100 s of the service's 10-s windows
    would, each a chance for a search to be sent again by itself."""
    sites.standin.configure({"rules": "1:2:2", "search_status": 400})
    before = sites.standin.searches_of(query)
    game.send("item " + json.dumps(RARE))
    game.press("ctrl+d", 120)
    started = time.monotonic()
    error = s.wait_for(lambda: (text_of(s, "trade-result") or "").startswith("Trade2 returned HTTP 400") and text_of(s, "trade-result"),
                       timeout=10, what="the error of the refused search")
    c.check(time.monotonic() - started < 5, "the error shows within a few seconds", f"{time.monotonic() - started:.1f} s")
    c.check("Invalid query" in error, "the service's own reason is shown", error)
    click(s, "query-trade")  # the player asks once more, while the rule is still full
    settle(20)  # ten of the rule's waits end meanwhile, each a chance for a search sent by itself
    c.check(sites.standin.searches_of(query) - before <= 2, "only the searches the player asked for were sent",
            str(sites.standin.searches_of(query) - before))
    c.check((text_of(s, "trade-result") or "").startswith("Trade2 returned HTTP 400"), "the error stays shown",
            text_of(s, "trade-result"))
    # A roomy rule in its place: the program keeps the last rule the service named until another is named.
    sites.standin.configure({"rules": "100:2:2", "search_status": None})


def banner_in_sight(s):
    """The cooldown banner lies whole inside the window, below the header."""
    return s.eval("""(() => {
      const b = document.querySelector('[data-testid="cooldown-banner"]');
      if (!b) return false;
      const r = b.getBoundingClientRect(), h = document.querySelector('header').getBoundingClientRect();
      return r.height > 0 && r.top >= h.bottom - 1 && r.bottom <= window.innerHeight;
    })()""")


def banner_after_appraisal(c, s, sites, game):
    """A second item appraised during a cooldown leaves the banner in sight, even with the card scrolled."""
    sites.standin.configure({"search_status": 429})
    game.send("item " + json.dumps(RARE))
    game.press("ctrl+d", 120)
    s.wait_for(lambda: count(s, "cooldown-banner"), timeout=20, what="the countdown")
    game.send("item " + json.dumps(UNIQUE))
    game.press("ctrl+d", 120)
    s.wait_for(lambda: count(s, "price-panel"), timeout=20, what="the second appraisal")
    c.check(banner_in_sight(s), "after an appraisal the cooldown banner is in sight")
    s.eval("document.querySelector('[data-testid=\"scroll\"]').scrollBy(0, 600), 1")
    c.check(banner_in_sight(s), "with the card scrolled the cooldown banner is still in sight")
    sites.standin.configure({"search_status": None})
    s.wait_for(lambda: count(s, "cooldown-banner") == 0, timeout=20, what="the end of the countdown")


def shop(c, s, sites):
    s.reload_page(f"localStorage.setItem('tarvik_active_build', '{BUILD}')")
    s.wait_for(lambda: documents_loaded(s), timeout=30, what="the documents")
    click_text(s, "Shop")
    s.wait_for(lambda: count(s, "shop-view"), what="the shop")
    c.check("Minion Army Infernalist" in (text_of(s, "shop-header") or ""), "the shop names the chosen build")
    chips = s.eval("[...document.querySelectorAll('[data-testid=\"slot-chip\"]')].map(b => b.textContent.trim())")
    c.check("Helmet" in chips, "the build's slots are offered", str(chips))
    click(s, "slot-chip", chips.index("Helmet"))
    click(s, "budget-5div")
    click(s, "find-best-buys")
    s.wait_for(lambda: count(s, "listing-card"), timeout=30, what="the listing cards")
    query = sites.standin.last_query["query"]
    c.equal(query["stats"][0]["type"], "weight", "a weighted search")
    c.equal(query["filters"]["trade_filters"], {"filters": {"price": {"max": 5, "option": "divine"}}}, "the budget")
    c.equal(query["filters"]["type_filters"]["filters"]["category"], {"option": "armour.helmet"}, "the slot")
    cards = count(s, "listing-card")
    c.check(1 <= cards <= 10, "ranked cards are shown", str(cards))
    c.check(count(s, "best-buy-mark") >= 1 and count(s, "best-buy-cell") >= 1, "a best buy is marked")
    powers = s.eval("[...document.querySelectorAll('[data-testid=\"listing-power\"]')].map(p => parseInt(p.textContent))")
    c.equal(powers, sorted(powers, reverse=True), "cards stand strongest first")
    c.check(all(25 <= p <= 118 for p in powers), "powers lie within 25 and 118", str(powers))

    # A 429 in the shop: its text in the red box, the banner counts down, nothing is searched again.
    sent = sites.standin.last_query
    sites.standin.configure({"search_status": 429})
    click(s, "find-best-buys")
    c.equal(s.wait_for(lambda: text_of(s, "shop-error"), timeout=20, what="the error box"), RATE_LIMIT_TEXT,
            "the shop shows the rate-limit text")
    banner = s.wait_for(lambda: text_of(s, "cooldown-text"), what="the countdown")
    c.check("respecting GGG API" in banner, "the banner counts down with nothing pending", banner)
    sites.standin.configure({"search_status": None})
    s.wait_for(lambda: count(s, "cooldown-banner") == 0, timeout=20, what="the end of the countdown")
    c.stays(lambda: sites.standin.searches_of(sent), 2, "the shop does not search again by itself")


def screens(s, sites, game, out):
    for size, scale in each_window_and_text_size(s):
        s.wait_for(lambda: documents_loaded(s), timeout=30, what="the documents")
        sites.standin.configure({"search_status": 400})
        game.send("item " + json.dumps(RARE))
        game.press("ctrl+d", 120)
        s.wait_for(lambda: (text_of(s, "trade-result") or "").startswith("Trade2 returned"), timeout=20, what="the error")
        shoot(s, out, f"trade-error-{size}-{scale}", ["trade-result"])
        sites.standin.configure({"search_status": 429})
        s.eval("window.__TARVIK_IPC__.dispatch('zone-changed', %s), 1" %
               json.dumps({"zone": "The Halls of the Dead", "area_level": 52, "log_path": ""}))
        game.send("item " + json.dumps(RARE))
        game.press("ctrl+d", 120)
        s.wait_for(lambda: text_of(s, "cooldown-text"), timeout=20, what="the countdown")
        sites.standin.configure({"search_status": None})
        shoot(s, out, f"trade-countdown-{size}-{scale}", ["rare-comparison", "filter-rows", "trade-result"])
        s.eval("window.__TARVIK_IPC__.dispatch('zone-changed', %s), 1" %
               json.dumps({"zone": "Hideout", "area_level": 1, "log_path": ""}))
        s.wait_for(lambda: text_of(s, "trade-total"), timeout=30, what="the listings")
        shoot(s, out, f"trade-listings-{size}-{scale}", ["trade-result"])
        click_text(s, "Shop")
        click(s, "find-best-buys")
        s.wait_for(lambda: count(s, "listing-card"), timeout=30, what="the listing cards")
        shoot(s, out, f"shop-{size}-{scale}", ["shop-controls", "best-buys", "listing-card"])
        s.eval("window.__TARVIK_IPC__.dispatch('appraise-item', %s), 1" % json.dumps(UNIQUE))
        s.wait_for(lambda: count(s, "price-panel"), what="the price panel")
        click(s, "query-trade")
        s.wait_for(lambda: text_of(s, "trade-total"), timeout=30, what="the unique's listings")
        shoot(s, out, f"unique-{size}-{scale}", ["price-panel", "unique-comparison", "trade-result"])


def main():
    exe, standin_exe = sys.argv[1], sys.argv[2]
    out = sys.argv[sys.argv.index("--screens") + 1] if "--screens" in sys.argv else None
    if out:
        os.makedirs(out, exist_ok=True)
    c = Checks()
    sites = Sites()
    try:
        with Session(exe, wm=True, compositor=bool(out)) as s:
            s.wait_for(lambda: s.find_window(TITLE), what="the overlay window")
            game = Standin(standin_exe, s.env)
            try:
                query = rare_comparison(c, s, sites, game)
                refused_during_full_rule(c, s, sites, game, query)
                banner_after_appraisal(c, s, sites, game)
                shop(c, s, sites)
                if out:
                    screens(s, sites, game, out)
            finally:
                game.stop()
    finally:
        sites.stop()
    c.exit()


if __name__ == "__main__":
    main()
