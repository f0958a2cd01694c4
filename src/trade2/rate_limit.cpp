#include "trade2/rate_limit.h"

#include <algorithm>


namespace tarvik::trade2 {
namespace {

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

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(sep, start);
    if (at == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + 1;
  }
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

void apply_rate_limit_headers(const HeaderList& headers, CooldownClock::time_point now) {
  if (auto retry = first_header(headers, "retry-after"); retry && is_visible(*retry)) {
    if (auto v = parse_rate_limit_number(trim_ascii(*retry))) {
      start_trade_cooldown_at(now, std::max<uint64_t>(*v, 2));
      return;
    }
  }
  const auto rules_text = first_header(headers, "x-rate-limit-ip");
  const auto states_text = first_header(headers, "x-rate-limit-ip-state");
  if (!rules_text || !states_text || !is_visible(*rules_text) || !is_visible(*states_text)) return;

  const auto rules = split(*rules_text, ',');
  const auto states = split(*states_text, ',');
  const size_t pairs = std::min(rules.size(), states.size());
  for (size_t i = 0; i < pairs; ++i) {
    const auto rule = parse_rate_limit_numbers(rules[i]);
    const auto state = parse_rate_limit_numbers(states[i]);
    if (rule.size() < 2 || state.size() < 2) continue;
    // One more request would reach the rule's limit (saturating: a used count of 2^64-1 qualifies).
    const bool at_limit = state[0] == UINT64_MAX || state[0] + 1 >= rule[0];
    if (at_limit) start_trade_cooldown_at(now, std::clamp<uint64_t>(rule[1], 2, 12));
  }
}

}  // namespace tarvik::trade2
