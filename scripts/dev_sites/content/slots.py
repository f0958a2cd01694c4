"""Gear plans: the affixes each build wants in each slot, most important first, and their Trade2 stats."""

import zlib

from .items import ARMOUR_BASES, DEFENCE_WORDS, OFFHAND_CLASSES, SLOT_CLASS_WORDS, TRADE_CATEGORY, WEAPON_CLASSES
from .stats import affix_type, stat_id

ELEMENT_WORD = {"lightning": "Lightning", "cold": "Cold", "fire": "Fire", "physical": "Physical", "chaos": "Chaos"}

DEF_PCT = {
    "armour": "#% increased Armour",
    "evasion": "#% increased Evasion Rating",
    "es": "#% increased Energy Shield",
    "armour_evasion": "#% increased Armour and Evasion",
    "armour_es": "#% increased Armour and Energy Shield",
    "evasion_es": "#% increased Evasion and Energy Shield",
}
DEF_FLAT = {
    "armour": "+# to Armour",
    "evasion": "+# to Evasion Rating",
    "es": "+# to maximum Energy Shield",
    "armour_evasion": "+# to Armour",
    "armour_es": "+# to maximum Energy Shield",
    "evasion_es": "+# to maximum Energy Shield",
}

RES_ORDERS = [("Fire", "Cold", "Lightning"), ("Cold", "Lightning", "Fire"), ("Lightning", "Fire", "Cold")]

LIFE = "+# to maximum Life"
ES = "+# to maximum Energy Shield"


def res(element):
    return "+#% to " + element + " Resistance"


def vary(build_key, slot_key, label, weight):
    """Spread the template weights a little per build and slot, the same on every run."""
    h = zlib.crc32(("%s|%s|%s" % (build_key, slot_key, label)).encode("utf-8"))
    return int(round(weight * (0.88 + (h % 25) / 100.0)))


def attack_added(element, suffix=" to Attacks"):
    word = ELEMENT_WORD["physical" if element == "chaos" else element]
    return "Adds # to # " + word + " Damage" + suffix


def element_damage(element):
    return "#% increased " + ELEMENT_WORD[element] + " Damage"


def spell_levels(element):
    return "+# to Level of all " + ELEMENT_WORD[element] + " Spell Skills"


def skill_levels(b):
    if b.style == "minion":
        return "+# to Level of all Minion Skills"
    if b.style == "spell":
        return spell_levels(b.element)
    if b.weapon[0] in ("bow", "crossbow") or (b.weapon[0] == "spear" and b.element != "physical"):
        return "+# to Level of all Projectile Skills"
    return "+# to Level of all Melee Skills"


