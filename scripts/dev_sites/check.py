#!/usr/bin/env python3
"""Checks the sample data site: every JSON document parses, and the documents agree with each other.

    python3 scripts/dev_sites/check.py [--site DIR]

Prints one line per problem and exits 1 when there is any.
"""

import argparse
import json
import os
import sys

STAGES = (15, 30, 45, 60, 90)
DEFAULT_MODEL = "tarvik"


def load_json(path, problems):
    try:
        with open(path, "rb") as f:
            return json.loads(f.read().decode("utf-8"))
    except (OSError, UnicodeDecodeError, ValueError) as e:
        problems.append("%s: %s" % (path, e))
        return None


def check_site(site):
    problems = []
    data = os.path.join(site, "poe2", "data")
    for root, _dirs, files in os.walk(site):
        for name in files:
            if name.endswith((".json", ".build")):
                load_json(os.path.join(root, name), problems)
    weights = load_json(os.path.join(data, "build-weights.json"), problems)
    economy = load_json(os.path.join(data, "economy-live.json"), problems)
    anoints = load_json(os.path.join(data, "anoints.json"), problems)
    if weights is None or economy is None or anoints is None:
        return problems

    builds = weights.get("builds", [])
    keys = [b["key"] for b in builds]
    if len(set(keys)) != len(keys):
        problems.append("build keys repeat")
    emotion_slugs = {e["slug"] for e in anoints["emotions"]}
    anoint_names = {a["name"].lower() for a in anoints["anoints"]}
    for e in anoints["emotions"]:
        # The page also prices a "Liquid" name under its "Distilled" form.
        name = e["name"].lower()
        if name not in economy["emotions_by_name"] and name.replace("liquid ", "distilled ", 1) not in economy["emotions_by_name"]:
            problems.append("emotion %s has no price" % e["name"])
    for a in anoints["anoints"]:
        if len(a["emotions"]) != 3 or not set(a["emotions"]) <= emotion_slugs:
            problems.append("anoint %s: recipe %s" % (a["name"], a["emotions"]))
        for key in a.get("recommended_by", []):
            if key not in keys:
                problems.append("anoint %s: unknown build %s" % (a["name"], key))

    for b in builds:
        where = b.get("key", "?")
        for field in ("key", "slug", "class_slug", "class_name", "title", "href"):
            if not isinstance(b.get(field), str) or not b[field]:
                problems.append("%s: missing %s" % (where, field))
        if b["key"] != "%s/%s" % (b["class_slug"], b["slug"]):
            problems.append("%s: key does not join class slug and slug" % where)
        slot_keys = [s["key"] for s in b.get("slots", [])]
        for need in ("helmet", "body", "gloves", "boots", "amulet", "ring", "belt", "weapon", "jewel"):
            if need not in slot_keys:
                problems.append("%s: no %s slot" % (where, need))
        for s in b.get("slots", []):
            for a in s.get("affixes", []):
                if a.get("affix") not in ("prefix", "suffix") or not isinstance(a.get("weight"), (int, float)):
                    problems.append("%s/%s: bad affix %s" % (where, s["key"], a))
            for t in s.get("trade_stats", []):
                if not t.get("id", "").startswith(("explicit.stat_", "pseudo.pseudo_")):
                    problems.append("%s/%s: bad trade stat %s" % (where, s["key"], t))
        for u in b.get("uniques", []):
            if u["name"].lower() not in economy["uniques_by_name"]:
                problems.append("%s: unique %s is not priced" % (where, u["name"]))
        for w in b.get("waystone_warnings", []):
            if not (w.get("mod") and w.get("severity") and w.get("why")):
                problems.append("%s: incomplete waystone warning %s" % (where, w))
        notable = b.get("anoint_notable")
        if notable and notable.lower() not in anoint_names:
            problems.append("%s: anoint %s is not in anoints.json" % (where, notable))
        filter_path = os.path.join(data, "filters", "Tarvik-%s-%s.filter" % (b["class_slug"], b["slug"]))
        if not os.path.isfile(filter_path):
            problems.append("%s: no loot filter" % where)
        for level in STAGES:
            path = os.path.join(data, "poe2-builds", "%s-%s" % (b["class_slug"], b["slug"]),
                                "%s-lv%d.build" % (DEFAULT_MODEL, level))
            doc = load_json(path, problems) if os.path.isfile(path) else None
            if doc is None:
                problems.append("%s: no build file for level %d" % (where, level))
            elif b["title"].lower() not in doc.get("name", "").lower():
                problems.append("%s: build file name %r does not carry the title" % (where, doc.get("name")))

    for name, entry in economy["uniques_by_name"].items():
        if name != entry["name"].lower() or not isinstance(entry["price_ex"], (int, float)):
            problems.append("unique %s: bad entry" % name)
    for name, entry in economy["currencies_by_name"].items():
        if name != entry["name"].lower() or not isinstance(entry["price_ex"], (int, float)):
            problems.append("currency %s: bad entry" % name)
    for tier in range(1, 17):
        if "waystone (tier %d)" % tier not in economy["currencies_by_name"]:
            problems.append("no waystone (tier %d)" % tier)
    for c in economy["chance_bases"]:
        top = economy["uniques_by_name"].get(c["top_unique"].lower())
        if not top or top["base"] != c["base"] or top["price_ex"] != c["price_ex"]:
            problems.append("chance base %s disagrees with its unique" % c["base"])
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--site", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "site"))
    problems = check_site(parser.parse_args().site)
    for p in problems:
        print(p)
    print("%d problem(s)" % len(problems))
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
