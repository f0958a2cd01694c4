// The feed documents' file cache and the cached fetch.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "common/json.h"
#include "common/result.h"
#include "common/runtime.h"
#include "feeds/site_client.h"
#include "platform/folders.h"

namespace tarvik::feeds {

inline constexpr uint64_t kFeedMaxAgeSecs = 21600;  // six hours

// `cache-v2` in `TarvikCompanion` in the user's cache folder (the temporary folder when there is none);
// created with its parents, an error ignored.
std::filesystem::path feed_cache_dir(const platform::KnownFolders& folders);

// The file exists, its last-write time is not after `now` and it is younger than `max_age_secs` whole
// seconds.
bool is_cache_fresh(const std::filesystem::path& path, uint64_t max_age_secs);
bool is_cache_fresh_at(const std::filesystem::path& path, uint64_t max_age_secs,
                       std::filesystem::file_time_type now);

struct FetchedDoc {
  json doc;
  bool cached = false;  // came from the cache file
};

// One document through the cache in `cache_dir`: a fresh cache file unless `force`, else the download
// (cached as decoded), else a cache file of any age; or the failure sentence.
rt::task<Result<FetchedDoc>> fetch_feed_cached(const SiteClient& client, std::filesystem::path cache_dir,
                                               std::string name, bool force);

// The JSON reader's description of a parse failure, without the library's bracketed tag.
std::string json_error_text(const std::exception& e);

}  // namespace tarvik::feeds
