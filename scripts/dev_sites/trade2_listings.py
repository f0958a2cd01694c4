"""Listings of the Trade2 stand-in and the evaluation of a search body against them.

The listings are made up but shaped like the service's: rare (and a few magic) items per trade category
with the modifiers the sample builds look for, runes in their sockets, implicit lines, item levels and
level requirements, some corrupted, prices in several currencies, and some listed in a merchant tab
(a gold fee and no whisper). The same listings come back on every run. A search by unique name gets
listings of that unique.

A search body is evaluated as the service does: name and type, every stat group ("and": each filter
present and within its min/max; "weight": the weighted sum of the filters' values at least the group's
min), the category, rarity, price (compared in the limit's own currency), level requirement, item
level, corruption, DPS and rune-socket filters; then sorted by price (ascending) or by the first stat
group's weighted sum (descending).
"""

import hashlib
import json
import math
import os
import random
import re

from content.stats import LOCAL, STATS

HERE = os.path.dirname(os.path.abspath(__file__))
BUILD_WEIGHTS = os.path.join(HERE, "site", "poe2", "data", "build-weights.json")
ECONOMY = os.path.join(HERE, "site", "poe2", "data", "economy-live.json")
DEFAULT_ICON_BASE = "http://127.0.0.1:47801/poe2/images/poe2/items"
CATALOGUE_SIZE = 160
UNIQUE_POOL = 80
# Listing times are counted back from this moment.
NOW = "2026-01-15T12:00:00Z"

PREFIXES = ["Doom", "Storm", "Grim", "Blood", "Dusk", "Gale", "Rune", "Brood", "Wrath", "Soul", "Viper", "Ember"]
SUFFIXES = ["Crown", "Loop", "Veil", "Grip", "Stride", "Knot", "Coil", "Shroud", "Bite", "Song", "Ward", "Spiral"]
RUNES = [
    ("Desert Rune", "+12% to Fire Resistance"),
    ("Glacial Rune", "+12% to Cold Resistance"),
    ("Storm Rune", "+12% to Lightning Resistance"),
    ("Body Rune", "+30 to maximum Life"),
    ("Iron Rune", "20% increased Armour, Evasion or Energy Shield"),
    ("Greater Iron Rune", "18% increased Physical Damage"),
]
IMPLICITS = {
    "accessory.ring": ["+#% to Cold Resistance", "+#% to Fire Resistance", "+#% to Lightning Resistance",
                       "+# to maximum Mana", "+#% to all Elemental Resistances"],
    "accessory.amulet": ["+# to Spirit", "+# to Intelligence", "+# to Strength", "+# to Dexterity"],
    "accessory.belt": ["#% increased Flask Charges gained", "+# to maximum Life"],
    "armour.quiver": ["#% increased Projectile Speed"],
    "armour.focus": ["#% increased Energy Shield"],
}
SOCKETED = ("armour.", "weapon.")
WEAPON_BASE_DPS = (60, 220)


def slug(name):
    return re.sub(r"[^a-z0-9]+", "-", name.lower()).strip("-")


def load_json(path, fallback):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return fallback


def rates():
    """Exalted orbs per divine and per chaos orb, as the sample economy has them."""
    meta = load_json(ECONOMY, {}).get("meta") or {}
    return {"exalted": 1.0, "divine": float(meta.get("divine_ex") or 240), "chaos": float(meta.get("chaos_ex") or 8)}


def slot_plans():
    """trade category -> (bases, affix labels the builds want there)."""
    doc = load_json(BUILD_WEIGHTS, [])
    builds = doc if isinstance(doc, list) else doc.get("builds") or []
    plans = {}
    for b in builds:
        for s in b.get("slots") or []:
            cat = s.get("trade_category")
            if not cat:
                continue
            bases, labels = plans.setdefault(cat, ([], []))
            for base in (s.get("base"), s.get("secondary_base")):
                if base and base not in bases:
                    bases.append(base)
            for a in s.get("affixes") or []:
                if a.get("label") in STATS and a["label"] not in labels:
                    labels.append(a["label"])
    return plans


def value_range(label):
    low = label.lower()
    if "level of" in low:
        return 1, 3
    if "charm slot" in low or "additional" in low:
        return 1, 2
    if "all elemental resistances" in low:
        return 5, 18
    if "chaos resistance" in low:
        return 5, 27
    if "resistance" in low:
        return 10, 45
    if "maximum life" in low or "maximum mana" in low:
        return 30, 189
    if "energy shield" in low and "+#" in low:
        return 20, 95
    if "spirit" in low:
        return 20, 61
    if "accuracy" in low or "to armour" in low or "to evasion" in low:
        return 40, 320
    if re.search(r"to (strength|dexterity|intelligence|all attributes)", low):
        return 5, 33
    if "speed" in low:
        return 5, 30
    if "leeched" in low:
        return 4, 9
    if "as extra" in low:
        return 5, 25
    return 10, 80


