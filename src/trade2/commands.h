// The `query_trade2` command in the form the dispatcher calls it: arguments already read, the reply already
// encoded in its fixed field order.
#pragma once
#include <string>

#include "common/json.h"
#include "common/runtime.h"

namespace tarvik::trade2 {

// A TradeResult record; never fails once the arguments are read.
rt::task<ordered_json> query_trade2_reply(std::string league, json query_payload, double divine_ex, double chaos_ex);

}  // namespace tarvik::trade2
