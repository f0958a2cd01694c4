#!/usr/bin/env python3
"""Writes the sample data site under site/ from the hand-written tables in content/.

    python3 scripts/dev_sites/generate.py [--site DIR]

The output is committed; run this again after changing content/ (the result is the same on every
run). It rewrites site/poe2/data and site/poe2/images and leaves the rest of site/ alone.
"""

import argparse
import json
import os
import re
import shutil
import sys
import unicodedata

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from content.anoints import ANOINTS, EMOTIONS, LIQUID_NAMED, UNRECOMMENDED_WITHOUT_LIST  # noqa: E402
from content.builds import BUILDS, CLASS_NAMES, WAYSTONE_MODS  # noqa: E402
from content.filters import loot_filter  # noqa: E402
from content.items import CHANCE_MIN_EX, CURRENCIES, UNIQUES, WAYSTONE_PRICES  # noqa: E402
from content.planner import STAGES, build_file  # noqa: E402
from content.slots import build_slots  # noqa: E402
from content.webp import solid_webp  # noqa: E402

# The address the dev and ci presets give the data site (absolute icon and portrait addresses use it).
SITE = "http://127.0.0.1:47801"
DIVINE_EX = 226.4
CHAOS_EX = 8.3
LEAGUE = "Conquerors of Wraeclast"
MODEL = "tarvik"
# Builds that also publish a second model of their build-planner files.
EXTRA_MODELS = {"druid/frost-wolf": ["budget"]}

UNIQUE_SLOT_NAMES = {"helmet": "Helmet", "body": "Body Armour", "gloves": "Gloves", "boots": "Boots",
                     "amulet": "Amulet", "ring": "Ring", "belt": "Belt", "weapon": "Weapon", "offhand": "Off Hand",
                     "jewel": "Jewel"}

# Images the page guesses by kind and slot, and the weapon images.
KIND_IMAGES = ["waystone-tier-15", "time-lost-emerald", "time-lost-sapphire", "time-lost-ruby", "emerald", "sapphire",
               "diamond", "ruby", "ultimate-mana-flask", "ultimate-life-flask", "stone-charm", "broadhead-quiver",
               "crystal-focus", "blacksteel-tower-shield", "cultist-crown", "altar-robe", "jewelled-gloves",
               "lizardscale-boots", "amethyst-ring", "amber-amulet", "heavy-belt"]
WEAPON_IMAGES = ["talisman", "crossbow", "quarterstaff", "staff", "bow", "sceptre", "wand", "spear", "dagger", "claw",
                 "flail", "trap-tool", "two-hand-mace", "one-hand-mace", "two-hand-sword", "one-hand-sword",
                 "two-hand-axe", "one-hand-axe"]

COLOURS = {"unique": (175, 96, 37, 255), "currency": (170, 158, 130, 255), "item": (120, 120, 128, 255),
           "weapon": (150, 160, 175, 255), "slot": (90, 90, 100, 255)}
CLASS_COLOURS = {"warrior": (160, 40, 30, 255), "ranger": (60, 130, 50, 255), "huntress": (120, 150, 40, 255),
                 "witch": (90, 40, 130, 255), "sorceress": (40, 80, 170, 255), "mercenary": (130, 100, 60, 255),
                 "monk": (40, 140, 150, 255), "druid": (70, 110, 60, 255)}


def image_slug(text):
    text = unicodedata.normalize("NFKD", text)
    text = "".join(c for c in text if not 0x300 <= ord(c) <= 0x36F).lower()
    return re.sub(r"[^a-z0-9]+", "-", text).strip("-")


def round2(x):
    return float("%.2f" % x)


def economy_document():
    uniques = {}
    for name, base, _slot, price in UNIQUES:
        uniques[name.lower()] = {
            "name": name,
            "base": base,
            "icon": "%s/poe2/images/economy/uniques/%s.webp" % (SITE, image_slug(name)),
            "price_ex": float(price),
        }
    currencies = []
    for name, cat, price in CURRENCIES:
        if name == "Divine Orb":
            price = DIVINE_EX
        elif name == "Chaos Orb":
            price = CHAOS_EX
        currencies.append((name, cat, float(price)))
    for _slug, name, price in EMOTIONS:
        currencies.append((name, "Distilled Emotions", float(price)))
    for tier, price in enumerate(WAYSTONE_PRICES, start=1):
        currencies.append(("Waystone (Tier %d)" % tier, "Waystones", float(price)))
    by_name = {}
    for name, cat, price in currencies:
        by_name[name.lower()] = {
            "name": name,
            "cat": cat,
            "icon": "%s/poe2/images/economy/currency/%s.webp" % (SITE, image_slug(name)),
            "price_ex": price,
        }
    best = {}
    for name, base, slot, price in UNIQUES:
        if slot == "jewel":
            continue
        if base not in best or price > best[base][1]:
            best[base] = (name, price)
    chance = [{"base": base, "top_unique": name, "price_ex": float(price), "price_div": round2(price / DIVINE_EX)}
              for base, (name, price) in best.items() if price >= CHANCE_MIN_EX]
    chance.sort(key=lambda c: -c["price_ex"])
    return {
        "meta": {"divine_ex": DIVINE_EX, "chaos_ex": CHAOS_EX, "league": LEAGUE, "updated_at": "2026-01-15T12:00:00Z"},
        "uniques_by_name": uniques,
        "currencies_by_name": by_name,
        "emotions_by_name": {name.lower(): float(price) for _slug, name, price in EMOTIONS},
        "chance_bases": chance,
    }