def weapon_affixes(b):
    family, el = b.weapon[0], b.element
    if family in ("two_hand_mace", "one_hand_mace"):
        plan = [("#% increased Physical Damage", 120), ("Adds # to # Physical Damage", 110)]
        if el == "fire":
            plan.append(("Adds # to # Fire Damage", 100))
        plan += [("+# to Level of all Melee Skills", 95), ("#% increased Attack Speed", 80),
                 ("#% increased Critical Hit Chance", 50), ("#% increased Critical Damage Bonus", 45),
                 ("#% of Physical Attack Damage Leeched as Life", 35), ("#% increased Stun Buildup", 25)]
    elif family in ("bow", "spear", "crossbow"):
        added = "Adds # to # Physical Damage" if el in ("physical", "chaos") else "Adds # to # %s Damage" % ELEMENT_WORD[el]
        plan = [(skill_levels(b), 120), (added, 110), ("#% increased Attack Speed", 85)]
        if el in ("physical", "chaos"):
            plan.append(("#% increased Physical Damage", 100))
        plan += [("#% increased Critical Hit Chance", 70), ("#% increased Critical Damage Bonus", 60)]
        if family == "bow":
            plan.append(("Bow Attacks fire # additional Arrows", 55))
        if family == "crossbow":
            plan += [("#% increased Reload Speed", 55), ("Loads # additional bolts", 50)]
        if el not in ("physical", "chaos"):
            plan.append(("#% increased Physical Damage", 30))
        plan.append(("+# to Accuracy Rating", 20))
    elif family in ("quarterstaff", "talisman"):
        added = "Adds # to # Physical Damage" if el in ("physical", "chaos") else "Adds # to # %s Damage" % ELEMENT_WORD[el]
        plan = [("+# to Level of all Melee Skills", 120), (added, 110), ("#% increased Attack Speed", 85)]
        if family == "talisman":
            plan.append(("#% increased Damage while Shapeshifted", 75))
        plan += [("#% increased Physical Damage", 60 if el == "physical" else 35),
                 ("#% increased Critical Hit Chance", 65), ("#% increased Critical Damage Bonus", 55),
                 ("#% of Physical Attack Damage Leeched as Life", 30)]
    elif family == "sceptre":
        plan = [("+# to Level of all Minion Skills", 120), ("+# to Spirit", 115), ("Minions deal #% increased Damage", 100),
                ("Minions have #% increased maximum Life", 80), ("Minions have #% increased Attack and Cast Speed", 70),
                ("+# to maximum Energy Shield", 30), ("+# to Intelligence", 20)]
    else:  # staff, wand
        scale = 1.0 if family == "staff" else 0.9
        plan = [(spell_levels(el), 130), ("#% increased Spell Damage", 100)]
        if el != "physical":
            plan.append((element_damage(el), 90))
        plan.append(("#% increased Cast Speed", 80))
        if el in ("lightning", "cold", "fire"):
            plan.append(("Gain #% of Damage as Extra " + ELEMENT_WORD[el] + " Damage", 70))
        plan += [("#% increased Critical Hit Chance for Spells", 50), ("#% increased Critical Damage Bonus", 40),
                 ("+# to maximum Mana", 20)]
        plan = [(l, int(w * scale)) for l, w in plan]
    return plan


def armour_affixes(b, slot, res1, res2, res3):
    pool = LIFE if b.pool == "life" else ES
    pct, flat = DEF_PCT[b.defence], DEF_FLAT[b.defence]
    if slot == "helmet":
        plan = [(pool, 100), (pct, 70), (res(res1), 60), (res(res2), 50)]
        plan.append(("+# to Accuracy Rating", 35) if b.style == "attack" else ("#% increased Mana Regeneration Rate", 35))
        plan += [(b.attribute, 30), ("+#% to Chaos Resistance", 28), ("#% increased Rarity of Items found", 22)]
    elif slot == "body":
        plan = [(pool, 100), (pct, 75), ("+# to Spirit", 95 if b.style == "minion" else 45), (res(res1), 55),
                (res(res2), 50), (flat, 40), ("+#% to Chaos Resistance", 30), ("#% increased Stun Threshold", 20)]
    elif slot == "gloves":
        if b.style == "attack":
            plan = [(pool, 90), (attack_added(b.element), 85), ("#% increased Attack Speed", 80), (pct, 55),
                    (res(res1), 50), ("+# to Accuracy Rating", 40),
                    ("#% of Physical Attack Damage Leeched as Life", 35), (res(res2), 30)]
        else:
            plan = [(pool, 100), (pct, 70), (res(res1), 55), (res(res2), 50), ("#% increased Critical Damage Bonus", 40),
                    (b.attribute, 30), ("+# to maximum Mana", 25)]
    else:  # boots
        plan = [("#% increased Movement Speed", 120), (pool, 90), (pct, 50), (res(res1), 50), (res(res2), 45),
                ("+#% to Chaos Resistance", 30), (b.attribute, 25), ("#% increased Stun Threshold", 20)]
    if res3 and slot in ("boots", "helmet"):
        plan.insert(4, (res(res3), 40))
    return plan