def roll_line(label, rng, quality, at_least=None):
    """The line with its numbers rolled (its value at least `at_least` when given), and the value the
    service indexes for it."""
    lo, hi = value_range(label)
    if label.startswith("Adds # to #"):
        a = int(round(lo / 2 + quality * hi / 2))
        b = int(round(a * (1.6 + rng.random())))
        if at_least is not None and (a + b) / 2 < at_least:
            a = math.ceil(at_least * 0.7)
            b = max(a + 1, math.ceil(2 * at_least * rng.uniform(1.0, 1.25)) - a)
        return label.replace("#", str(a), 1).replace("#", str(b), 1), (a + b) / 2
    v = int(round(lo + quality * (hi - lo)))
    if at_least is not None and v < at_least:
        v = math.ceil(at_least * rng.uniform(1.0, 1.25))
    return label.replace("#", str(v), 1), float(v)


def implicit_id(label):
    return STATS[label][1].replace("explicit.", "implicit.", 1)


def price_in(amount, currency, table):
    return amount * table.get(currency.lower(), table.get(currency, 1.0))


def make_price(rng, strength, table):
    """A price that grows with the item's strength, with the market's noise, in a fitting currency."""
    ex = max(1.0, (2 + 40 * strength ** 2.2) * rng.uniform(0.35, 2.6))
    if rng.random() < 0.04:
        ex *= 12
    if ex >= table["divine"] * 0.8:
        currency = "Divine" if rng.random() < 0.1 else "divine"
        return max(0.5, round(ex / table["divine"], 1)), currency
    if rng.random() < 0.2:
        return max(1, int(round(ex / table["chaos"]))), "chaos"
    return max(1, int(round(ex))), "exalted"


def seller(rng):
    name = "%s%s%03d" % (rng.choice(PREFIXES), rng.choice(SUFFIXES), rng.randrange(1000))
    return "%s#%04d" % (name, rng.randrange(10000)), name + "_" + rng.choice(["Zap", "Hex", "Bolt", "Cleave"])


def indexed_at(rng):
    hours = rng.randrange(1, 24 * 20)
    day, hour = 15 - hours // 24, 12 - hours % 24
    while hour < 0:
        hour += 24
        day -= 1
    if day < 1:
        day = 1
    return "2026-01-%02dT%02d:%02d:00Z" % (day, hour, rng.randrange(60))


class Entry:
    """One listing: its JSON form, and what the search evaluates on it."""

    def __init__(self, item_id, doc, category, stats, price_ex):
        self.id = item_id
        self.doc = doc
        self.category = category
        self.stats = stats
        self.price_ex = price_ex

    @property
    def item(self):
        return self.doc["item"]

    def level_req(self):
        for r in self.item.get("requirements", []):
            if r.get("name") == "Level":
                return int(r["values"][0][0])
        return 0


