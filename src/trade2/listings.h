// Reading the listings of a Trade2 fetch reply, and their order and statistics.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/json.h"
#include "trade2/records.h"

namespace tarvik::trade2 {

// The text elements of a JSON array in order; other elements (and a value that is no array) give none.
std::vector<std::string> collect_json_strings(const json& array);

// The first `n` text elements; elements that are not text are skipped and not counted.
std::vector<std::string> collect_json_strings_limited(const json& array, size_t n);

// One element of the fetch reply's "result"; nothing when it has no listing price or no positive amount.
std::optional<TradeListing> read_listing(const json& element, double divine_ex, double chaos_ex);

// Every usable listing of a fetch reply, in the service's order.
std::vector<TradeListing> read_listings(const json& fetch_reply, double divine_ex, double chaos_ex);

// Sorts the listings by price (stable), fills the statistics over all of them, keeps the first 10.
void settle_listings(TradeResult& result, std::vector<TradeListing> listings);

}  // namespace tarvik::trade2
