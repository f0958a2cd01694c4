// The HTTP client settings for the maker's data site, shared by the feed download and the build sync.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/http.h"

namespace tarvik::feeds {

inline constexpr std::chrono::milliseconds kSiteTimeout{20000};
// Each document, loot filter or planner file: several MiB above the largest the site serves.
inline constexpr uint64_t kSiteMaxBodyBytes = 16ull << 20;

struct SiteClient {
  std::string data_site_url;  // scheme and host, no trailing slash
  std::string user_agent;
  std::chrono::milliseconds timeout = kSiteTimeout;  // each request as a whole
  uint64_t max_body_bytes = kSiteMaxBodyBytes;       // each reply, enforced while it is read

  // `data_site_url` followed by "/poe2/data".
  std::string feed_base() const;
  // A GET of `url` with the user agent, time-out and size limit; no other header.
  rt::task<http::Outcome> get(std::string url) const;
};

// "TarvikCompanion/{version} (+{data_site_url}/poe2)".
std::string site_user_agent(std::string_view data_site_url);

SiteClient make_site_client(std::string_view data_site_url, std::chrono::milliseconds timeout = kSiteTimeout);

}  // namespace tarvik::feeds
