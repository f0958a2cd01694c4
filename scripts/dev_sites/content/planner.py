"""Build-planner files: the build's passive plan, skills and gear goals at one campaign stage."""

import json

STAGES = [(15, "Act 1"), (30, "Act 2"), (45, "Act 3"), (60, "Acts 4–6"), (90, "Lv 90")]

# Notables planned in order; each stage takes the first few.
NOTABLES = {
    "attack": ["Blood Rush", "Careful Aim", "Frantic Swings", "Deadly Force", "Adaptive Skin", "Quick Recovery",
               "Serrated Edges", "Falling Sky", "Breaking Point", "Flow Like Water"],
    "spell": ["Arcane Intensity", "Tempered Mind", "Soul Bloom", "Adaptive Skin", "Mystic Avalanche", "Stormcharged",
              "Volcanic Fury", "Endless Circuit", "Eternal Youth", "Cooked"],
    "minion": ["Lord of Horrors", "Tempered Mind", "Soul Bloom", "Adaptive Skin", "Arcane Intensity", "Quick Recovery",
               "Volcanic Fury", "Eternal Youth"],
}
NOTABLES_PER_STAGE = {15: 2, 30: 4, 45: 6, 60: 8, 90: 10}
SUPPORTS_PER_STAGE = {15: 1, 30: 2, 45: 3, 60: 4, 90: 5}


def build_file(build, preset, level, model):
    """One .build document as JSON text. `build` is the content record, `preset` its build-weights entry."""
    stage = dict(STAGES)[level]
    notables = [n for n in NOTABLES[build.style] if n != build.anoint][: NOTABLES_PER_STAGE[level]]
    supports = build.supports[: SUPPORTS_PER_STAGE[level]]
    gear = []
    for slot in preset["slots"]:
        goals = [a["label"] for a in slot["affixes"][: 2 if level < 60 else 4]]
        gear.append({"slot": slot["slot"], "base": slot.get("base", ""), "goals": goals})
    doc = {
        "name": "%s lv%d" % (preset["title"], level),
        "version": 2,
        "class": preset["class_name"],
        "ascendancy": preset.get("top_ascendancy", ""),
        "level": level,
        "stage": stage,
        "model": model,
        "passives": {"notables": notables, "anoint": build.anoint if level >= 60 else None},
        "skills": [{"gem": build.skill, "supports": supports}],
        "gear": gear,
        "notes": "%s at %s: %s." % (
            preset["title"], stage,
            "finish the campaign with resistances capped" if level < 60 else
            "cap resistances, then buy the build's core uniques"),
    }
    return json.dumps(doc, ensure_ascii=False, indent=2) + "\n"
