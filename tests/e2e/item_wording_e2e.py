#!/usr/bin/env python3
"""Items in the game's own wording end to end: the real program, the game stand-in, the sample data site
serving a build document made for these items, and the Trade2 stand-in. A rare amulet, a waystone and a
jewel, each in both copy forms (Ctrl+C and Ctrl+Alt+C), are appraised with Ctrl+D over the stand-in, and
the card as shown is checked: the builds that want the rare and the jewel, ranked by what their
modifiers do (a minion line fills no player affix); the resistance sums of dual-resistance lines; the
stat each line of the rare and the jewel sends to Trade2 (its own stat, never a near one the slot lists
first); the waystone's dangers in the game's current wording, its verdict, and its tier and pack size
from the base line and the "Pack Size:" line; the jewel's full two-plus-two affixes. With --screens DIR
it also saves the three cards in the real window at 100 % and 145 % text size, in the default and in the
smallest window (540 x 440).

    item_wording_e2e.py PROGRAM STANDIN [--screens DIR]
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from capture_common import Standin  # noqa: E402
from harness import TITLE, Checks, Session, documents_loaded, each_window_and_text_size, text_of  # noqa: E402
from trade_e2e import Sites, click, count, fixture, shoot  # noqa: E402

LIFE = "explicit.stat_3299347043"
SPELL_LEVEL = "explicit.stat_124131830"
MINION_LEVEL = "explicit.stat_2162097452"
FIRE = "explicit.stat_3372524247"
COLD = "explicit.stat_4220027924"
FIRE_CHAOS = "explicit.stat_378817135"
FIRE_COLD = "explicit.stat_2915988346"
CAST = "explicit.stat_2891184298"
TOTAL_ELE = "pseudo.pseudo_total_elemental_resistance"
LIFE_PCT = "explicit.stat_983749596"
MINION_LIFE = "explicit.stat_770672621"


def slot(key, name, affixes, stats, **extra):
    """A build's slot: affixes as (label, weight, prefix or suffix); trade stats as (label, id)."""
    return {"key": key, "slot": name, **extra,
            "affixes": [{"label": l, "weight": w, "affix": a} for l, w, a in affixes],
            "trade_stats": [{"id": i, "label": l, "weight": 10} for l, i in stats]}


def build(key, title, top_score, slots):
    class_slug, slug = key.split("/")
    return {"key": key, "slug": slug, "class_slug": class_slug, "class_name": class_slug.capitalize(),
            "title": title, "top_score": top_score, "slots": slots}


# Each slot lists near stats before the line's own (the player's life before the minions' life, single
# resistances before the dual ones, spell levels before minion levels): a row that took the first stat
# its affix names would send the near one.
AMULET_STATS = [("+# to maximum Life", LIFE), ("+# to Level of all Spell Skills", SPELL_LEVEL),
                ("+# to Level of all Minion Skills", MINION_LEVEL), ("+#% to Fire Resistance", FIRE),
                ("+#% to Cold Resistance", COLD), ("+#% to Fire and Chaos Resistances", FIRE_CHAOS),
                ("+#% to Fire and Cold Resistances", FIRE_COLD), ("#% increased Cast Speed", CAST),
                ("+#% total Elemental Resistance", TOTAL_ELE)]
JEWEL_STATS = [("#% increased maximum Life", LIFE_PCT), ("Minions have #% increased maximum Life", MINION_LIFE)]

# The minion build wants the amulet's minion level; the spell build would rank first if that line
# counted as a spell level, the bow build if it counted as a projectile level. Its jewel slot wants the
# minions' life and not the player's.
P, S = "prefix", "suffix"
BUILDS = {"builds": [
    build("sorceress/spark-stormweaver", "Spark Stormweaver", 90, [
        slot("amulet", "Amulet", [("+# to Level of all Spell Skills", 100, S), ("+# to maximum Life", 70, P),
                                  ("#% increased Cast Speed", 60, S), ("+#% to Fire Resistance", 30, S),
                                  ("+#% to Cold Resistance", 30, S)],
             AMULET_STATS, trade_category="accessory.amulet"),
        slot("jewel", "Jewel", [("#% increased Spell Damage", 100, P), ("#% increased Cast Speed", 80, S),
                                ("#% increased maximum Life", 60, P),
                                ("#% increased Critical Hit Chance for Spells", 40, S)],
             JEWEL_STATS, base="Sapphire", trade_category="jewel"),
    ]),
    build("witch/bone-army-infernalist", "Bone Army Infernalist", 70, [
        slot("amulet", "Amulet", [("+# to Level of all Minion Skills", 100, S), ("+# to maximum Life", 70, P),
                                  ("+#% to Fire Resistance", 40, S), ("+#% to Cold Resistance", 30, S),
                                  ("#% increased Cast Speed", 20, S)],
             AMULET_STATS, trade_category="accessory.amulet"),
        slot("jewel", "Jewel", [("Minions have #% increased maximum Life", 100, P),
                                ("Minions deal #% increased Damage", 80, P),
                                ("Minions have #% increased Attack and Cast Speed", 50, S)],
             JEWEL_STATS, base="Ruby", trade_category="jewel"),
    ]),
    build("ranger/lightning-arrow-deadeye", "Lightning Arrow Deadeye", 80, [
        slot("amulet", "Amulet", [("+# to Level of all Projectile Skills", 100, S), ("+# to maximum Life", 80, P),
                                  ("+#% to all Elemental Resistances", 50, S), ("+# to Accuracy Rating", 40, P)],
             AMULET_STATS, trade_category="accessory.amulet"),
        slot("jewel", "Jewel", [("#% increased Critical Damage Bonus", 100, S), ("#% increased Projectile Damage", 80, P),
                                ("#% increased Attack Speed", 60, S), ("#% increased maximum Life", 40, P)],
             JEWEL_STATS, base="Emerald", trade_category="jewel"),
    ]),
]}

