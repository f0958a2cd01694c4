// Puts a build into the game: its loot filter into the game folder and, as a best effort, its
// build-planner file into the game's BuildPlanner folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"
#include "common/result.h"
#include "common/runtime.h"
#include "feeds/site_client.h"

namespace tarvik::feeds {

struct SyncResult {
  std::string filter_path;
  std::optional<std::string> build_path;
  std::string poe2_dir;
};

struct SyncRequest {
  std::string class_slug;
  std::string slug;
  uint32_t stage_level = 60;
  std::optional<std::string> model_slug;  // none: `default_model_slug`
  std::string default_model_slug;
};

// "Tarvik-{class}-{slug}.filter" and "tarvik-{slug}-lv{level}.build".
std::string loot_filter_file_name(const std::string& class_slug, const std::string& slug);
std::string local_build_file_name(const std::string& slug, uint32_t stage_level);

// Downloads and writes both files into `poe2_dir`; the failure sentence when the loot filter cannot be
// had or written. Class and slug must each be one file-name part: a path separator is refused before any
// download.
rt::task<Result<SyncResult>> sync_build_to_poe2(const SiteClient& client, std::filesystem::path poe2_dir,
                                                SyncRequest req);

ordered_json serialize_sync_result(const SyncResult& r);
std::string sync_result_to_json(const SyncResult& r);

}  // namespace tarvik::feeds
