#!/usr/bin/env python3
"""Screenshots of the card's panels in the real program's window (run by hand, inside `unshare -n`):
a waystone, a chance base, a magic crafting base, a rare ring, a weapon against the saved one, an
anointed amulet and an emotion, at 100 % and 145 % text size, in the default window and in the smallest
one (540 x 440). The items arrive as the hotkey's "appraise-item" event does.

    panels_screens.py PATH-TO-tarvik-companion OUT-DIR
"""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
from harness import Session, _end, documents_loaded, shoot, start_dev_sites  # noqa: E402

FIXTURES = os.path.join(ROOT, "web", "src", "lib", "item", "__fixtures__")

def fixture(name):
    with open(os.path.join(FIXTURES, name + ".txt"), encoding="utf-8") as f:
        return f.read()


# (name, active build, item text, the panel scrolled to)
CASES = [
    ("waystone", "warrior/earthquake-titan", None, "waystone-panel"),  # the empty state's example
    ("chance-base", "ranger/deadeye", fixture("normal-belt-chance"), "base-advice-panel"),
    ("craft-base", "ranger/deadeye", fixture("magic-ring-craft"), "base-advice-panel"),
    ("magic-potential", "ranger/deadeye", fixture("magic-ring-craft").replace("Item Level: 82", "Item Level: 79"),
     "craft-potential"),
    ("rare-ring", "ranger/deadeye", fixture("rare-ring-advanced"), "resistance-chips"),
    ("weapon", "ranger/deadeye", fixture("weapon-bow-saved"), "weapon-line"),
    ("anoint", "ranger/ice-shot-deadeye", fixture("rare-amulet-anointed"), "anoint-inspector"),
    ("emotion", "ranger/deadeye", fixture("emotion-distilled-ire"), "anoint-inspector"),
]


def main():
    exe, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)
    sites = start_dev_sites()
    try:
        with Session(exe, wm=True, compositor=True) as s:
            s.wait_for(lambda: documents_loaded(s), timeout=30, what="the feeds")
            saved = fixture("rare-bow-advanced").strip()
            for size in ("default", "small"):
                if size == "small":
                    s.invoke("plugin:window|set_size", {"width": 540, "height": 440})
                for scale in ("100", "145"):
                    for name, build, text, panel in CASES:
                        s.reload_page("localStorage.setItem('tarvik_ui_scale_v1', %s), localStorage.setItem('tarvik_active_build', %s),"
                                      " localStorage.setItem('tarvik_equipped_weapon', %s)"
                                      % (json.dumps(scale), json.dumps(build), json.dumps(saved)))
                        s.wait_for(lambda: documents_loaded(s), timeout=30, what="the feeds")
                        if text is None:
                            s.eval("([...document.querySelectorAll('button')].find(b => /Try T15 Map/.test(b.textContent)).click(), 1)")
                        else:
                            s.invoke("plugin:event|emit", {"event": "appraise-item", "payload": text})
                        s.wait_for(lambda: s.eval("!!document.querySelector('[data-testid=result-card]')"), what="the card")
                        s.eval("(document.querySelector('[data-testid=%s]').scrollIntoView({block: 'start'}), 1)" % panel)
                        shoot(s, out, "panels-%s-%s-%s" % (name, size, scale))
    finally:
        _end(sites.pid)


if __name__ == "__main__":
    main()
