#include "trade2/rate_limit.h"

#include <algorithm>
#include <array>
#include <mutex>

#include "common/text.h"

namespace tarvik::trade2 {
namespace {

using Duration = CooldownClock::duration;
using TimePoint = CooldownClock::time_point;
using namespace std::chrono_literals;

constexpr uint64_t kMinRetryAfterSecs = 2;
// The service's longest penalty is shorter: no one reply makes the program wait longer than this, and a
// rule or state naming a longer window or restriction is no rule the service sends.
constexpr uint64_t kMaxSecs = kMaxTradeWaitSecs;
// How long settled requests are kept while no rule of their policy is known yet.
constexpr Duration kKeepWithoutRules = 1h;
constexpr size_t kMaxLoggedRequests = 4096;

Duration secs(uint64_t s) { return std::chrono::seconds(std::min(s, kMaxSecs)); }

struct Rule {
  uint64_t limit = 0;
  uint64_t period = 0;  // seconds
};

struct Hit {
  RequestSlot slot = 0;
  std::optional<TimePoint> at;  // none while the request is on its way: it counts as sent now
};

struct PolicyLog {
  std::vector<Rule> rules;  // from the latest response that named them
  std::vector<Hit> hits;    // oldest first
};

std::mutex log_mutex;
std::array<PolicyLog, 2> logs;
RequestSlot next_slot = 1;

PolicyLog& log_of(Policy p) { return logs[p == Policy::search ? 0 : 1]; }

void prune(PolicyLog& log, TimePoint now) {
  Duration keep = kKeepWithoutRules;
  if (!log.rules.empty()) {
    keep = Duration::zero();
    for (const Rule& r : log.rules) keep = std::max(keep, secs(r.period));
  }
  std::erase_if(log.hits, [&](const Hit& h) { return h.at && now - *h.at >= keep; });
  while (log.hits.size() > kMaxLoggedRequests) {
    const auto oldest = std::find_if(log.hits.begin(), log.hits.end(), [](const Hit& h) { return h.at.has_value(); });
    if (oldest == log.hits.end()) break;
    log.hits.erase(oldest);
  }
}

// Until `rule` has room for one more request: the own requests in its window, topped up to the count the
// service reports with requests the log does not know about, counted as just made.
Duration rule_wait(const PolicyLog& log, const Rule& rule, std::optional<uint64_t> counted, TimePoint now) {
  const Duration period = secs(rule.period);
  if (rule.limit == 0) return period;
  std::vector<TimePoint> times;
  for (const Hit& h : log.hits) {
    const TimePoint t = std::min(h.at.value_or(now), now);
    if (now - t < period) times.push_back(t);
  }
  const uint64_t own = times.size();
  const uint64_t total = counted ? std::max(own, *counted) : own;
  if (total < rule.limit) return Duration::zero();
  // The oldest (total - limit + 1) requests must leave the window; the last of them leaves last. The
  // unknown ones sort after the own ones.
  const uint64_t last_to_leave = total - rule.limit;
  if (last_to_leave >= own) return period;
  std::sort(times.begin(), times.end());
  return std::max(Duration::zero(), times[last_to_leave] + period - now);
}

Duration policy_wait(const PolicyLog& log, const std::vector<std::optional<uint64_t>>& counts, TimePoint now) {
  Duration wait = Duration::zero();
  for (size_t i = 0; i < log.rules.size(); ++i)
    wait = std::max(wait, rule_wait(log, log.rules[i], i < counts.size() ? counts[i] : std::nullopt, now));
  return wait;
}

std::optional<std::string_view> first_header(const HeaderList& headers, std::string_view name) {
  for (const auto& [k, v] : headers)
    if (k == name) return std::string_view(v);
  return std::nullopt;
}

bool is_visible(std::string_view v) {
  return std::all_of(v.begin(), v.end(), [](unsigned char c) { return c == '\t' || (c >= 0x20 && c <= 0x7E); });
}

std::string_view trim_ascii(std::string_view v) {
  const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!v.empty() && ws(v.front())) v.remove_prefix(1);
  while (!v.empty() && ws(v.back())) v.remove_suffix(1);
  return v;
}

// One rule or state entry: two or three numbers (limit or count, window, restriction) and nothing else,
// the window and the restriction within a day. Anything else is malformed and ignored whole, so a stray
// blank or sign never shifts the numbers into other places.
std::optional<std::vector<uint64_t>> read_entry(std::string_view entry) {
  const auto pieces = text::split(entry, ':');
  if (pieces.size() < 2 || pieces.size() > 3) return std::nullopt;
  std::vector<uint64_t> numbers;
  for (const auto piece : pieces) {
    const auto n = parse_rate_limit_number(piece);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (size_t i = 1; i < numbers.size(); ++i)
    if (numbers[i] > kMaxSecs) return std::nullopt;
  return numbers;
}

std::optional<std::string_view> visible_header(const HeaderList& headers, std::string_view name) {
  auto v = first_header(headers, name);
  if (v && !is_visible(*v)) return std::nullopt;
  return v;
}

}  // namespace

std::optional<uint64_t> parse_rate_limit_number(std::string_view piece) {
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::optional<uint64_t> next_rate_limit_number(std::string_view text, size_t& pos) {
  while (pos <= text.size()) {
    const size_t at = text.find(':', pos);
    const size_t end = at == std::string_view::npos ? text.size() : at;
    const std::string_view piece = text.substr(pos, end - pos);
    pos = end + 1;  // past the separator, or past the end after the last piece
    if (auto n = parse_rate_limit_number(piece)) return n;
  }
  return std::nullopt;
}

std::vector<uint64_t> parse_rate_limit_numbers(std::string_view text) {
  std::vector<uint64_t> out;
  size_t pos = 0;
  while (auto n = next_rate_limit_number(text, pos)) out.push_back(*n);
  return out;
}

Reservation reserve_trade_requests(TimePoint now) {
  std::lock_guard lock(log_mutex);
  Reservation r;
  for (PolicyLog& log : logs) {
    prune(log, now);
    r.wait = std::max(r.wait, policy_wait(log, {}, now));
  }
  if (r.wait > Duration::zero()) return r;
  r.granted = true;
  r.search = next_slot++;
  r.fetch = next_slot++;
  log_of(Policy::search).hits.push_back({r.search, std::nullopt});
  log_of(Policy::fetch).hits.push_back({r.fetch, std::nullopt});
  r.wait = Duration::zero();
  return r;
}

void settle_request(Policy policy, RequestSlot slot, TimePoint now) {
  std::lock_guard lock(log_mutex);
  auto& hits = log_of(policy).hits;
  const auto it = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.slot == slot; });
  if (it == hits.end()) return;
  Hit settled = *it;
  settled.at = now;
  hits.erase(it);
  // Kept oldest first: a request answered later than one still on its way goes after the settled ones.
  const auto pos = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return !h.at || *h.at > now; });
  hits.insert(pos, settled);
}

