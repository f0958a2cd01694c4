#!/usr/bin/env python3
"""Tests of the Trade2 stand-in: searches evaluated as the service does, and listings shaped like its own."""

import http.client
import json
import os
import re
import sys
import threading
import unittest
from urllib.parse import quote

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)

import trade2_listings  # noqa: E402
import trade2_standin  # noqa: E402

LIFE = "explicit.stat_3299347043"
FIRE = "explicit.stat_3372524247"
COLD = "explicit.stat_4220027924"
RATES = trade2_listings.rates()


def shop_query(category, weights, price=None, level=None, corrupted="false", sort="weight"):
    filters = {"type_filters": {"filters": {"rarity": {"option": "nonunique"}, "category": {"option": category}}}}
    if price:
        filters["trade_filters"] = {"filters": {"price": {"max": price[0], "option": price[1]}}}
    if level:
        filters["req_filters"] = {"filters": {"lvl": {"max": level}}}
    if corrupted:
        filters["misc_filters"] = {"filters": {"corrupted": {"option": corrupted}}}
    group = {"type": "weight", "filters": [{"id": i, "value": {"weight": w}} for i, w in weights], "value": {"min": 1}}
    return {"query": {"status": {"option": "available"}, "stats": [group], "filters": filters},
            "sort": {"statgroup.0": "desc"} if sort == "weight" else {"price": "asc"}}


def line_value(line):
    numbers = [float(n) for n in re.findall(r"\d+(?:\.\d+)?", line)]
    return sum(numbers) / len(numbers) if numbers else 0


def stat_values(item):
    """Stat id -> value of the item's explicit lines, from the listing's own hashes."""
    out = {}
    for sid, (index, *_rest) in item["extended"]["hashes"]["explicit"]:
        out[sid] = out.get(sid, 0) + line_value(item["explicitMods"][index])
    return out


def price_ex(listing):
    p = listing["price"]
    return p["amount"] * RATES[p["currency"].lower()]


class StandinCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        args = trade2_standin.parse_arguments(["--port", "0", "--quiet", "--rules", "", "--fetch-rules", ""])
        cls.server = trade2_standin.make_server(args)
        cls.port = cls.server.server_address[1]
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.server.server_close()

    def setUp(self):
        self.configure({"rules": "", "fetch_rules": "", "total": None, "search_status": None})

    def request(self, method, path, body=None):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
        try:
            data = json.dumps(body).encode() if body is not None else None
            conn.request(method, path, body=data, headers={"Content-Type": "application/json"} if data else {})
            resp = conn.getresponse()
            return resp.status, dict(resp.getheaders()), resp.read()
        finally:
            conn.close()

    def configure(self, switches):
        status, _, body = self.request("POST", "/_standin/config", switches)
        self.assertEqual(status, 200, body)
        self.request("POST", "/_standin/reset", {})

    def search(self, query, league="Standard"):
        status, headers, body = self.request("POST", "/api/trade2/search/poe2/" + quote(league), query)
        return status, headers, json.loads(body)

    def listings(self, query, pages=1):
        status, _, reply = self.search(query)
        self.assertEqual(status, 200, reply)
        out = []
        for start in range(0, min(len(reply["result"]), pages * 10), 10):
            ids = ",".join(reply["result"][start:start + 10])
            status, _, body = self.request("GET", "/api/trade2/fetch/%s?query=%s" % (ids, reply["id"]))
            self.assertEqual(status, 200, body)
            out.extend(json.loads(body)["result"])
        return reply, out


