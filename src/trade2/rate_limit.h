// The Trade2 rate limits: the service's headers ("retry-after", the rules and states of
// "x-rate-limit-ip") and the program's own log of the requests it sent, per policy.
//
// The service limits searches and fetches separately; each of its rules allows at most `limit` requests
// in any window of `period` seconds and restricts the address when one goes past. The program keeps the
// times of its own requests for each policy, so it knows exactly when the oldest counted one leaves a
// rule's window, and holds a request back before it would go past a limit.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "trade2/cooldown.h"

namespace tarvik::trade2 {

// The longest wait one reply can set (a day: longer than any penalty the service gives).
inline constexpr uint64_t kMaxTradeWaitSecs = 24 * 3600;
// The least wait after the service refused a request (429).
inline constexpr uint64_t kRefusedWaitSecs = 10;

// Response headers with lower-cased names, in arrival order; the first of a name counts.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

enum class Policy { search, fetch };

// One request counted in a policy's log; 0 is no slot.
using RequestSlot = uint64_t;

struct Reservation {
  bool granted = false;
  RequestSlot search = 0, fetch = 0;  // set when granted
  CooldownClock::duration wait{};     // when not granted: until both policies have room
};

// Reserves one search and one fetch (a search call makes at most one of each) when the own log leaves
// room in every known rule of both policies; otherwise reserves nothing and gives the wait. A reserved
// request counts as sent now until `settle_request` gives its time.
Reservation reserve_trade_requests(CooldownClock::time_point now = CooldownClock::now());

// The request of `slot` was answered (or failed) at `now`: it counts from then on.
void settle_request(Policy policy, RequestSlot slot, CooldownClock::time_point now = CooldownClock::now());

// A reserved request that is not sent after all.
void release_request(Policy policy, RequestSlot slot);

// Extends the cooldown from a response of `policy`: the longest of "retry-after" (at least 2 s), every
// restriction the states report, the time until every rule of both policies has room again (the own log,
// never less than the counts the service reports) and, when the service refused the request (429),
// kRefusedWaitSecs, but never more than kMaxTradeWaitSecs. Malformed rule and state entries (not two or three
// numbers, a window or restriction over a day) are ignored. Gives the wait it found (zero when none).
CooldownClock::duration apply_rate_limit_headers(Policy policy, const HeaderList& headers, bool refused,
                                                 CooldownClock::time_point now = CooldownClock::now());

// "8:10:60" -> 8, 10, 60; pieces that are not numbers are skipped.
std::vector<uint64_t> parse_rate_limit_numbers(std::string_view text);

// The next number of a ":"-separated text starting at `pos`, skipping pieces that are not numbers;
// `pos` moves past the pieces read. Nothing once the text is used up.
std::optional<uint64_t> next_rate_limit_number(std::string_view text, size_t& pos);

// An optional "+" and at least one digit, nothing else, fitting 64 bits.
std::optional<uint64_t> parse_rate_limit_number(std::string_view piece);

}  // namespace tarvik::trade2
