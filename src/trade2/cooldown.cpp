/*
 * Keeps one deadline for the whole process and answers how long it still lies ahead. Starting
 * overwrites the deadline, extending only moves it later, and the query turns the rest into whole
 * seconds. Each access to the shared deadline holds the mutex, and the functions ending in _at
 * take the current time from the caller.
 */
#include "trade2/cooldown.h"

#include <mutex>

namespace tarvik::trade2 {
namespace {

std::mutex cooldown_mutex;
std::optional<CooldownClock::time_point> trade_cooldown_deadline;

CooldownClock::time_point deadline_after(CooldownClock::time_point now, CooldownClock::duration wait) {
  if (wait <= CooldownClock::duration::zero()) return now;
  // Compares with the room left instead of adding first, since the sum could overflow the clock's
  // signed count.
  if (wait >= CooldownClock::time_point::max() - now) return CooldownClock::time_point::max();
  return now + wait;
}

CooldownClock::time_point deadline_after(CooldownClock::time_point now, uint64_t secs) {
  using std::chrono::duration_cast;
  using std::chrono::seconds;
  const auto headroom = duration_cast<seconds>(CooldownClock::time_point::max() - now).count();
  if (headroom <= 0) return CooldownClock::time_point::max();
  // Checked while still unsigned, so the cast below cannot turn a huge value negative.
  if (secs >= static_cast<uint64_t>(headroom)) return CooldownClock::time_point::max();
  return now + seconds(static_cast<seconds::rep>(secs));
}

}  // namespace

void start_trade_cooldown_at(CooldownClock::time_point now, uint64_t secs) {
  // Zero seconds gives a deadline equal to now, which the query already treats as over.
  const auto deadline = deadline_after(now, secs);
  std::lock_guard lock(cooldown_mutex);
  trade_cooldown_deadline = deadline;
}

void extend_trade_cooldown_at(CooldownClock::time_point now, CooldownClock::duration wait) {
  if (wait <= CooldownClock::duration::zero()) return;
  const auto deadline = deadline_after(now, wait);
  std::lock_guard lock(cooldown_mutex);
  // With a deadline 60 seconds ahead, a wait of 10 changes nothing, while one of 90 moves it.
  if (!trade_cooldown_deadline || *trade_cooldown_deadline < deadline) trade_cooldown_deadline = deadline;
}

std::optional<uint64_t> trade_cooldown_remaining_at(CooldownClock::time_point now) {
  CooldownClock::duration left_exact;
  {
    std::lock_guard lock(cooldown_mutex);
    if (!trade_cooldown_deadline || *trade_cooldown_deadline <= now) return std::nullopt;
    left_exact = *trade_cooldown_deadline - now;
  }
  // 1.2 seconds left is reported as 2.
  const auto left = std::chrono::ceil<std::chrono::seconds>(left_exact).count();
  return left < 1 ? 1 : static_cast<uint64_t>(left);
}

void start_trade_cooldown(uint64_t secs) { start_trade_cooldown_at(CooldownClock::now(), secs); }

std::optional<uint64_t> trade_cooldown_remaining() { return trade_cooldown_remaining_at(CooldownClock::now()); }

namespace detail {
void clear_trade_cooldown_deadline() {
  std::lock_guard lock(cooldown_mutex);
  trade_cooldown_deadline.reset();
}
}  // namespace detail

}  // namespace tarvik::trade2
