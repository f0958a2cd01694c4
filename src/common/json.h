// JSON for the whole program. `json` keeps object members sorted by key (last duplicate wins), which is
// what documents and Trade2 queries need; `ordered_json` keeps insertion order for reply records.
#pragma once
#include <nlohmann/json.hpp>

namespace tarvik {
using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;
}  // namespace tarvik
