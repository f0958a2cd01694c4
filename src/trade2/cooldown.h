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

// Moves the deadline to now plus `wait` unless it already lies later: a wait the service or the rules
// asked for is never cut short by a later, shorter one.
void extend_trade_cooldown_at(CooldownClock::time_point now, CooldownClock::duration wait);

// Whole seconds left, rounded up, while a deadline lies ahead; nothing otherwise. Rounded up so that a
// caller who waits the told seconds finds the cooldown over.
std::optional<uint64_t> trade_cooldown_remaining();

// The same against a given "now", for tests with a fixed clock.
void start_trade_cooldown_at(CooldownClock::time_point now, uint64_t secs);
std::optional<uint64_t> trade_cooldown_remaining_at(CooldownClock::time_point now);

// Clears the deadline and forgets the program's own request log. Only tests call this: the program
// never clears a cooldown.
void reset_trade_cooldown_for_tests();

namespace detail {
void clear_trade_cooldown_deadline();
}  // namespace detail

}  // namespace tarvik::trade2
