// The body of the `query_trade2` command.
#include "trade2/commands.h"

#include <exception>

#include "trade2/search.h"

namespace tarvik::trade2 {

rt::task<ordered_json> query_trade2_reply(std::string league, json query_payload, double divine_ex, double chaos_ex) {
  const SearchSite site = configured_site();
  std::string link;
  try {
    if (json_depth_within(query_payload)) link = query_link(site.base_url, league, query_payload);
    co_return trade_result_record(
        co_await run_trade2_search(site, std::move(league), std::move(query_payload), divine_ex, chaos_ex));
  } catch (const std::exception& e) {
    // The command never rejects once its arguments are read: a fault of our own becomes the reply's error.
    TradeResult r;
    r.trade_url = link;
    r.error = std::string("Trade2 search failed: ") + e.what();
    co_return trade_result_record(r);
  }
}

}  // namespace tarvik::trade2
