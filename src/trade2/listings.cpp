#include "trade2/listings.h"

#include <algorithm>
#include <cmath>

#include "trade2/prices.h"

namespace tarvik::trade2 {
namespace {

// Applied only after the statistics are taken, so it limits what is shown and not what is
// measured.
constexpr size_t kMaxListings = 10;

// The pointer refers into `obj` and is good only while that document lives. A value that is no
// object gives null like a missing key, so lookups can be chained without a type check at each
// level.
const json* member(const json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

std::string text_or_empty(const json& obj, const char* key) {
  const json* v = member(obj, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::vector<std::string> strings_of(const json& obj, const char* key) {
  const json* v = member(obj, key);
  return v ? collect_json_strings(*v) : std::vector<std::string>{};
}

// A whole number that is not negative, as its low 32 bits; 0 otherwise.
uint32_t item_level(const json& item) {
  const json* v = member(item, "ilvl");
  if (!v) return 0;
  if (v->is_number_unsigned()) return static_cast<uint32_t>(v->get<uint64_t>());
  if (v->is_number_integer()) {
    const int64_t i = v->get<int64_t>();
    return i < 0 ? 0 : static_cast<uint32_t>(static_cast<uint64_t>(i));
  }
  return 0;
}

void fill_item_fields(TradeListing& l, const json& item) {
  l.ilvl = item_level(item);
  l.name = text_or_empty(item, "name");
  if (const json* type_line = member(item, "typeLine"))
    l.type_line = type_line->is_string() ? type_line->get<std::string>() : std::string();
  else l.type_line = text_or_empty(item, "baseType");
  l.icon = text_or_empty(item, "icon");
  const json* corrupted = member(item, "corrupted");
  l.corrupted = corrupted && corrupted->is_boolean() && corrupted->get<bool>();
  const json* sockets = member(item, "sockets");
  l.sockets = sockets && sockets->is_array() ? static_cast<uint32_t>(sockets->size()) : 0;
  l.explicit_mods = strings_of(item, "explicitMods");
  l.implicit_mods = strings_of(item, "implicitMods");
  l.enchant_mods = strings_of(item, "enchantMods");
  l.rune_mods = strings_of(item, "runeMods");
  if (const json* extended = member(item, "extended")) {
    const json* dps = member(*extended, "dps");
    if (dps && dps->is_number()) l.dps = dps->get<double>();
  }
}

}  // namespace

std::vector<std::string> collect_json_strings(const json& array) {
  return collect_json_strings_limited(array, SIZE_MAX);
}

std::vector<std::string> collect_json_strings_limited(const json& array, size_t n) {
  std::vector<std::string> out;
  if (!array.is_array()) return out;
  for (const auto& e : array) {
    // Tested before adding, so `n` = 0 gives an empty result.
    if (out.size() >= n) break;
    if (e.is_string()) out.push_back(e.get<std::string>());
  }
  return out;
}

std::optional<TradeListing> read_listing(const json& element, double divine_ex, double chaos_ex) {
  const json* listing = member(element, "listing");
  if (!listing || !listing->is_object()) return std::nullopt;
  const json* price = member(*listing, "price");
  if (!price || !price->is_object()) return std::nullopt;

  TradeListing l;
  const json* amount = member(*price, "amount");
  l.amount = amount && amount->is_number() ? amount->get<double>() : 0.0;
  const json* currency = member(*price, "currency");
  l.currency = currency && currency->is_string() ? currency->get<std::string>() : std::string("exalted");
  // `!(x > 0)` also drops a NaN, should a reader ever produce one.
  if (!(l.amount > 0)) return std::nullopt;
  // Rounding comes before sorting, so listings that differ by less than the rounding can tie. For
  // example, 3 chaos at 0.125 each make 0.375, which is stored as 0.4.
  l.price_ex = round_to_tenth(price_in_exalted(l.amount, l.currency, divine_ex, chaos_ex));

  l.indexed = text_or_empty(*listing, "indexed");
  if (const json* account = member(*listing, "account")) l.account = text_or_empty(*account, "name");
  l.whisper = text_or_empty(*listing, "whisper");
  // A listing without an item object is still kept, with its price and default item fields.
  if (const json* item = member(element, "item"); item && item->is_object()) fill_item_fields(l, *item);
  return l;
}

std::vector<TradeListing> read_listings(const json& fetch_reply, double divine_ex, double chaos_ex) {
  std::vector<TradeListing> out;
  const json* result = member(fetch_reply, "result");
  if (!result || !result->is_array()) return out;
  for (const auto& e : *result)
    if (auto l = read_listing(e, divine_ex, chaos_ex)) out.push_back(std::move(*l));
  return out;
}

void settle_listings(TradeResult& result, std::vector<TradeListing> listings) {
  // Prices come from finite amounts and rates, so at worst an overflow gives an infinity, which still
  // orders as a plain number (a NaN cannot arise).
  std::stable_sort(listings.begin(), listings.end(),
                   [](const TradeListing& a, const TradeListing& b) { return a.price_ex < b.price_ex; });
  // With no listings the three statistics are left untouched, since front and back need at least
  // one element.
  if (!listings.empty()) {
    result.min_ex = listings.front().price_ex;
    result.max_ex = listings.back().price_ex;
    // The upper middle element, with no averaging for an even count: prices 1, 2, 3, 10 give index
    // 2, so the median is 3.
    result.median_ex = listings[listings.size() / 2].price_ex;
  }
  // Must follow the statistics: cutting first would make the maximum and median describe just the
  // cheapest ten.
  if (listings.size() > kMaxListings) listings.resize(kMaxListings);
  result.listings = std::move(listings);
}

}  // namespace tarvik::trade2
