#include "client_log/parser.h"

#include "common/text.h"

namespace tarvik::client_log {
namespace {

constexpr std::string_view kLevelMarker = "Generating level ";
constexpr std::string_view kSceneMarker = "[SCENE] Set Source [";
constexpr std::string_view kEnteredMarker = "You have entered ";

// The first word of `s`, words being separated by Unicode white space (a no-break space included).
std::string_view first_word(std::string_view s) {
  s = text::trim(s);
  size_t end = 0;
  // `s` has no white space at its end, so trim strips only in front of `end`.
  while (end < s.size() && text::trim(s.substr(end)).size() == s.size() - end) ++end;
  return s.substr(0, end);
}

// "Act 3": the world panel, open just before travelling.
bool is_act_panel(std::string_view lower) {
  if (!lower.starts_with("act ")) return false;
  const std::string_view number = lower.substr(4);
  return !number.empty() && number.find_first_not_of("0123456789") == std::string_view::npos;
}

// Scenes that are no zone: the login and character-select screens and the world and atlas panels.
bool is_scene_without_zone(std::string_view name) {
  if (name.empty() || name == "(null)") return true;
  const std::string lower = text::ascii_lower(name);
  return lower == "login" || lower == "character select" || lower == "(unknown)" || lower == "atlas" ||
         is_act_panel(lower);
}

// The line's zone, updating `area_level` first.
std::optional<std::string_view> zone_of_line(std::string_view line, std::optional<uint32_t>& area_level) {
  if (const auto at = line.find(kLevelMarker); at != std::string_view::npos) {
    const std::string_view word = first_word(line.substr(at + kLevelMarker.size()));
    if (const auto level = text::parse_u32(word)) area_level = level;
  }
  if (const auto at = line.find(kSceneMarker); at != std::string_view::npos) {
    const std::string_view rest = line.substr(at + kSceneMarker.size());
    const auto close = rest.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view name = text::trim(rest.substr(0, close));
    if (is_scene_without_zone(name)) return std::nullopt;
    return name;
  }
  if (const auto at = line.find(kEnteredMarker); at != std::string_view::npos) {
    std::string_view name = line.substr(at + kEnteredMarker.size());
    while (name.ends_with('.')) name.remove_suffix(1);
    name = text::trim(name);
    if (!name.empty()) return name;
  }
  return std::nullopt;
}

}  // namespace

size_t complete_lines_length(std::string_view bytes) {
  const size_t last = bytes.find_last_of("\r\n");
  return last == std::string_view::npos ? 0 : last + 1;
}

std::optional<ZoneFound> parse_client_log_chunk(std::string_view text, std::optional<uint32_t>& area_level) {
  std::optional<ZoneFound> found;
  while (true) {
    const auto end = text.find_first_of("\r\n");
    const std::string_view line = text::trim(text.substr(0, end));
    if (!line.empty()) {
      if (const auto zone = zone_of_line(line, area_level)) found = ZoneFound{std::string(*zone), area_level};
    }
    if (end == std::string_view::npos) break;
    const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return found;
}

}  // namespace tarvik::client_log