def jewellery_affixes(b, slot, res1, res2):
    if slot == "amulet":
        plan = [(skill_levels(b), 110), ("+# to Spirit", 100 if b.style == "minion" else 60),
                (LIFE if b.pool == "life" else ES, 80)]
        plan.append(("#% increased Cast Speed", 60) if b.style == "spell" else ("#% increased Critical Damage Bonus", 60))
        plan += [("+#% to all Elemental Resistances", 45), (b.attribute, 30), ("#% increased Rarity of Items found", 30),
                 ("#% increased Mana Regeneration Rate", 20)]
    elif slot in ("ring", "ring2"):
        first = [(LIFE, 80)]
        if b.style == "attack":
            first += [(attack_added(b.element), 70), ("#% increased Attack Speed", 45)]
        else:
            first += [("#% increased Cast Speed", 65), ("+# to maximum Mana", 40)]
        plan = first + [(res(res1), 60), (res(res2), 55), ("+#% to all Elemental Resistances", 45),
                        ("#% increased Rarity of Items found", 30), (b.attribute, 30)]
        if slot == "ring2":  # the second ring carries the resistances the first one left out
            plan = [plan[0], (res(res2), 70), (res(res1), 65)] + [p for p in plan[1:] if p[0] not in (res(res1), res(res2))]
    else:  # belt
        plan = [(LIFE, 100), (res(res1), 60), ("+# Charm Slot", 55), (res(res2), 50), ("+# to Armour", 35),
                ("#% increased Stun Threshold", 30), ("+# to Strength", 25), ("#% increased Flask Charges gained", 20)]
    return plan


def offhand_affixes(b, kind, res1, res2):
    if kind == "shield":
        return [(LIFE, 100), ("#% increased Armour", 70), (res(res1), 55), (res(res2), 50), ("+# to Armour", 45),
                ("#% increased Block chance", 40), ("+# to Strength", 25), ("#% increased Stun Threshold", 20)]
    if kind == "buckler":
        return [(LIFE, 90), ("#% increased Evasion Rating", 65), (res(res1), 55), (res(res2), 50),
                ("#% increased Block chance", 45), ("+# to Dexterity", 30)]
    if kind == "quiver":
        return [(attack_added(b.element), 90), ("#% increased Attack Speed", 80), (LIFE, 70),
                ("#% increased Critical Hit Chance", 60), ("#% increased Critical Damage Bonus", 50),
                ("#% increased Projectile Speed", 40), ("+# to Accuracy Rating", 30)]
    # focus
    first = ("+# to Level of all Minion Skills", 110) if b.style == "minion" else ("#% increased Spell Damage", 90)
    return [(ES, 100), first, ("#% increased Cast Speed", 75), ("#% increased Energy Shield", 70), (res(res1), 45),
            ("#% increased Mana Regeneration Rate", 35), (b.attribute, 20)]


def jewel_affixes(b):
    if b.style == "minion":
        return [("Minions deal #% increased Damage", 100), ("Minions have #% increased maximum Life", 80),
                ("Minions have #% increased Attack and Cast Speed", 70), ("#% increased Area of Effect", 30),
                ("#% increased Cast Speed", 20)]
    if b.style == "spell":
        el = element_damage(b.element)
        return [("#% increased Cast Speed", 100), ("#% increased Spell Damage", 90), (el, 80),
                ("#% increased Critical Damage Bonus", 60), ("#% increased Area of Effect", 35)]
    first = ("#% increased Damage while Shapeshifted", 100) if b.weapon[0] == "talisman" else \
        ("#% increased Attack Speed", 100)
    kind = "#% increased Projectile Damage" if skill_levels(b).endswith("Projectile Skills") else "#% increased Melee Damage"
    plan = [first, ("#% increased Critical Damage Bonus", 80), (kind, 70), ("#% increased Critical Hit Chance", 60),
            ("#% increased Area of Effect", 40), ("#% increased Skill Speed", 30)]
    if b.weapon[0] == "talisman":
        plan.insert(1, ("#% increased Attack Speed", 90))
    if b.element == "cold":
        plan.append(("#% increased Freeze Buildup", 25))
    if b.element == "chaos":
        plan.append(("#% increased Magnitude of Poison you inflict", 45))
    return plan