RARE = {
    "title": "Woe Beads · Lapis Amulet",
    # (title, "class · N matched mods", score), best first.
    "rankings": [("Bone Army Infernalist", "Witch · 5 matched mods", "83"),
                 ("Spark Stormweaver", "Sorceress · 4 matched mods", "51"),
                 ("Lightning Arrow Deadeye", "Ranger · 1 matched mods", "22")],
    # Each dual line adds to both elements it names: 17 + 12 + 12 elemental, 17 chaos.
    "resistances": ["Total Ele Res: +41%", "Chaos Res: +17%", "Life: +84"],
    # Stat id -> minimum: the summed row in place of the fire-and-cold row, the fire-and-chaos line as
    # itself (not as Fire Resistance, which its affix asks), the minion level as itself.
    "query": {TOTAL_ELE: 32, MINION_LEVEL: 3, LIFE: 67, FIRE_CHAOS: 13},
}
JEWEL = {
    "title": "Viper Heart · Ruby",
    # The player's life line fills none of the minion build's minion affixes.
    "rankings": [("Bone Army Infernalist", "Witch · 1 matched mods", "34"),
                 ("Lightning Arrow Deadeye", "Ranger · 2 matched mods", "29"),
                 ("Spark Stormweaver", "Sorceress · 1 matched mods", "15")],
    # The minions' life as the minions' life, though the slot lists the player's life first.
    "query": {MINION_LIFE: 9},
}
WAYSTONE = {
    "title": "Dread Summit · Waystone (Tier 15)",
    "verdict": "WAYSTONE · HIGH RISK",
    "grade": ("C", "2 Hazards"),
    "chips": ["Tier 15", "+160% Waystone", "+32% Rarity", "+34% Pack Size"],
    # (the line as shown, its badge), most severe first; the two lines of the crit modifier are one.
    "flags": [("Monster Damage Penetrates 15% Elemental Resistances", "HIGH"),
              ("Players have -12% to all maximum Resistances", "HIGH"),
              ("Monsters have 40% increased Armour", "CAUTION"),
              ("293% increased Critical Hit Chance, +26% to Monster Critical Damage Bonus", "CAUTION"),
              ("Monsters have 30% increased Ailment Threshold", "CAUTION")],
}

# (copy form, fixture[, the open-affix chip, which differs by form])
RARE_FORMS = [("plain", "rare-amulet-dual-plain", "+1 Open Affix"), ("advanced", "rare-amulet-dual-advanced", "+1 Open Prefix")]
JEWEL_FORMS = [("plain", "jewel-ruby-full-plain"), ("advanced", "jewel-rare-full-advanced")]
WAYSTONE_FORMS = [("plain", "waystone-t15-plain"), ("advanced", "waystone-t15-advanced")]

STAMP = "JSON.parse(localStorage.getItem('tarvik_appraisal_history_v1') || '[]')[0]?.timestamp ?? null"

RANKINGS = """[...document.querySelectorAll('[data-testid="ranking"]')].map(r => {
  const p = r.querySelectorAll('p');
  return [p[0].innerText.trim(), p[1].innerText.trim(), r.children[2].innerText.trim()];
})"""

FLAGS = """[...document.querySelectorAll('[data-testid="waystone-flag"]')].map(b => {
  const s = b.querySelectorAll('span');
  return [s[0].innerText.trim(), s[1].innerText.trim()];
})"""


def texts(s, selector):
    return s.eval("[...document.querySelectorAll(%s)].map(e => e.innerText.trim())" % json.dumps(selector))


def appraise(s, game, text, title):
    """Ctrl+D over the stand-in holding `text`: waits for the new history entry and its card."""
    before = s.eval(STAMP)
    game.send("item " + json.dumps(text))
    game.press("ctrl+d", 120)
    s.wait_for(lambda: s.eval(STAMP) != before and text_of(s, "card-title") == title, timeout=30,
               what=f"the card of {title}")


def rankings(s):
    s.eval("document.querySelector('[data-tab=\"builds\"]')?.click(), 1")
    return s.wait_for(lambda: s.eval(RANKINGS), what="the builds tab")


