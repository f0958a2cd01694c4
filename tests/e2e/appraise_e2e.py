#!/usr/bin/env python3
"""The appraisal card end to end: the real program against the sample data site, with the game stand-in
holding the empty state's example ring. Ctrl+D over it shows the card with the item's name and a grade,
keeps one history entry in local storage, and the tabs of the rare card work in the real web view; Paste
Next appraises the item on the clipboard. With
--screens OUT it also saves the real window at 100 % and 145 % text size, in the default window and in the
smallest one (540 x 440): the empty state and the card.

    appraise_e2e.py PROGRAM STANDIN [--screens OUT]
"""
import json
import os
import sys
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "scripts", "dev_sites"))
from capture_common import Standin  # noqa: E402
from harness import (TITLE, Checks, Session, documents_loaded, each_window_and_text_size, shoot,  # noqa: E402
                     text_of)
import data_site  # noqa: E402

RING = "\n".join([
    "Item Class: Rings", "Rarity: Rare", "Brimstone Band", "Sapphire Ring", "--------", "Item Level: 81", "--------",
    "{ Implicit Modifier }", "+24(20-30)% to Cold Resistance (implicit)", "--------",
    '{ Prefix Modifier "Glaciated" (Tier: 1) }', "Adds 14(10-16) to 29(24-34) Cold Damage to Attacks",
    '{ Prefix Modifier "Vigorous" (Tier: 2) }', "+96(90-109) to Maximum Life",
    '{ Suffix Modifier "of Excavation" (Tier: 2) }', "26(21-28)% increased Rarity of Items found",
    '{ Suffix Modifier "of the Rainbow" (Tier: 1) }', "+14(12-16)% to all Elemental Resistances",
    '{ Suffix Modifier "of Bameth" (Tier: 2) }', "+23(20-27)% to Chaos Resistance",
])

UNIQUE = "\n".join(["Item Class: Belts", "Rarity: Unique", "Headhunter", "Heavy Belt", "--------", "Item Level: 80",
                    "--------", "+56(40-60) to maximum Life", "+35(20-40) to Strength"])

# A unique the sample economy does not list: no price, so no verdict, and a search by name.
UNLISTED = "\n".join([
    "Item Class: Belts", "Rarity: Unique", "Wyrmbelt", "Heavy Belt", "--------", "Item Level: 80", "--------",
    "{ Implicit Modifier }", "+25(20-30)% reduced Stun Threshold (implicit)", "--------",
    "+56(40-60) to maximum Life", "+35(20-40) to Strength", "When you kill a Rare monster, you gain its Modifiers for 60 seconds",
])

CARD = """(() => {
  const t = document.querySelector('[data-testid="card-title"]');
  const g = document.querySelector('[data-testid="grade-letter"]');
  return t && g ? {title: t.innerText.trim(), grade: g.innerText.trim()} : null;
})()"""


def click(s, selector):
    return s.eval(f"(() => {{ const b = document.querySelector({json.dumps(selector)}); if (b) b.click(); return !!b; }})()")


def appraise(s, game):
    """Ctrl+D over the stand-in's item; the card it gives."""
    # A new appraisal makes a history entry with a new time, also over a card already shown.
    stamp = "JSON.parse(localStorage.getItem('tarvik_appraisal_history_v1') || '[]')[0]?.timestamp ?? null"
    before = s.eval(stamp)
    game.press("ctrl+d", 400)
    return s.wait_for(lambda: s.eval(stamp) != before and s.eval(CARD), what="the card")


def screens(s, game, out):
    os.makedirs(out, exist_ok=True)
    for size, scale in each_window_and_text_size(s):
        s.wait_for(lambda: documents_loaded(s), timeout=30, what="the documents after the reload")
        shoot(s, out, f"appraise-empty-{size}-{scale}")
        game.send("item " + json.dumps(RING))
        appraise(s, game)
        shoot(s, out, f"appraise-card-{size}-{scale}")
        click(s, '[data-tab="builds"]')
        s.eval("(document.querySelector('[data-testid=\"rare-tabs\"]').scrollIntoView(), 1)")
        shoot(s, out, f"appraise-builds-{size}-{scale}")
        game.send("item " + json.dumps(UNLISTED))
        appraise(s, game)
        shoot(s, out, f"appraise-no-price-{size}-{scale}")


def main():
    exe, standin_exe = sys.argv[1], sys.argv[2]
    out = sys.argv[sys.argv.index("--screens") + 1] if "--screens" in sys.argv else None
    c = Checks()
    site = data_site.make_server(port=47801)
    threading.Thread(target=site.serve_forever, daemon=True).start()
    try:
        with Session(exe, wm=True) as s:
            s.wait_for(lambda: s.find_window(TITLE), what="the overlay window")
            s.wait_for(lambda: documents_loaded(s), timeout=30, what="the documents")
            c.check(text_of(s, "empty-state") is not None, "the page starts on the empty state")
            game = Standin(standin_exe, s.env)
            try:
                game.send("item " + json.dumps(RING))
                card = appraise(s, game)
                c.equal(card["title"], "Brimstone Band · Sapphire Ring", "the card names the item")
                c.check(card["grade"] in ("S+", "S", "A", "B", "C", "D"), "the card shows a grade", card["grade"])
                c.check(game.has_focus(), "the game keeps the focus")
                history = json.loads(s.eval("localStorage.getItem('tarvik_appraisal_history_v1')") or "[]")
                c.equal([e.get("rawText") for e in history], [RING], "one history entry with the item's text")
                c.check(click(s, '[data-tab="mods"]'), "the rare card has its tabs")
                rows = s.wait_for(lambda: s.eval("document.querySelectorAll('[data-testid=\"mod-row\"]').length"),
                                  what="the mods tab")
                c.equal(rows, 6, "the mods tab lists the six modifiers")
                game.send("own " + json.dumps(UNIQUE))
                c.check(click(s, '[data-testid="paste-next"]'), "the history bar has Paste Next")
                pasted = s.wait_for(lambda: (s.eval(CARD) or {}).get("title", "").startswith("Headhunter") and s.eval(CARD),
                                    what="the pasted card")
                c.equal(pasted["title"], "Headhunter · Heavy Belt", "Paste Next appraises the clipboard's item")
                game.send("item " + json.dumps(UNLISTED))
                card = appraise(s, game)
                c.equal(card["title"], "Wyrmbelt · Heavy Belt", "Ctrl+D over a unique the feed does not list")
                c.equal(card["grade"], "?", "no grade without a price")
                c.equal(text_of(s, "chip-verdict"), "NO PRICE DATA", "the verdict chip says no price is known")
                c.equal(text_of(s, "guidance"), "No price data for Wyrmbelt", "the card says so plainly")
                said = text_of(s, "appraisal") or ""
                c.check(not any(w in said.lower() for w in ("vendor", "salvage", "disenchant")), "no vendor verdict", said)
                c.check(text_of(s, "rare-tabs") is None, "no rare comparison for a unique")
                c.check(text_of(s, "open-trade") is not None, "a Trade2 search is offered")
                if out:
                    screens(s, game, out)
            finally:
                game.stop()
    finally:
        site.shutdown()
    c.exit()


if __name__ == "__main__":
    main()