PSEUDO_RES = {"id": "pseudo.pseudo_total_elemental_resistance", "label": "+#% total Elemental Resistance", "weight": 35}
PSEUDO_LIFE = {"id": "pseudo.pseudo_total_life", "label": "+# total maximum Life", "weight": 40}


def make_slot(build_key, key, name, base, secondary, item_class, category, plan, weapon=False):
    seen = set()
    affixes, trade = [], []
    for label, weight in plan:
        if label in seen:
            continue
        seen.add(label)
        w = vary(build_key, key, label, weight)
        affixes.append({"label": label, "weight": w, "affix": affix_type(label)})
        trade.append({"id": stat_id(label, weapon), "label": label, "weight": w})
    labels = " ".join(seen)
    if "Resistance" in labels and key != "jewel" and not weapon:
        trade.append(dict(PSEUDO_RES))
    if LIFE in seen and key in ("body", "belt", "ring", "ring2"):
        trade.append(dict(PSEUDO_LIFE))
    slot = {"key": key, "slot": name}
    if base:
        slot["base"] = base
    if secondary:
        slot["secondary_base"] = secondary
    slot["item_class"] = item_class
    slot["trade_category"] = category
    slot["affixes"] = affixes
    slot["trade_stats"] = trade
    return slot


AMULET_BASES = {"life": ("Lapis Amulet", "Jade Amulet"), "es": ("Stellar Amulet", "Lunar Amulet")}
RING_BASES = {"attack": ("Amethyst Ring", "Emerald Ring"), "spell": ("Sapphire Ring", "Prismatic Ring"),
              "minion": ("Prismatic Ring", "Sapphire Ring")}


def build_slots(b, index):
    key = "%s/%s" % (b.cls, b.slug)
    res1, res2, res3 = RES_ORDERS[index % 3]
    third = res3 if index % 4 == 0 else None
    slots = []
    for slot in ("helmet", "body", "gloves", "boots"):
        base, second = ARMOUR_BASES[slot][b.defence]
        cls = "%s %s" % (DEFENCE_WORDS[b.defence], SLOT_CLASS_WORDS[slot])
        name = SLOT_CLASS_WORDS[slot]
        slots.append(make_slot(key, slot, name, base, second, cls, TRADE_CATEGORY[slot],
                               armour_affixes(b, slot, res1, res2, third)))
    amulet = AMULET_BASES[b.pool]
    slots.append(make_slot(key, "amulet", "Amulet", amulet[0], amulet[1], "Amulets", TRADE_CATEGORY["amulet"],
                           jewellery_affixes(b, "amulet", res1, res2)))
    ring = RING_BASES[b.style]
    slots.append(make_slot(key, "ring", "Ring", ring[0], ring[1], "Rings", TRADE_CATEGORY["ring"],
                           jewellery_affixes(b, "ring", res1, res2)))
    slots.append(make_slot(key, "ring2", "Ring 2", ring[1], ring[0], "Rings", TRADE_CATEGORY["ring"],
                           jewellery_affixes(b, "ring2", res1, res2)))
    slots.append(make_slot(key, "belt", "Belt", "Heavy Belt" if b.pool == "life" else "Utility Belt", "Plate Belt",
                           "Belts", TRADE_CATEGORY["belt"], jewellery_affixes(b, "belt", res1, res2)))
    family, wbase, wsecond = b.weapon
    wclass, wcat = WEAPON_CLASSES[family]
    slots.append(make_slot(key, "weapon", "Main Hand Weapon", wbase, wsecond, wclass, wcat, weapon_affixes(b),
                           weapon=True))
    if b.offhand:
        kind, obase, osecond = b.offhand
        oclass, ocat, oname = OFFHAND_CLASSES[kind]
        slots.append(make_slot(key, "offhand", oname, obase, osecond, oclass, ocat,
                               offhand_affixes(b, kind, res1, res2)))
    jbase, jsecond = b.jewel
    slots.append(make_slot(key, "jewel", "Jewel", jbase, jsecond, "Jewels", TRADE_CATEGORY["jewel"], jewel_affixes(b)))
    return slots
