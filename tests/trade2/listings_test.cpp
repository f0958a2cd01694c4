/*
 * Checks how a trade service's reply becomes the result shown to the user, using JSON and listings
 * built in memory. Text ids are collected up to a limit, and each fetched element is read into a
 * listing with its price converted to exalted, or skipped if it has no usable price. Settling then
 * sorts the listings, takes the statistics and cuts the list, and the last step writes the result
 * as JSON. Throughout, a field of the wrong type counts as missing and does not raise an error.
 */
#include "trade2/listings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "trade2/records.h"

namespace tarvik::trade2 {
namespace {

using Strings = std::vector<std::string>;

// Elements that are not text are dropped, not converted, and a nested array is not searched. A
// value that is no array at all gives an empty list.
TEST(CollectJsonStrings, TextElementsOnly) {
  const json a = json::parse(R"(["a", 1, null, "b", {"c":1}, ["d"], "e"])");
  EXPECT_EQ(collect_json_strings(a), (Strings{"a", "b", "e"}));
  EXPECT_EQ(collect_json_strings(json::parse(R"({"a":"b"})")), Strings{});
  EXPECT_EQ(collect_json_strings_limited(a, 2), (Strings{"a", "b"})) << "skipped elements are not counted";
  EXPECT_EQ(collect_json_strings_limited(a, 0), Strings{});
  EXPECT_EQ(collect_json_strings_limited(json("x"), 5), Strings{});
}

TEST(CollectJsonStrings, TwelveIdsWithANumberThirdGiveTheFirstTenTexts) {
  json ids = json::array();
  // Index 2 holds a number, so the texts are id0, id1, id3 and so on. Ten of them reach up to
  // id10; a limit that counted elements instead would stop at id9 with nine texts.
  for (int i = 0; i < 12; ++i) ids.push_back(i == 2 ? json(7) : json("id" + std::to_string(i)));
  const Strings got = collect_json_strings_limited(ids, 10);
  ASSERT_EQ(got.size(), 10u);
  EXPECT_EQ(got.front(), "id0");
  EXPECT_EQ(got[2], "id3");
  EXPECT_EQ(got.back(), "id10");
}

// Exalted per unit. The two rates differ from each other and from 1, so a converted price shows
// which one was used.
constexpr double kDivine = 100, kChaos = 0.5;

// An empty result means the element was skipped. Malformed JSON in a test would throw from the
// parser instead.
std::optional<TradeListing> read(const char* element_json) {
  return read_listing(json::parse(element_json), kDivine, kChaos);
}

// Has most fields filled in, with a few traps: a number among the explicit mods, a baseType that
// must lose to typeLine, and a currency with a capital letter.
TEST(ReadListing, FullElement) {
  const auto l = read(R"({
    "id": "abc",
    "listing": {"indexed": "2025-01-02T03:04:05Z", "account": {"name": "Seller#1234"},
                "price": {"amount": 1.5, "currency": "Divine", "type": "~price"},
                "whisper": "@Seller hi"},
    "item": {"ilvl": 81, "name": "Doom Crown", "typeLine": "Gold Circlet", "baseType": "Other",
             "icon": "https://x/icon.png", "corrupted": true, "sockets": [{}, {}],
             "explicitMods": ["+80 to maximum Life", 3, "+40% to Fire Resistance"],
             "implicitMods": ["+10 to Spirit"], "enchantMods": [], "runeMods": ["+1% rune"],
             "extended": {"dps": 312.5}}
  })");
  ASSERT_TRUE(l);
  EXPECT_DOUBLE_EQ(l->amount, 1.5);
  EXPECT_EQ(l->currency, "Divine") << "kept as written";
  // 1.5 divine at 100 each. The rate lookup ignores case although the currency text itself is kept
  // unchanged.
  EXPECT_DOUBLE_EQ(l->price_ex, 150);
  EXPECT_EQ(l->indexed, "2025-01-02T03:04:05Z");
  EXPECT_EQ(l->account, "Seller#1234");
  EXPECT_EQ(l->ilvl, 81u);
  EXPECT_EQ(l->name, "Doom Crown");
  EXPECT_EQ(l->type_line, "Gold Circlet");
  EXPECT_EQ(l->icon, "https://x/icon.png");
  EXPECT_TRUE(l->corrupted);
  // The number of array entries; what the entries contain does not matter.
  EXPECT_EQ(l->sockets, 2u);
  EXPECT_EQ(l->explicit_mods, (Strings{"+80 to maximum Life", "+40% to Fire Resistance"}));
  EXPECT_EQ(l->implicit_mods, Strings{"+10 to Spirit"});
  EXPECT_EQ(l->enchant_mods, Strings{});
  EXPECT_EQ(l->rune_mods, Strings{"+1% rune"});
  EXPECT_EQ(l->whisper, "@Seller hi");
  EXPECT_EQ(l->dps, 312.5);
}

// A positive price amount is all an element needs. Without a currency it counts as exalted, so
// price_ex equals the amount.
TEST(ReadListing, FallbacksWhenFieldsAreMissingOrMistyped) {
  const auto bare = read(R"({"listing": {"price": {"amount": 2}}})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->currency, "exalted");
  EXPECT_DOUBLE_EQ(bare->price_ex, 2);
  EXPECT_EQ(bare->account, "");
  EXPECT_EQ(bare->ilvl, 0u);
  EXPECT_EQ(bare->type_line, "");
  EXPECT_FALSE(bare->corrupted);
  EXPECT_EQ(bare->dps, std::nullopt);

  // The amount is good and nearly everything else has the wrong type. The ilvl of -4 is a number
  // but negative, and it falls back to 0 instead of wrapping to a huge unsigned value.
  const auto odd = read(R"({
    "listing": {"price": {"amount": 3, "currency": 5}, "indexed": 1, "account": "x", "whisper": null},
    "item": {"ilvl": -4, "name": 1, "typeLine": 7, "baseType": "Base", "icon": [], "corrupted": "yes",
             "sockets": 3, "explicitMods": "x", "extended": {"dps": "12"}}
  })");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->currency, "exalted");
  EXPECT_EQ(odd->indexed, "");
  EXPECT_EQ(odd->account, "");
  EXPECT_EQ(odd->whisper, "");
  EXPECT_EQ(odd->ilvl, 0u);
  EXPECT_EQ(odd->name, "");
  EXPECT_EQ(odd->type_line, "") << "typeLine present but not text: baseType is not consulted";
  EXPECT_FALSE(odd->corrupted);
  EXPECT_EQ(odd->sockets, 0u);
  EXPECT_EQ(odd->explicit_mods, Strings{});
  EXPECT_EQ(odd->dps, std::nullopt);

  // Here typeLine is absent, not mistyped, and only then does baseType stand in for it.
  const auto base_only = read(R"({"listing": {"price": {"amount": 1}}, "item": {"baseType": "Gold Ring"}})");
  ASSERT_TRUE(base_only);
  EXPECT_EQ(base_only->type_line, "Gold Ring");

  // A fraction is not rounded or cut to 80; it counts as no level.
  const auto fractional_ilvl = read(R"({"listing": {"price": {"amount": 1}}, "item": {"ilvl": 80.5}})");
  EXPECT_EQ(fractional_ilvl->ilvl, 0u);
  // 4294967297 is 2^32 + 1, which leaves 1 in 32 bits.
  const auto wide_ilvl = read(R"({"listing": {"price": {"amount": 1}}, "item": {"ilvl": 4294967297}})");
  EXPECT_EQ(wide_ilvl->ilvl, 1u) << "low 32 bits";
  const auto item_not_object = read(R"({"listing": {"price": {"amount": 1}}, "item": "Gold Ring"})");
  EXPECT_EQ(item_not_object->type_line, "");
}

// Without a price that is a number above zero a listing can be neither sorted nor counted in the
// statistics, so it is left out. The text "5" is not converted to a number.
TEST(ReadListing, SkippedElements) {
  const char* skipped[] = {
      "null",
      "5",
      R"({"item": {"name": "x"}})",
      R"({"listing": null})",
      R"({"listing": {"account": {"name": "a"}}})",
      R"({"listing": {"price": null}})",
      R"({"listing": {"price": {"amount": 0, "currency": "exalted"}}})",
      R"({"listing": {"price": {"amount": -1, "currency": "exalted"}}})",
      R"({"listing": {"price": {"amount": "5", "currency": "exalted"}}})",
      R"({"listing": {"price": {"currency": "exalted"}}})",
  };
  for (const char* e : skipped) EXPECT_FALSE(read(e)) << e;
}

// Error replies may have any shape, even a top-level array or number, and must give an empty list
// without throwing.
TEST(ReadListings, ResultThatIsNotAnArrayGivesNone) {
  for (const char* reply : {R"({})", R"({"result": null})", R"({"result": {"a": 1}})", R"([1,2])", "3"})
    EXPECT_TRUE(read_listings(json::parse(reply), kDivine, kChaos).empty()) << reply;
}

// Amount and exalted price are the same here. The whisper serves as a label to tell listings of
// equal price apart.
TradeListing priced(double p, std::string whisper = {}) {
  TradeListing l;
  l.amount = p;
  l.price_ex = p;
  l.whisper = std::move(whisper);
  return l;
}

// Prices 12 down to 1 plus a second 5 sort to 1, 2, 3, 4, 5, 5, 6 and so on. Index 13 / 2 = 6
// holds the median 6, the two fives sit at indexes 4 and 5, and the ten kept listings end at 9
// while the maximum remains 12.
TEST(SettleListings, StableSortStatisticsOverAllAndCutToTen) {
  TradeResult r;
  std::vector<TradeListing> ls;
  for (int i = 12; i >= 1; --i) ls.push_back(priced(i));
  ls.push_back(priced(5, "second five"));
  settle_listings(r, ls);
  ASSERT_EQ(r.listings.size(), 10u);
  EXPECT_EQ(r.min_ex, 1);
  EXPECT_EQ(r.max_ex, 12) << "statistics cover the listings cut away";
  EXPECT_EQ(r.median_ex, 6) << "13 prices: the seventh";
  EXPECT_EQ(r.listings[4].whisper, "") << "equal prices keep the service's order";
  EXPECT_EQ(r.listings[5].whisper, "second five");
}

// Sorted 1, 2, 3, 4, the entry at index 4 / 2 = 2 is 3; the two middle prices are not averaged to
// 2.5. With no listings the statistics are absent, not 0, which would read as a price.
TEST(SettleListings, MedianIsTheUpperMiddleAndEmptyGivesNulls) {
  TradeResult r;
  settle_listings(r, {priced(4), priced(1), priced(3), priced(2)});
  EXPECT_EQ(r.median_ex, 3);
  TradeResult none;
  settle_listings(none, {});
  EXPECT_EQ(none.min_ex, std::nullopt);
  EXPECT_EQ(none.median_ex, std::nullopt);
  EXPECT_EQ(none.max_ex, std::nullopt);
}

// JSON has no form for infinity or NaN, so they are written as null, the same as an absent value.
// Comparing the whole text also pins the field order and shows that empty lists and absent values
// are written out, not left away.
TEST(TradeResultJson, FieldOrderNullsAndNonFiniteNumbers) {
  TradeResult r;
  r.trade_url = "http://t/x";
  TradeListing l = priced(std::numeric_limits<double>::infinity());
  l.dps = std::nan("");
  r.listings.push_back(l);
  r.min_ex = std::numeric_limits<double>::infinity();
  r.rate_limited_secs = 3;
  EXPECT_EQ(trade_result_to_json(r),
            R"({"total_matches":0,"query_id":"","trade_url":"http://t/x","min_ex":null,"median_ex":null,)"
            R"("max_ex":null,"listings":[{"amount":null,"currency":"","price_ex":null,"indexed":"","account":"",)"
            R"("ilvl":0,"name":"","type_line":"","icon":"","corrupted":false,"sockets":0,"explicit_mods":[],)"
            R"("implicit_mods":[],"enchant_mods":[],"rune_mods":[],"whisper":"","dps":null}],)"
            R"("rate_limited_secs":3,"error":null})");
  r.listings.clear();
  // The byte FF cannot occur in UTF-8, and the JSON library's default dump throws on it. An error
  // text from outside must not make the writer fail.
  r.error = "bad \xFF byte";
  EXPECT_NO_THROW(trade_result_to_json(r));
}

}  // namespace
}  // namespace tarvik::trade2
