"""A fresh feed cache for the benchmarks: the sample site's build weights and anoints, and its economy
grown to the size of the live one (5 MB), in the program's cache folder under a harness home."""
import json
import os

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts", "dev_sites", "site", "poe2", "data")
CACHE_FOLDER = os.path.join("home", ".cache", "TarvikCompanion", "cache-v3")


def canonical(value):
    return json.dumps(value, sort_keys=True, separators=(",", ":"), ensure_ascii=True)


def scaled_economy(target):
    """The sample economy with its unique table grown by renamed copies to `target` bytes."""
    with open(os.path.join(DATA, "economy-live.json"), encoding="utf-8") as f:
        economy = json.load(f)
    uniques = economy.setdefault("uniques_by_name", {})
    originals = dict(uniques) or {"seed": {"name": "Seed", "base": "Ring", "price_ex": 1.5}}
    size = len(canonical(economy))
    n = 0
    while size < target:
        for key, value in originals.items():
            copy = dict(value, name=f"{value.get('name', key)} {n}")
            uniques[f"{key} {n}"] = copy
            size += len(canonical(copy)) + len(key) + 8
            if size >= target:
                break
        n += 1
    return canonical(economy)


def fill_cache(home, economy_bytes=5 << 20):
    """Writes the three documents into the cache folder under `home`; returns their total size."""
    cache = os.path.join(home, CACHE_FOLDER)
    os.makedirs(cache, exist_ok=True)
    docs = {"economy-live.json": scaled_economy(economy_bytes)}
    for name in ("build-weights.json", "anoints.json"):
        with open(os.path.join(DATA, name), encoding="utf-8") as f:
            docs[name] = canonical(json.load(f))
    for name, text in docs.items():
        with open(os.path.join(cache, name), "w", encoding="ascii") as f:
            f.write(text)
    return sum(len(t) for t in docs.values())
