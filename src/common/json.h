// JSON for the whole program. `json` keeps object members sorted by key (last duplicate wins), which is
// what documents and Trade2 queries need; `ordered_json` keeps insertion order for reply records.
#pragma once
#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvik {
using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

// Copying, comparing and writing a value recurse once per level: deeper values are refused up front.
inline constexpr size_t kMaxJsonDepth = 256;

// True when `v` nests arrays and objects at most `limit` levels deep (a scalar is 0, [] is 1). Walks the
// value without recursion.
bool json_depth_within(const json& v, size_t limit = kMaxJsonDepth);

// The same for JSON text before it is parsed: brackets outside strings are counted.
bool json_text_depth_within(std::string_view text, size_t limit = kMaxJsonDepth);
}  // namespace tarvik