class Evaluation(StandinCase):
    def test_weighted_group_orders_by_weighted_sum(self):
        weights = [(LIFE, 100), (FIRE, 60), (COLD, 40)]
        reply, found = self.listings(shop_query("armour.helmet", weights), pages=4)
        self.assertGreater(reply["total"], 10)
        sums = [sum(w * stat_values(r["item"]).get(i, 0) for i, w in weights) for r in found]
        self.assertTrue(all(s >= 1 for s in sums), sums)
        self.assertEqual(sums, sorted(sums, reverse=True))
        self.assertTrue(all(r["item"]["typeLine"] and r["item"]["rarity"] != "Unique" for r in found))

    def test_price_limit_in_its_own_currency(self):
        for limit, currency in [(1, "divine"), (10, "exalted")]:
            with self.subTest(currency=currency):
                reply, found = self.listings(shop_query("accessory.ring", [(LIFE, 10)], price=(limit, currency)), 5)
                self.assertTrue(found)
                for r in found:
                    self.assertLessEqual(price_ex(r["listing"]), limit * RATES[currency] + 1e-9, r["listing"]["price"])
        _, cheap = self.listings(shop_query("accessory.ring", [(LIFE, 10)], price=(1, "divine")), 5)
        self.assertIn("exalted", {r["listing"]["price"]["currency"] for r in cheap}, "converted, not compared raw")

    def test_level_cap_and_corruption(self):
        _, capped = self.listings(shop_query("armour.boots", [(LIFE, 10)], level=50), 3)
        self.assertTrue(capped)
        for r in capped:
            self.assertLessEqual(int(r["item"]["requirements"][0]["values"][0][0]), 50)
        _, clean = self.listings(shop_query("armour.boots", [(LIFE, 10)], corrupted="false"), 5)
        self.assertFalse([r for r in clean if r["item"].get("corrupted")])
        _, only = self.listings(shop_query("armour.boots", [(LIFE, 10)], corrupted="true"), 2)
        self.assertTrue(only and all(r["item"].get("corrupted") for r in only))

    def test_and_group_needs_every_stat_at_its_minimum_and_sorts_by_price(self):
        query = {"query": {"status": {"option": "available"},
                           "stats": [{"type": "and", "filters": [{"id": LIFE, "value": {"min": 100}}, {"id": FIRE}]}],
                           "filters": {"type_filters": {"filters": {"rarity": {"option": "rare"}}}}},
                 "sort": {"price": "asc"}}
        _, found = self.listings(query, pages=3)
        self.assertTrue(found)
        for r in found:
            values = stat_values(r["item"])
            self.assertGreaterEqual(values.get(LIFE, 0), 100)
            self.assertIn(FIRE, values)
            self.assertEqual(r["item"]["rarity"], "Rare")
        prices = [price_ex(r["listing"]) for r in found]
        self.assertEqual(prices, sorted(prices))

    def test_an_item_like_the_appraised_one_is_always_listed(self):
        spell, spirit, es = "explicit.stat_124131830", "explicit.stat_3981240776", "explicit.stat_4052037485"
        query = {"query": {"status": {"option": "available"},
                           "stats": [{"type": "and", "filters": [{"id": spell, "value": {"min": 3}},
                                                                 {"id": spirit, "value": {"min": 27}},
                                                                 {"id": es, "value": {"min": 33}},
                                                                 {"id": "pseudo.pseudo_total_elemental_resistance",
                                                                  "value": {"min": 60}}]}],
                           "filters": {"type_filters": {"filters": {"category": {"option": "accessory.amulet"},
                                                                    "rarity": {"option": "rare"}}}}},
                 "sort": {"price": "asc"}}
        reply, found = self.listings(query)
        self.assertGreaterEqual(reply["total"], 10)
        for r in found:
            values = stat_values(r["item"])
            self.assertGreaterEqual(values[spell], 3)
            self.assertGreaterEqual(values[spirit], 27)
            self.assertGreaterEqual(values[es], 33)
            res = sum(values.get(i, 0) for i in (FIRE, COLD, "explicit.stat_1671376347"))
            self.assertGreaterEqual(res, 60)

    def test_unique_by_name_and_forced_total(self):
        self.configure({"total": 57})
        reply, found = self.listings({"query": {"status": {"option": "available"}, "name": "Headhunter",
                                                "type": "Heavy Belt"}, "sort": {"price": "asc"}})
        self.assertEqual(reply["total"], 57)
        self.assertEqual(len(reply["result"]), 57)
        self.assertEqual({(r["item"]["name"], r["item"]["typeLine"], r["item"]["rarity"]) for r in found},
                         {("Headhunter", "Heavy Belt", "Unique")})

    def test_unknown_stat_group_is_refused(self):
        status, _, body = self.search({"query": {"stats": [{"type": "xor", "filters": []}]}, "sort": {"price": "asc"}})
        self.assertEqual(status, 400)
        self.assertIn("error", body)


class Listings(StandinCase):
    def test_listings_look_like_the_service(self):
        query = {"query": {"status": {"option": "available"},
                           "filters": {"type_filters": {"filters": {"category": {"option": "armour.chest"}}}}},
                 "sort": {"price": "asc"}}
        _, found = self.listings(query, pages=10)
        self.assertEqual(len(found), 100)
        merchant = [r for r in found if "fee" in r["listing"]]
        whisper = [r for r in found if "whisper" in r["listing"]]
        self.assertTrue(merchant and whisper)
        for r in merchant:
            self.assertNotIn("whisper", r["listing"])
            self.assertGreater(r["listing"]["fee"], 0)
        self.assertTrue(all(r["listing"]["price"]["amount"] > 0 for r in found))
        self.assertGreaterEqual(len({r["listing"]["price"]["currency"].lower() for r in found}), 2)
        self.assertTrue([r for r in found if r["item"].get("runeMods")], "runes in sockets")
        for r in found:
            item = r["item"]
            self.assertTrue(item["icon"].endswith(".webp"))
            self.assertGreater(item["ilvl"], 0)
            self.assertTrue(item["explicitMods"])
            self.assertLessEqual(len(item.get("runeMods", [])), len(item.get("sockets", [])))
            self.assertTrue(r["listing"]["indexed"].endswith("Z"))
            self.assertTrue(r["listing"]["account"]["name"])

    def test_same_listings_on_every_run(self):
        query = shop_query("accessory.amulet", [(LIFE, 5)])
        first = self.search(query)[2]["result"]
        fresh = trade2_listings.evaluate(trade2_listings.Catalogue(), "Standard", query)
        self.assertEqual(first, fresh[:len(first)])

    def test_weapons_carry_dps(self):
        query = shop_query("weapon", [(LIFE, 1)], corrupted=None, sort="price")
        query["query"]["stats"] = []
        _, found = self.listings(query, pages=2)
        self.assertTrue(found)
        self.assertTrue(all(r["item"]["extended"]["dps"] > 0 for r in found))


class RateLimit(StandinCase):
    def test_a_rule_past_its_limit_refuses_with_429(self):
        self.configure({"rules": "1:10:60"})
        query = shop_query("accessory.belt", [(LIFE, 1)])
        self.assertEqual(self.search(query)[0], 200)
        status, headers, _ = self.search(query)
        self.assertEqual(status, 429)
        self.assertIn("Retry-After", headers)


if __name__ == "__main__":
    unittest.main()
