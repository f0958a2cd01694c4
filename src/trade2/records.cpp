#include "trade2/records.h"

#include <cmath>

namespace tarvik::trade2 {
namespace {

// JSON has no form for infinity or NaN, and a price that overflowed can be infinite, so such
// values become null here.
ordered_json number_or_null(double v) { return std::isfinite(v) ? ordered_json(v) : ordered_json(nullptr); }

ordered_json number_or_null(const std::optional<double>& v) { return v ? number_or_null(*v) : ordered_json(nullptr); }

ordered_json listing_record(const TradeListing& l) {
  ordered_json o = ordered_json::object();
  o["amount"] = number_or_null(l.amount);
  o["currency"] = l.currency;
  o["price_ex"] = number_or_null(l.price_ex);
  o["indexed"] = l.indexed;
  o["account"] = l.account;
  o["ilvl"] = l.ilvl;
  o["name"] = l.name;
  o["type_line"] = l.type_line;
  o["icon"] = l.icon;
  o["corrupted"] = l.corrupted;
  o["sockets"] = l.sockets;
  o["explicit_mods"] = l.explicit_mods;
  o["implicit_mods"] = l.implicit_mods;
  o["enchant_mods"] = l.enchant_mods;
  o["rune_mods"] = l.rune_mods;
  o["whisper"] = l.whisper;
  o["dps"] = number_or_null(l.dps);
  return o;
}

}  // namespace

ordered_json trade_result_record(const TradeResult& r) {
  ordered_json o = ordered_json::object();
  o["total_matches"] = r.total_matches;
  o["query_id"] = r.query_id;
  o["trade_url"] = r.trade_url;
  o["min_ex"] = number_or_null(r.min_ex);
  o["median_ex"] = number_or_null(r.median_ex);
  o["max_ex"] = number_or_null(r.max_ex);
  ordered_json listings = ordered_json::array();
  for (const auto& l : r.listings) listings.push_back(listing_record(l));
  o["listings"] = std::move(listings);
  o["rate_limited_secs"] = r.rate_limited_secs ? ordered_json(*r.rate_limited_secs) : ordered_json(nullptr);
  o["error"] = r.error ? ordered_json(*r.error) : ordered_json(nullptr);
  return o;
}

std::string trade_result_to_json(const TradeResult& r) {
  // Texts are valid UTF-8 by construction; replace rather than throw should one slip through.
  return trade_result_record(r).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace tarvik::trade2
