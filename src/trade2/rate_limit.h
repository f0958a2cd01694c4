// The Trade2 rate-limit headers: "retry-after", and the rules and states of "x-rate-limit-ip".
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trade2/cooldown.h"

namespace tarvik::trade2 {

// Response headers with lower-cased names, in arrival order; the first of a name counts.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// May start the cooldown from a Trade2 response's headers; `now` is the moment it counts from.
void apply_rate_limit_headers(const HeaderList& headers, CooldownClock::time_point now = CooldownClock::now());

// "8:10:60" -> 8, 10, 60; pieces that are not numbers are skipped.
std::vector<uint64_t> parse_rate_limit_numbers(std::string_view text);

// The next number of a ":"-separated text starting at `pos`, skipping pieces that are not numbers;
// `pos` moves past the pieces read. Nothing once the text is used up.
std::optional<uint64_t> next_rate_limit_number(std::string_view text, size_t& pos);

// An optional "+" and at least one digit, nothing else, fitting 64 bits.
std::optional<uint64_t> parse_rate_limit_number(std::string_view piece);

}  // namespace tarvik::trade2
