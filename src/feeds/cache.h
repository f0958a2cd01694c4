// The feed documents' file cache and the cached fetch.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "common/runtime.h"
#include "feeds/site_client.h"
#include "platform/folders.h"

namespace tarvik::feeds {

inline constexpr uint64_t kFeedMaxAgeSecs = 21600;  // six hours

// `cache-v3` in `TarvikCompanion` in the user's cache folder (the temporary folder when there is none);
// created with its parents, an error ignored.
std::filesystem::path feed_cache_dir(const platform::KnownFolders& folders);

// The file exists, its last-write time is not after `now` and it is younger than `max_age_secs` whole
// seconds.
bool is_cache_fresh(const std::filesystem::path& path, uint64_t max_age_secs);
bool is_cache_fresh_at(const std::filesystem::path& path, uint64_t max_age_secs, std::filesystem::file_time_type now);

struct FetchedDoc {
  // The document as canonical JSON text (compact, every object's members in ascending byte order of key),
  // which is also what the cache file holds.
  std::string text;
  bool cached = false;  // came from the cache file
};

// One document through the cache in `cache_dir`: a fresh cache file unless `force`, else the download
// (decoded, checked and cached in canonical form), else a cache file of any age; or the failure sentence.
// A cache file is used only when it passes the JSON check.
rt::task<Result<FetchedDoc>> fetch_feed_cached(const SiteClient& client, std::filesystem::path cache_dir,
                                               std::string name, bool force);

}  // namespace tarvik::feeds
