#include "feeds/cache.h"

#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "common/atomic_file.h"
#include "common/text.h"

namespace tarvik::feeds {
namespace fs = std::filesystem;
namespace {

std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

// The cache file as a document, when it reads, is UTF-8 and parses.
std::optional<json> read_cached(const fs::path& p) {
  auto bytes = read_file(p);
  if (!bytes || !text::is_valid_utf8(*bytes)) return std::nullopt;
  json doc = json::parse(*bytes, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded()) return std::nullopt;
  return doc;
}

}  // namespace

std::string json_error_text(const std::exception& e) {
  std::string_view what = e.what();
  if (what.starts_with("[json.exception.")) {
    const auto close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  return std::string(what);
}

fs::path feed_cache_dir(const platform::KnownFolders& folders) {
  fs::path base;
  if (folders.cache) {
    base = *folders.cache;
  } else {
    std::error_code ec;
    base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
  }
  fs::path dir = base / "TarvikCompanion" / "cache-v2";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

bool is_cache_fresh_at(const fs::path& path, uint64_t max_age_secs, fs::file_time_type now) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return false;
  if (now < written) return false;
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - written).count();
  return static_cast<uint64_t>(age) < max_age_secs;
}

bool is_cache_fresh(const fs::path& path, uint64_t max_age_secs) {
  return is_cache_fresh_at(path, max_age_secs, fs::file_time_type::clock::now());
}

rt::task<Result<FetchedDoc>> fetch_feed_cached(const SiteClient& client, fs::path cache_dir, std::string name,
                                               bool force) {
  {
    std::error_code ec;
    fs::create_directories(cache_dir, ec);
  }
  const fs::path cache_path = cache_dir / name;
  if (!force && is_cache_fresh(cache_path, kFeedMaxAgeSecs)) {
    if (auto doc = read_cached(cache_path)) co_return FetchedDoc{std::move(*doc), true};
  }

  const std::string url = client.feed_base() + "/" + name;
  http::Outcome out = co_await client.get(url);
  if (out.failure == http::FailureKind::client) co_return make_error("HTTP client error: " + out.error);
  if (out.failure == http::FailureKind::transport) {
    if (auto doc = read_cached(cache_path)) co_return FetchedDoc{std::move(*doc), true};
    co_return make_error("Network error fetching " + url + ": " + out.error);
  }
  const long status = out.response.status;
  if (status < 200 || status > 299) {
    if (auto doc = read_cached(cache_path)) co_return FetchedDoc{std::move(*doc), true};
    co_return make_error(url + " returned HTTP " + http::status_text(status));
  }
  if (out.failure == http::FailureKind::body) co_return make_error("Failed reading " + url + ": " + out.error);

  std::string body = text::lossy_utf8(out.response.body);
  json doc;
  try {
    doc = json::parse(body);
  } catch (const json::exception& e) {
    co_return make_error("Invalid JSON from " + url + ": " + json_error_text(e));
  }
  (void)write_file_atomic(cache_path, body);
  co_return FetchedDoc{std::move(doc), false};
}

}  // namespace tarvik::feeds
