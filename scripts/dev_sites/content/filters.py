"""Loot filters in the game's filter syntax, one per build."""


def _names(names):
    return " ".join('"%s"' % n for n in names)


def _block(show, comment, conditions, style):
    lines = ["# " + comment, "Show" if show else "Hide"]
    lines += ["\t" + c for c in conditions]
    lines += ["\t" + s for s in style]
    return "\n".join(lines) + "\n"


TOP = ["SetFontSize 45", "SetTextColor 255 0 0 255", "SetBorderColor 255 0 0 255",
       "SetBackgroundColor 255 255 255 255", "PlayAlertSound 6 300", "PlayEffect Red", "MinimapIcon 0 Red Star"]
HIGH = ["SetFontSize 42", "SetTextColor 0 0 0 255", "SetBorderColor 0 0 0 255", "SetBackgroundColor 213 159 0 255",
        "PlayAlertSound 1 300", "PlayEffect Orange", "MinimapIcon 0 Orange Diamond"]
UNIQUE = ["SetFontSize 40", "SetTextColor 175 96 37 255", "SetBorderColor 175 96 37 255",
          "SetBackgroundColor 20 10 5 240", "PlayAlertSound 3 250", "PlayEffect Brown", "MinimapIcon 1 Brown Star"]
BUILD_BASE = ["SetFontSize 40", "SetTextColor 255 255 119 255", "SetBorderColor 255 215 0 255",
              "SetBackgroundColor 40 30 0 240", "PlayAlertSound 2 200", "PlayEffect Yellow",
              "MinimapIcon 1 Yellow Diamond"]
CURRENCY = ["SetFontSize 38", "SetTextColor 170 158 130 255", "SetBorderColor 170 158 130 255",
            "SetBackgroundColor 0 0 0 220"]
WAYSTONE = ["SetFontSize 40", "SetTextColor 255 255 255 255", "SetBorderColor 255 255 255 255",
            "SetBackgroundColor 60 60 60 240", "PlayAlertSound 4 200", "MinimapIcon 1 White Square"]
NORMAL = ["SetFontSize 32"]


def loot_filter(preset, economy, currencies):
    """The filter text for one build (a dict from build-weights.json)."""
    divine = economy["meta"]["divine_ex"]
    uniques = economy["uniques_by_name"]
    build_bases = []
    for slot in preset["slots"]:
        for base in (slot.get("base"), slot.get("secondary_base")):
            if base and base not in build_bases:
                build_bases.append(base)
    build_unique_bases = []
    for u in preset.get("uniques", []):
        entry = uniques.get(u["name"].lower())
        if entry and entry["base"] not in build_unique_bases:
            build_unique_bases.append(entry["base"])
    top_currency = [c["name"] for c in currencies if c["price_ex"] >= divine * 0.5]
    high_currency = [c["name"] for c in currencies if 5 <= c["price_ex"] < divine * 0.5]
    chase_bases = sorted({u["base"] for u in uniques.values() if u["price_ex"] >= divine})
    chance_bases = [c["base"] for c in economy["chance_bases"]]
    title = preset["title"]
    asc = preset.get("top_ascendancy")
    out = [
        "#" + "=" * 78,
        "# Tarvik loot filter: %s%s" % (title, " (%s)" % asc if asc else ""),
        "# Build %s, league %s" % (preset["key"], economy["meta"]["league"]),
        "# Tiers follow the live economy at %d exalted per divine. Written by Tarvik Companion; edits are "
        "replaced on the next sync." % round(divine),
        "#" + "=" * 78,
        "",
        _block(True, "Top currency", ["BaseType == " + _names(top_currency)], TOP),
        _block(True, "Chase uniques", ["Rarity Unique", "BaseType == " + _names(chase_bases)], TOP),
        _block(True, "This build's uniques", ["Rarity Unique", "BaseType == " + _names(build_unique_bases)], HIGH),
        _block(True, "Valuable currency, omens and fragments", ["BaseType == " + _names(high_currency)], HIGH),
        _block(True, "Build bases for crafting: rares of item level 80 and up",
               ["Rarity Rare", "ItemLevel >= 80", "BaseType == " + _names(build_bases)], BUILD_BASE),
        _block(True, "Build bases: white and magic of item level 82 and up",
               ["Rarity Normal Magic", "ItemLevel >= 82", "BaseType == " + _names(build_bases)], BUILD_BASE),
        _block(True, "Chance Orb targets", ["Rarity Normal", "BaseType == " + _names(chance_bases)], HIGH),
        _block(True, "Other uniques", ["Rarity Unique"], UNIQUE),
        _block(True, "High-tier waystones", ["Class == \"Waystones\"", "WaystoneTier >= 14"], WAYSTONE),
        _block(True, "Waystones", ["Class == \"Waystones\""], WAYSTONE[:4]),
        _block(True, "Jewels", ["Class == \"Jewels\""], BUILD_BASE[:4]),
        _block(True, "Runes, soul cores, catalysts and distilled emotions",
               ["Class == \"Socketable\" \"Stackable Currency\" \"Distilled Emotions\""], CURRENCY),
        _block(True, "Quality flasks and charms", ["Class == \"Life Flasks\" \"Mana Flasks\" \"Charms\"", "Quality >= 10"],
               CURRENCY[:2]),
        _block(True, "Campaign rares", ["Rarity Rare", "AreaLevel < 65"], ["SetFontSize 36", "SetBorderColor 255 255 119 200"]),
        _block(True, "Endgame rares", ["Rarity Rare", "ItemLevel >= 75"], ["SetFontSize 34"]),
        _block(False, "Plain gear in maps",
               ["Rarity Normal Magic", "AreaLevel >= 65",
                "Class == \"Body Armours\" \"Helmets\" \"Gloves\" \"Boots\" \"Belts\" \"Rings\" \"Amulets\" "
                "\"Shields\" \"Bucklers\" \"Foci\" \"Quivers\" \"Bows\" \"Crossbows\" \"Spears\" \"Quarterstaves\" "
                "\"Staves\" \"Wands\" \"Sceptres\" \"Talismans\" \"One Hand Maces\" \"Two Hand Maces\""],
               ["SetFontSize 18"]),
        _block(True, "Everything else", [], NORMAL),
    ]
    return "\n".join(out)
