// The one process-wide Trade2 cooldown: an optional deadline on the monotonic clock behind a mutex.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

namespace tarvik::trade2 {

using CooldownClock = std::chrono::steady_clock;

// Sets the deadline to now plus `secs`, replacing any earlier or later one. A value too large for the
// clock is capped at the latest representable point.
void start_trade_cooldown(uint64_t secs);

// Whole seconds left (rounded down, at least 1) while a deadline lies ahead; nothing otherwise.
std::optional<uint64_t> trade_cooldown_remaining();

// The same against a given "now", for tests with a fixed clock.
void start_trade_cooldown_at(CooldownClock::time_point now, uint64_t secs);
std::optional<uint64_t> trade_cooldown_remaining_at(CooldownClock::time_point now);

// Clears the deadline. Only tests call this: the program never clears a cooldown.
void reset_trade_cooldown_for_tests();

}  // namespace tarvik::trade2