def sent_query(s, sites):
    """Query Trade2 from the trade tab; the stats of the search the stand-in got, as id -> minimum."""
    s.eval("document.querySelector('[data-tab=\"trade\"]')?.click(), 1")
    s.wait_for(lambda: count(s, "query-trade"), what="the trade tab")
    before = len(sites.standin.search_log)
    click(s, "query-trade")
    s.wait_for(lambda: len(sites.standin.search_log) > before, timeout=30, what="the search at the stand-in")
    query = sites.standin.search_log[-1][1] or {}
    groups = query.get("query", {}).get("stats", [])
    return {f["id"]: f.get("value", {}).get("min") for g in groups for f in g.get("filters", [])}


def check_rare(c, s, sites, game):
    for form, name, open_chip in RARE_FORMS:
        appraise(s, game, fixture(name), RARE["title"])
        what = f"the rare, {form} copy"
        c.equal(texts(s, '[data-testid="resistance-chips"] > span'), RARE["resistances"], f"{what}: resistance chips")
        c.equal(text_of(s, "chip-open"), open_chip, f"{what}: open affixes")
        c.equal([tuple(r) for r in rankings(s)], RARE["rankings"], f"{what}: who wants it, best first")
        c.equal(sent_query(s, sites), RARE["query"], f"{what}: the stats sent to Trade2")


def check_jewel(c, s, sites, game):
    for form, name in JEWEL_FORMS:
        appraise(s, game, fixture(name), JEWEL["title"])
        what = f"the jewel, {form} copy"
        c.equal(text_of(s, "chip-open"), None, f"{what}: no open affix")
        c.equal(text_of(s, "craft-label"), "🔒 FULL 4/4 · AS-IS VALUE", f"{what}: full at two prefixes and two suffixes")
        c.check((text_of(s, "craft-action") or "").startswith("All 4 affix slots are full"), f"{what}: the craft advice counts 4",
                text_of(s, "craft-action"))
        c.equal(text_of(s, "resistance-chips"), None, f"{what}: no life chip for percentages or the minions' life")
        c.equal([tuple(r) for r in rankings(s)], JEWEL["rankings"], f"{what}: who wants it, best first")
        c.equal(sent_query(s, sites), JEWEL["query"], f"{what}: the stats sent to Trade2")


def check_waystone(c, s, game):
    for form, name in WAYSTONE_FORMS:
        appraise(s, game, fixture(name), WAYSTONE["title"])
        what = f"the waystone, {form} copy"
        c.equal(text_of(s, "chip-verdict"), WAYSTONE["verdict"], f"{what}: the verdict")
        c.equal((text_of(s, "grade-letter"), text_of(s, "grade-estimate")), WAYSTONE["grade"], f"{what}: the grade")
        c.equal(texts(s, '[data-testid="waystone-chips"] > span'), WAYSTONE["chips"], f"{what}: tier and figure chips")
        c.equal([tuple(f) for f in s.eval(FLAGS)], WAYSTONE["flags"], f"{what}: the dangers")
        c.equal(count(s, "waystone-clean"), 0, f"{what}: not called safe")


def screens(s, game, out):
    os.makedirs(out, exist_ok=True)
    rare = fixture(RARE_FORMS[1][1])
    for size, scale in each_window_and_text_size(s):
        s.wait_for(lambda: documents_loaded(s), timeout=30, what="the documents after the reload")
        appraise(s, game, rare, RARE["title"])
        shoot(s, out, f"wording-rare-{size}-{scale}", ["rare-tabs", "filter-rows"])
        rankings(s)
        shoot(s, out, f"wording-rare-builds-{size}-{scale}", ["rare-builds"])
        appraise(s, game, fixture(WAYSTONE_FORMS[0][1]), WAYSTONE["title"])
        shoot(s, out, f"wording-waystone-{size}-{scale}", ["waystone-panel"])
        appraise(s, game, fixture(JEWEL_FORMS[0][1]), JEWEL["title"])
        shoot(s, out, f"wording-jewel-{size}-{scale}", ["craft-potential", "rare-tabs"])


def main():
    exe, standin_exe = sys.argv[1], sys.argv[2]
    out = sys.argv[sys.argv.index("--screens") + 1] if "--screens" in sys.argv else None
    c = Checks()
    sites = Sites()
    sites.data.rules.append({"path": "/poe2/data/build-weights.json", "body": json.dumps(BUILDS),
                             "content_type": "application/json"})
    try:
        with Session(exe, wm=True, compositor=bool(out)) as s:
            s.wait_for(lambda: s.find_window(TITLE), what="the overlay window")
            s.wait_for(lambda: documents_loaded(s), timeout=30, what="the documents")
            game = Standin(standin_exe, s.env)
            try:
                check_rare(c, s, sites, game)
                check_jewel(c, s, sites, game)
                check_waystone(c, s, game)
                if out:
                    screens(s, game, out)
            finally:
                game.stop()
    finally:
        sites.stop()
    c.exit()


if __name__ == "__main__":
    main()
