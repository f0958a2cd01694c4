/*
 * Decides whether a page's request is permitted, using plain string comparison and no state. A
 * command is split by parse_shell_operation, and its permission name can then be looked up with
 * grant_allows. For addresses, opener_patterns collects a window's patterns and url_allowed
 * matches against them. Without a matching grant or pattern the answer is no.
 */
#include "platform/grant.h"

#include <algorithm>

namespace tarvik::platform {

std::optional<ShellOperation> parse_shell_operation(std::string_view command) {
  constexpr std::string_view prefix = "plugin:";
  if (!command.starts_with(prefix)) return std::nullopt;
  command.remove_prefix(prefix.size());
  const auto bar = command.find('|');
  // Both halves must be non-empty, so "plugin:|hide" and "plugin:window|" are refused. Only the
  // first bar splits: "plugin:a|b|c" gives "a" and "b|c".
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == command.size()) return std::nullopt;
  return ShellOperation{std::string(command.substr(0, bar)), std::string(command.substr(bar + 1))};
}

bool grant_allows(const std::vector<Capability>& caps, std::string_view window_label, std::string_view permission) {
  for (const auto& c : caps) {
    // Labels are compared exactly; a '*' in the list has no special meaning here.
    if (std::find(c.windows.begin(), c.windows.end(), window_label) == c.windows.end()) continue;
    if (std::find(c.permissions.begin(), c.permissions.end(), permission) != c.permissions.end()) return true;
  }
  return false;
}

std::vector<std::string> opener_patterns(const std::vector<Capability>& caps, std::string_view window_label) {
  std::vector<std::string> out;
  for (const auto& c : caps)
    if (std::find(c.windows.begin(), c.windows.end(), window_label) != c.windows.end())
      out.insert(out.end(), c.opener_url_patterns.begin(), c.opener_url_patterns.end());
  return out;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative matcher with one back-tracking point per '*'.
  size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last '*' takes one more character and matching resumes after it. With
      // "a*c" and "abcc", the star takes "b", then "bc", before the final 'c' matches at the end
      // of the text.
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Only the part before the first colon is lowered, as the rest of an address may depend on case.
// Patterns are not lowered, so their schemes must be written in lower case.
static std::string lower_scheme(std::string_view url) {
  std::string s(url);
  const auto colon = s.find(':');
  if (colon == std::string::npos) return s;
  for (size_t i = 0; i < colon; ++i)
    if (s[i] >= 'A' && s[i] <= 'Z') s[i] = static_cast<char>(s[i] - 'A' + 'a');
  return s;
}

bool url_allowed(const std::vector<std::string>& patterns, std::string_view url) {
  if (url.empty()) return false;
  // The unsigned type keeps UTF-8 bytes from 0x80 up from turning negative and being refused as
  // control characters.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;
  const std::string normalised = lower_scheme(url);
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return glob_match(p, normalised); });
}

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
           c == ':' || c == '_';
  });
}

}  // namespace tarvik::platform
