// The records the Trade2 search replies with, and their JSON form.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"

namespace tarvik::trade2 {

struct TradeListing {
  double amount = 0;
  std::string currency;
  double price_ex = 0;
  std::string indexed;
  std::string account;
  uint32_t ilvl = 0;
  std::string name;
  std::string type_line;
  std::string icon;
  bool corrupted = false;
  uint32_t sockets = 0;
  std::vector<std::string> explicit_mods;
  std::vector<std::string> implicit_mods;
  std::vector<std::string> enchant_mods;
  std::vector<std::string> rune_mods;
  std::string whisper;
  std::optional<double> dps;
};

struct TradeResult {
  uint64_t total_matches = 0;
  std::string query_id;
  std::string trade_url;
  std::optional<double> min_ex;
  std::optional<double> median_ex;
  std::optional<double> max_ex;
  std::vector<TradeListing> listings;
  std::optional<uint64_t> rate_limited_secs;
  std::optional<std::string> error;
};

// The reply record in its fixed field order; a float that is not finite becomes null.
ordered_json trade_result_record(const TradeResult& r);

// The reply as compact JSON text.
std::string trade_result_to_json(const TradeResult& r);

}  // namespace tarvik::trade2