def listing_entry(item_id, rng, league, category, base, name, rarity, labels, table, icon_base, others=(),
                  required=()):
    """One listing; its lines come mostly from `labels` (what builds want there), else from `others`;
    `required` (label, least value) pairs come first."""
    quality_sum = 0.0
    mods, hashes, stats = [], [], {}
    weapon = category.startswith("weapon")
    least = dict(required)
    count = max(len(least), rng.randint(1, 2) if rarity == "Magic" else rng.randint(3, 6))
    pool = [label for label in labels if label not in least]
    extra = [label for label in (others or STATS) if label not in pool and label not in least]
    chosen = list(least)
    while len(chosen) < count and (pool or extra):
        source = pool if pool and (rng.random() < 0.75 or not extra) else extra
        label = source.pop(rng.randrange(len(source)))
        chosen.append(label)
    for label in chosen:
        q = rng.random() ** 0.8
        if label in least:
            q = max(q, 0.85)
        line, value = roll_line(label, rng, q, least.get(label))
        sid = LOCAL[label] if weapon and label in LOCAL else STATS[label][1]
        mods.append(line)
        hashes.append([sid, [len(hashes)]])
        stats[sid] = stats.get(sid, 0) + value
        quality_sum += q * (1.5 if label in labels else 0.6)
    implicit_mods = []
    implicits = [label for label in IMPLICITS.get(category, []) if label in STATS]
    if implicits:
        label = rng.choice(implicits)
        line, value = roll_line(label, rng, rng.random())
        implicit_mods.append(line)
        stats[implicit_id(label)] = value
    item_level = rng.randrange(64, 83)
    req = max(1, min(80, item_level - rng.randrange(0, 20)))
    sockets = 0
    if category.startswith(SOCKETED):
        sockets = rng.choice([0, 1, 1, 2, 2, 2]) if category.startswith("weapon") or "chest" in category else rng.choice([0, 1, 1, 2])
    runes = [rng.choice(RUNES) for _ in range(sockets) if rng.random() < 0.6]
    strength = min(1.0, quality_sum / 6.0)
    amount, currency = make_price(rng, strength, table)
    account, character = seller(rng)
    item = {
        "realm": "poe2",
        "verified": True,
        "w": 2 if not category.startswith("accessory") else 1,
        "h": 2 if not category.startswith("accessory") else 1,
        "icon": "%s/%s.webp" % (icon_base, slug(name if rarity == "Unique" else base)),
        "league": league,
        "id": item_id,
        "name": name,
        "typeLine": base,
        "baseType": base,
        "rarity": rarity,
        "ilvl": item_level,
        "identified": True,
        "requirements": [{"name": "Level", "values": [[str(req), 0]], "displayMode": 0, "type": 62}],
        "explicitMods": mods,
        "frameType": {"Magic": 1, "Rare": 2, "Unique": 3}[rarity],
        "extended": {"hashes": {"explicit": hashes}},
    }
    if sockets:
        item["sockets"] = [{"group": i, "type": "rune"} for i in range(sockets)]
    if runes:
        item["socketedItems"] = [{"typeLine": r[0], "socket": i, "frameType": 5} for i, r in enumerate(runes)]
        item["runeMods"] = [r[1] for r in runes]
    if implicit_mods:
        item["implicitMods"] = implicit_mods
    if rng.random() < 0.12:
        item["corrupted"] = True
    if weapon:
        pdps = round(rng.uniform(*WEAPON_BASE_DPS) * (1 + stats.get("explicit.stat_1509134228", 0) / 100), 1)
        edps = round(sum(v for k, v in stats.items() if k in ELEMENTAL_ADDS) * 1.4, 1)
        item["extended"].update({"dps": round(pdps + edps, 1), "pdps": pdps, "edps": edps})
    listing = {
        "method": "psapi",
        "indexed": indexed_at(rng),
        "stash": {"name": "~price", "x": rng.randrange(12), "y": rng.randrange(12)},
        "account": {"name": account, "online": {"league": league} if rng.random() < 0.8 else None,
                    "lastCharacterName": character, "language": "en_US", "realm": "poe2"},
        "price": {"type": "~price", "amount": amount, "currency": currency},
    }
    if rng.random() < 0.2:
        # A merchant-tab listing: bought in the seller's hideout for a gold fee, no whisper.
        listing["stash"]["name"] = "Merchant"
        listing["fee"] = rng.randrange(3, 120) * 250
        listing["hideout_token"] = hashlib.sha1(item_id.encode()).hexdigest()
    else:
        title = ("%s %s" % (name, base)).strip()
        listing["whisper"] = "@%s Hi, I would like to buy your %s listed for %s %s in %s (stash tab \"~price\"; " \
                             "position: left %d, top %d)" % (character, title, amount, currency, league,
                                                              listing["stash"]["x"], listing["stash"]["y"])
        listing["whisper_token"] = hashlib.sha1(("w" + item_id).encode()).hexdigest()
    add_pseudo(stats)
    doc = {"id": item_id, "listing": listing, "item": item}
    return Entry(item_id, doc, category, stats, price_in(amount, currency, table))


ELEMENTAL_ADDS = {STATS[k][1] for k in STATS if k.startswith("Adds # to # ") and "Physical" not in k}
SINGLE_RES = [STATS["+#%% to %s Resistance" % e][1] for e in ("Fire", "Cold", "Lightning")]
ALL_RES = STATS["+#% to all Elemental Resistances"][1]
LIFE = STATS["+# to maximum Life"][1]


def add_pseudo(stats):
    def both(sid):
        return stats.get(sid, 0) + stats.get(sid.replace("explicit.", "implicit.", 1), 0)

    total_res = sum(both(s) for s in SINGLE_RES) + 3 * both(ALL_RES)
    if total_res:
        stats["pseudo.pseudo_total_elemental_resistance"] = total_res
    if both(LIFE):
        stats["pseudo.pseudo_total_life"] = both(LIFE)