def portrait(b):
    if b.portrait is None:
        return None
    path = "images/portraits/%s-%s.webp" % (b.cls, b.slug)
    return {"abs": "%s/poe2/%s" % (SITE, path), "path": "/" + path, "rel": path}[b.portrait]


def build_presets(unique_slots):
    presets = []
    for index, b in enumerate(BUILDS):
        key = "%s/%s" % (b.cls, b.slug)
        p = {"key": key, "slug": b.slug, "class_slug": b.cls, "class_name": CLASS_NAMES[b.cls], "title": b.title}
        if b.score is not None:
            p["top_score"] = b.score
        p["top_ascendancy"] = b.asc
        if portrait(b):
            p["portrait"] = portrait(b)
        p["href"] = "/builds/%s/%s" % (b.cls, b.slug)
        p["slots"] = build_slots(b, index)
        p["uniques"] = [{"name": name, "slot": UNIQUE_SLOT_NAMES[unique_slots[name]], "tier": tier}
                        for name, tier in b.uniques]
        p["waystone_warnings"] = [{"mod": WAYSTONE_MODS[k][0], "severity": sev, "why": why or WAYSTONE_MODS[k][1]}
                                  for k, sev, why in b.warnings]
        p["anoint_notable"] = b.anoint
        presets.append(p)
    return presets


def anoints_document():
    emotions = []
    for slug, name, _price in EMOTIONS:
        shown = name.replace("Distilled ", "Liquid ", 1) if slug in LIQUID_NAMED else name
        emotions.append({"slug": slug, "name": shown, "short": name.split(" ")[-1]})
    anoints = []
    for name, stats, recipe in ANOINTS:
        entry = {"name": name, "stats": stats, "emotions": recipe}
        fans = ["%s/%s" % (b.cls, b.slug) for b in BUILDS if b.anoint == name]
        fans += ["%s/%s" % (b.cls, b.slug) for b in BUILDS if name in b.alt_anoints]
        if fans or name not in UNRECOMMENDED_WITHOUT_LIST:
            entry["recommended_by"] = fans
        anoints.append(entry)
    return {"emotions": emotions, "anoints": anoints}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(path, mode, **({} if mode == "wb" else {"encoding": "utf-8", "newline": "\n"})) as f:
        f.write(data)


def dump(doc):
    return json.dumps(doc, ensure_ascii=False, indent=1) + "\n"


def generate(site):
    for sub in ("poe2/data", "poe2/images"):
        shutil.rmtree(os.path.join(site, sub), ignore_errors=True)
    data = os.path.join(site, "poe2", "data")
    economy = economy_document()
    unique_slots = {name: slot for name, _base, slot, _price in UNIQUES}
    presets = build_presets(unique_slots)
    write(os.path.join(data, "build-weights.json"), dump({"builds": presets}))
    write(os.path.join(data, "economy-live.json"), dump(economy))
    write(os.path.join(data, "anoints.json"), dump(anoints_document()))

    currencies = sorted(economy["currencies_by_name"].values(), key=lambda c: (-c["price_ex"], c["name"]))
    for b, p in zip(BUILDS, presets):
        write(os.path.join(data, "filters", "Tarvik-%s-%s.filter" % (b.cls, b.slug)),
              loot_filter(p, economy, currencies))
        for model in [MODEL] + EXTRA_MODELS.get(p["key"], []):
            for level, _label in STAGES:
                write(os.path.join(data, "poe2-builds", "%s-%s" % (b.cls, b.slug), "%s-lv%d.build" % (model, level)),
                      build_file(b, p, level, model))

    images = os.path.join(site, "poe2", "images")
    icon = solid_webp(8, 8, COLOURS["unique"])
    for u in economy["uniques_by_name"].values():
        write(os.path.join(images, "economy", "uniques", image_slug(u["name"]) + ".webp"), icon)
    icon = solid_webp(8, 8, COLOURS["currency"])
    for c in economy["currencies_by_name"].values():
        write(os.path.join(images, "economy", "currency", image_slug(c["name"]) + ".webp"), icon)
    item_names = set(KIND_IMAGES)
    item_names.update(image_slug(u["name"]) for u in economy["uniques_by_name"].values())
    item_names.update(image_slug(u["base"]) for u in economy["uniques_by_name"].values())
    for p in presets:
        for slot in p["slots"]:
            for base in (slot.get("base"), slot.get("secondary_base")):
                if base:
                    item_names.add(image_slug(base))
    icon = solid_webp(8, 8, COLOURS["item"])
    for name in sorted(item_names):
        write(os.path.join(images, "poe2", "items", name + ".webp"), icon)
    icon = solid_webp(8, 8, COLOURS["weapon"])
    for name in WEAPON_IMAGES:
        write(os.path.join(images, "poe2", "weapons", name + ".webp"), icon)
    write(os.path.join(images, "poe2", "slots", "rune-socket.webp"), solid_webp(8, 8, COLOURS["slot"]))
    for b in BUILDS:
        if b.portrait:
            write(os.path.join(images, "portraits", "%s-%s.webp" % (b.cls, b.slug)),
                  solid_webp(16, 16, CLASS_COLOURS[b.cls]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "site"))
    args = parser.parse_args()
    generate(args.site)


if __name__ == "__main__":
    main()
