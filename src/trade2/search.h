// One Trade2 search and fetch for a query the page built.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json.h"
#include "common/runtime.h"
#include "trade2/records.h"

namespace tarvik::trade2 {

// A search reply holds ids, a fetch reply ten listings: both far below this.
inline constexpr uint64_t kMaxTrade2ReplyBytes = 4ull << 20;

struct SearchSite {
  std::string base_url;                             // scheme and host of the trade site, no trailing slash
  std::string user_agent;                           // see trade2_user_agent
  std::chrono::milliseconds timeout{12000};         // per request
  uint64_t max_reply_bytes = kMaxTrade2ReplyBytes;  // per reply, enforced while it is read
};

// "TarvikCompanion/{version} (+{data site}/poe2; contact: {address})".
std::string trade2_user_agent(std::string_view data_site_url, std::string_view contact_address);

// The site as the program is built: the configured addresses and the 12-second time-out.
SearchSite configured_site();

// The query as compact JSON with object members in ascending byte order of key.
std::string compact_query_text(const json& query);

// "{base}/trade2/search/poe2/{league}?q={query}", both percent-encoded.
std::string query_link(std::string_view base_url, std::string_view league, const json& query);

// The whole search; every outcome, failures included, is a TradeResult.
rt::task<TradeResult> run_trade2_search(SearchSite site, std::string league, json query, double divine_ex,
                                        double chaos_ex);

}  // namespace tarvik::trade2