class Catalogue:
    def __init__(self, icon_base=DEFAULT_ICON_BASE):
        self.icon_base = icon_base
        self.table = rates()
        self.plans = slot_plans()
        self.by_key = {}
        self.by_id = {}

    def _remember(self, key, entries):
        self.by_key[key] = entries
        for e in entries:
            self.by_id[e.id] = e
        return entries

    def category_listings(self, league, category):
        key = ("cat", league, category)
        if key in self.by_key:
            return self.by_key[key]
        bases, labels = self.plans.get(category, ([], []))
        if not bases:
            return self._remember(key, [])
        family = category.split(".")[0]
        others = sorted({label for c, (_, ls) in self.plans.items() if c.split(".")[0] == family for label in ls})
        entries = []
        for i in range(CATALOGUE_SIZE):
            item_id = hashlib.sha256(("%s|%s|%d" % (league, category, i)).encode()).hexdigest()
            rng = random.Random(item_id)
            magic = rng.random() < 0.08
            name = "" if magic else "%s %s" % (rng.choice(PREFIXES), rng.choice(SUFFIXES))
            entries.append(listing_entry(item_id, rng, league, category, rng.choice(bases), name,
                                         "Magic" if magic else "Rare", labels, self.table, self.icon_base, others))
        return self._remember(key, entries)

    def unique_listings(self, league, name, base):
        key = ("unique", league, name, base)
        if key in self.by_key:
            return self.by_key[key]
        rng0 = random.Random(name + "|" + base)
        category = rng0.choice(sorted(self.plans)) if self.plans else "accessory.ring"
        base = base or rng0.choice(self.plans.get(category, (["Gold Ring"], []))[0] or ["Gold Ring"])
        labels = rng0.sample(sorted(STATS), 6)
        entries = []
        for i in range(UNIQUE_POOL):
            item_id = hashlib.sha256(("%s|%s|%s|%d" % (league, name, base, i)).encode()).hexdigest()
            entries.append(listing_entry(item_id, random.Random(item_id), league, category, base, name, "Unique",
                                         labels, self.table, self.icon_base))
        return self._remember(key, entries)

    def candidates(self, league, query):
        q = query.get("query") if isinstance(query.get("query"), dict) else {}
        name = q.get("name") if isinstance(q.get("name"), str) else ""
        base = q.get("type") if isinstance(q.get("type"), str) else ""
        if name:
            return self.unique_listings(league, name, base) + self.similar_listings(league, query)
        option = filter_value(q, "type_filters", "category").get("option")
        cats = [c for c in sorted(self.plans) if not option or c == option or c.startswith(option + ".")]
        out = list(self.similar_listings(league, query))
        for c in cats:
            out.extend(e for e in self.category_listings(league, c) if not base or e.item["typeLine"] == base)
        return out

    def similar_listings(self, league, query):
        """A few listings that carry every stat of the query's "and" group at its minimum: the market the
        stand-in stands for is large enough that an item like the one appraised is always listed."""
        q = query.get("query") if isinstance(query.get("query"), dict) else {}
        required = required_lines(q)
        if not required:
            return []
        key = ("similar", league, json.dumps(query, sort_keys=True))
        if key in self.by_key:
            return self.by_key[key]
        name = q.get("name") if isinstance(q.get("name"), str) else ""
        option = filter_value(q, "type_filters", "category").get("option") or ""
        cats = [c for c in sorted(self.plans) if not option or c == option or c.startswith(option + ".")]
        if name:
            uniques = self.unique_listings(league, name, q.get("type") if isinstance(q.get("type"), str) else "")
            cats = [uniques[0].category] if uniques else []
        if not cats:
            return self._remember(key, [])
        entries = []
        for i in range(SIMILAR_COUNT):
            item_id = hashlib.sha256(("%s|%d" % (key, i)).encode()).hexdigest()
            rng = random.Random(item_id)
            category = rng.choice(cats)
            bases, labels = self.plans.get(category, ([], []))
            base = q.get("type") if isinstance(q.get("type"), str) and q.get("type") else rng.choice(bases or ["Gold Ring"])
            title = name or "%s %s" % (rng.choice(PREFIXES), rng.choice(SUFFIXES))
            entries.append(listing_entry(item_id, rng, league, category, base, title, "Unique" if name else "Rare",
                                         labels, self.table, self.icon_base, required=required))
        return self._remember(key, entries)

    def listing(self, item_id):
        e = self.by_id.get(item_id)
        return e.doc if e else None


class BadQuery(ValueError):
    pass


SIMILAR_COUNT = 12
LABEL_OF = {sid: label for label, (_, sid) in STATS.items()}
LABEL_OF.update({sid: label for label, sid in LOCAL.items()})


