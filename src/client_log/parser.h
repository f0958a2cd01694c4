// The zone and area-level lines of the game's log.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::client_log {

struct ZoneFound {
  std::string zone;  // never empty
  std::optional<uint32_t> area_level;
  bool operator==(const ZoneFound&) const = default;
};

// The length of the complete lines at the start of `bytes`: up to and including the last line end (a
// line feed, or a carriage return alone); 0 when no line has ended yet.
size_t complete_lines_length(std::string_view bytes);

// The last zone that `text` names, with the area level current at its line. `area_level` is carried by
// the caller from one piece of text to the next: every "Generating level " line updates it. Lines end at a
// line feed, a carriage return and line feed, or a carriage return alone.
std::optional<ZoneFound> parse_client_log_chunk(std::string_view text, std::optional<uint32_t>& area_level);

}  // namespace tarvik::client_log
