// Which build the player is using, read from the game's folder: the loot filter the game is configured
// with, the newest build-planner file, or the newest loot filter this program wrote.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/json.h"
#include "platform/folders.h"

namespace tarvik::feeds {

struct DetectedBuild {
  std::optional<std::string> build_key;
  std::optional<std::string> slug_hint;
  std::optional<std::string> name_hint;
  std::optional<uint32_t> stage_level;
  std::string source;
};

// Searches `folder` (the game's Documents folder); none when it does not exist or nothing is found.
std::optional<DetectedBuild> find_active_build_in(const std::filesystem::path& folder);
// Looks the game folder up itself.
std::optional<DetectedBuild> find_active_build(const platform::KnownFolders& folders);
std::optional<DetectedBuild> find_active_build();

// "Tarvik-{class}-{slug}.filter" (any case, trimmed, anything after the first ".filter" ignored) to
// "{class}/{slug}" in lower case.
std::optional<std::string> filter_name_to_build_key(std::string_view name);

// The parts before and after the last "-lv".
std::optional<std::pair<std::string_view, std::string_view>> rsplit_once_lv(std::string_view s);
// Byte position of the first "lv ".
std::optional<size_t> find_lv_marker(std::string_view s);
// The run of ASCII digits at the start.
std::string leading_digits(std::string_view s);

// The five fields in order, absent ones null; null for none.
ordered_json serialize_detected_build(const std::optional<DetectedBuild>& b);
std::string detected_build_to_json(const std::optional<DetectedBuild>& b);

}  // namespace tarvik::feeds