void release_request(Policy policy, RequestSlot slot) {
  std::lock_guard lock(log_mutex);
  std::erase_if(log_of(policy).hits, [&](const Hit& h) { return h.slot == slot; });
}

Duration apply_rate_limit_headers(Policy policy, const HeaderList& headers, bool refused, TimePoint now) {
  Duration wait = refused ? secs(kRefusedWaitSecs) : Duration::zero();
  if (auto retry = visible_header(headers, "retry-after")) {
    if (auto v = parse_rate_limit_number(trim_ascii(*retry)))
      wait = std::max(wait, secs(std::max(*v, kMinRetryAfterSecs)));
  }

  // Rules and states pair by position; a rule without a usable state still counts for the own log.
  const auto rules_text = visible_header(headers, "x-rate-limit-ip");
  const auto states_text = visible_header(headers, "x-rate-limit-ip-state");
  std::vector<Rule> rules;
  std::vector<std::optional<uint64_t>> counts;
  if (rules_text) {
    const auto rule_pieces = text::split(*rules_text, ',');
    const auto state_pieces = states_text ? text::split(*states_text, ',') : std::vector<std::string_view>{};
    for (size_t i = 0; i < rule_pieces.size(); ++i) {
      const auto rule = read_entry(rule_pieces[i]);
      if (!rule) continue;
      rules.push_back({(*rule)[0], (*rule)[1]});
      const auto state = i < state_pieces.size() ? read_entry(state_pieces[i]) : std::nullopt;
      counts.push_back(state ? std::optional((*state)[0]) : std::nullopt);
      if (state && state->size() == 3)
        wait = std::max(wait, secs((*state)[2]));  // the service restricts us for that long
    }
  }

  {
    std::lock_guard lock(log_mutex);
    PolicyLog& own = log_of(policy);
    if (rules_text) own.rules = std::move(rules);
    else counts.clear();
    prune(own, now);
    wait = std::max(wait, policy_wait(own, counts, now));
    PolicyLog& other = log_of(policy == Policy::search ? Policy::fetch : Policy::search);
    prune(other, now);
    wait = std::max(wait, policy_wait(other, {}, now));
  }
  extend_trade_cooldown_at(now, wait);
  return wait;
}

void reset_trade_cooldown_for_tests() {
  {
    std::lock_guard lock(log_mutex);
    logs = {};
    next_slot = 1;
  }
  detail::clear_trade_cooldown_deadline();
}

}  // namespace tarvik::trade2
