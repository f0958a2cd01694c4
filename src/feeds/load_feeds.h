// The command load_tarvik_feeds: the three documents through the cache, with the game folder, the log's
// path and the detected build.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "common/result.h"
#include "common/runtime.h"
#include "feeds/build_detect.h"
#include "feeds/site_client.h"
#include "platform/folders.h"

namespace tarvik::feeds {

inline constexpr const char* kBuildWeightsFile = "build-weights.json";
inline constexpr const char* kEconomyFile = "economy-live.json";
inline constexpr const char* kAnointsFile = "anoints.json";

// The documents are canonical JSON texts (see FetchedDoc), spliced into the reply as they are.
struct FeedsPayload {
  std::string build_weights;
  std::string economy;
  std::string anoints;
  bool from_cache = false;
  std::string poe2_dir;
  std::string client_log_path;  // empty when no log was found
  std::optional<DetectedBuild> detected_build;
};

// What a load works against: the site, the cache folder and the known folders.
struct FeedsContext {
  SiteClient client;
  std::filesystem::path cache_dir;
  platform::KnownFolders folders;
};

// The object with empty "anoints" and "emotions" arrays, as JSON text.
inline constexpr const char* kEmptyAnointsDocument = R"({"anoints":[],"emotions":[]})";

rt::task<Result<FeedsPayload>> load_tarvik_feeds(FeedsContext ctx, bool force_refresh);

// The reply's JSON text: the seven fields in order, the documents' texts spliced in unchanged.
std::string feeds_payload_to_json(const FeedsPayload& p);

}  // namespace tarvik::feeds
