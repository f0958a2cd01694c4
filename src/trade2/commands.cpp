// Placeholder body until the Trade2 subsystem lands.
#include "app/command_api.h"

namespace tarvik::trade2 {

rt::task<ordered_json> query_trade2_reply(std::string, json, double, double) {
  ordered_json r;
  r["total_matches"] = 0;
  r["query_id"] = nullptr;
  r["trade_url"] = "";
  r["min_ex"] = nullptr;
  r["median_ex"] = nullptr;
  r["max_ex"] = nullptr;
  r["listings"] = ordered_json::array();
  r["rate_limited_secs"] = 0;
  r["error"] = "Trade2 search is not available in this build yet.";
  co_return r;
}

}  // namespace tarvik::trade2