def required_lines(q):
    """(label, least value) of each stat of the query's first "and" group; a summed resistance is spread
    over the three elements, the summed life taken as life."""
    groups = q.get("stats") if isinstance(q.get("stats"), list) else []
    group = next((g for g in groups if isinstance(g, dict) and g.get("type", "and") == "and"), None)
    out = []
    for f in (group or {}).get("filters") or []:
        if not isinstance(f, dict) or f.get("disabled"):
            continue
        least = number((f.get("value") or {}).get("min"))
        sid = f.get("id")
        if sid == "pseudo.pseudo_total_elemental_resistance":
            for element in ("Fire", "Cold", "Lightning"):
                out.append(("+#%% to %s Resistance" % element, math.ceil((least or 30) / 3)))
        elif sid == "pseudo.pseudo_total_life":
            out.append(("+# to maximum Life", least))
        elif sid in LABEL_OF:
            out.append((LABEL_OF[sid], least))
    seen = {}
    for label, least in out:
        seen[label] = max(seen.get(label) or 0, least or 0) or None
    return list(seen.items())


def filter_value(q, group, name):
    groups = q.get("filters") if isinstance(q.get("filters"), dict) else {}
    g = groups.get(group) if isinstance(groups.get(group), dict) else {}
    inner = g.get("filters") if isinstance(g.get("filters"), dict) else {}
    v = inner.get(name)
    return v if isinstance(v, dict) else {}


def number(v):
    return v if isinstance(v, (int, float)) and not isinstance(v, bool) else None


def within(value, bounds):
    lo, hi = number(bounds.get("min")), number(bounds.get("max"))
    return (lo is None or value >= lo) and (hi is None or value <= hi)


def group_sum(entry, group):
    """The weighted sum of a "weight" group; None when the listing fails the group."""
    filters = group.get("filters") if isinstance(group.get("filters"), list) else []
    kind = group.get("type", "and")
    if kind == "weight":
        total = 0.0
        for f in filters:
            if not isinstance(f, dict) or f.get("disabled"):
                continue
            weight = number((f.get("value") or {}).get("weight")) or 0
            total += weight * entry.stats.get(f.get("id"), 0)
        return total if within(total, group.get("value") or {}) else None
    if kind == "and":
        for f in filters:
            if not isinstance(f, dict) or f.get("disabled"):
                continue
            sid = f.get("id")
            if sid not in entry.stats or not within(entry.stats[sid], f.get("value") or {}):
                return None
        return 0.0
    raise BadQuery("Unknown stat group type")


RARITY = {"rare": {"Rare"}, "magic": {"Magic"}, "normal": {"Normal"}, "unique": {"Unique"},
          "nonunique": {"Normal", "Magic", "Rare"}}


def passes_filters(entry, q, table):
    item = entry.item
    rarity = filter_value(q, "type_filters", "rarity").get("option")
    if rarity and item["rarity"] not in RARITY.get(rarity, set()):
        return False
    corrupted = filter_value(q, "misc_filters", "corrupted").get("option")
    if corrupted in ("true", "false") and bool(item.get("corrupted")) != (corrupted == "true"):
        return False
    if not within(item["ilvl"], filter_value(q, "misc_filters", "ilvl")):
        return False
    if not within(entry.level_req(), filter_value(q, "req_filters", "lvl")):
        return False
    if not within(item.get("extended", {}).get("dps", 0), filter_value(q, "equipment_filters", "dps")):
        return False
    if not within(len(item.get("sockets", [])), filter_value(q, "equipment_filters", "rune_sockets")):
        return False
    price = filter_value(q, "trade_filters", "price")
    if price:
        currency = price.get("option") if isinstance(price.get("option"), str) else "exalted"
        if not within(entry.price_ex / table.get(currency, 1.0), price):
            return False
    return True


def evaluate(catalogue, league, query):
    """The ids of the listings that match, in the search's order."""
    if not isinstance(query, dict):
        raise BadQuery("Invalid query")
    q = query.get("query") if isinstance(query.get("query"), dict) else {}
    groups = q.get("stats") if isinstance(q.get("stats"), list) else []
    scored = []
    for e in catalogue.candidates(league, query):
        sums = [group_sum(e, g) for g in groups if isinstance(g, dict)]
        if any(s is None for s in sums) or not passes_filters(e, q, catalogue.table):
            continue
        scored.append((sums[0] if sums else 0.0, e))
    sort = query.get("sort") if isinstance(query.get("sort"), dict) else {}
    if sort.get("statgroup.0") == "desc":
        scored.sort(key=lambda se: (-se[0], se[1].price_ex))
    else:
        scored.sort(key=lambda se: se[1].price_ex)
    return [e.id for _, e in scored]
