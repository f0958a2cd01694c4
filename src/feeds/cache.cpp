/*
 * Keeps JSON documents from the site as files and decides for each request whether the file or the
 * network answers. fetch_feed_cached tries a fresh file first, then the download, and after
 * several kinds of failure falls back to the file whatever its age. Both routes to the file go
 * through read_cached, so text that fails the JSON check is treated like a missing file. The
 * file's last-write time is the only record of its age.
 */
#include "feeds/cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "common/atomic_file.h"
#include "common/json_text.h"
#include "common/text.h"

namespace tarvik::feeds {
namespace fs = std::filesystem;
namespace {

// The whole file, with room after it for the JSON check.
std::optional<std::string> read_file(const fs::path& p) {
  const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  // A directory can be opened read-only too, so anything but a regular file is refused here.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::string bytes;
  if (ok) {
    const auto size = static_cast<size_t>(st.st_size);
    bytes.reserve(size + json_text::kPadding);
    bytes.resize(size);
    size_t got = 0;
    while (got < size) {
      const ssize_t n = ::read(fd, bytes.data() + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // If the file shrank after fstat, this cuts off the zero bytes that resize filled in: 1000
    // announced but 600 read leaves 600. A read error also ends the loop above; the loop below
    // then reads again and fails the call if the error persists.
    bytes.resize(got);
    // A file that grew since: the rest as it comes.
    char chunk[1 << 14];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) {
        bytes.append(chunk, static_cast<size_t>(n));
      } else if (n == 0) {
        break;
      } else if (errno != EINTR) {
        ok = false;
        break;
      }
    }
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return bytes;
}

// The cache file's text, when it reads and passes the JSON check (which includes UTF-8).
std::optional<std::string> read_cached(const fs::path& p) {
  auto bytes = read_file(p);
  if (!bytes || !json_text::check(*bytes)) return std::nullopt;
  return bytes;
}

}  // namespace

// The folder may still be missing on return, as the creation error is dropped; fetch_feed_cached
// tries to create it again before each use.
fs::path feed_cache_dir(const platform::KnownFolders& folders) {
  fs::path base;
  if (folders.cache) {
    base = *folders.cache;
  } else {
    std::error_code ec;
    base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
  }
  fs::path dir = base / "TarvikCompanion" / "cache-v3";
  std::error_code ec;
  fs::create_directories(dir, ec);
  return dir;
}

bool is_cache_fresh_at(const fs::path& path, uint64_t max_age_secs, fs::file_time_type now) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return false;
  // A file stamped in the future, as after the clock was set back, counts as stale. The test also
  // keeps the age from being negative before the cast to unsigned.
  if (now < written) return false;
  // Fractions of a second are cut off and the comparison is strict: with a limit of 21600, an age
  // of 21599.9 s counts as 21599 and is fresh, while 21600 s is stale. A limit of 0 makes every
  // file stale.
  const auto age = std::chrono::duration_cast<std::chrono::seconds>(now - written).count();
  return static_cast<uint64_t>(age) < max_age_secs;
}

bool is_cache_fresh(const fs::path& path, uint64_t max_age_secs) {
  return is_cache_fresh_at(path, max_age_secs, fs::file_time_type::clock::now());
}

// `cache_dir` and `name` are taken by value so that they live in the coroutine across the await;
// `client` is a reference and must outlive the task.
rt::task<Result<FetchedDoc>> fetch_feed_cached(const SiteClient& client, fs::path cache_dir, std::string name,
                                               bool force) {
  {
    std::error_code ec;
    // An error here is not fatal: without the folder the cache lookups miss, and a download can
    // still be returned.
    fs::create_directories(cache_dir, ec);
  }
  const fs::path cache_path = cache_dir / name;
  if (!force && is_cache_fresh(cache_path, kFeedMaxAgeSecs)) {
    // A fresh file that fails the check does not end the call; control goes on to the download,
    // which replaces it.
    if (auto doc = read_cached(cache_path)) co_return FetchedDoc{std::move(*doc), true};
  }

  const std::string url = client.feed_base() + "/" + name;
  http::Outcome out = co_await client.get(url);
  // This failure is returned at once, without trying the cached copy.
  if (out.failure == http::FailureKind::client) co_return make_error("HTTP client error: " + out.error);
  if (out.failure == http::FailureKind::transport) {
    if (auto doc = read_cached(cache_path)) co_return FetchedDoc{std::move(*doc), true};
    co_return make_error("Network error fetching " + url + ": " + out.error);
  }
  const long status = out.response.status;
  // The status is tested before the body failure, so an error status with a broken body is
  // reported by its status.
  if (status < 200 || status > 299) {
    if (auto doc = read_cached(cache_path)) co_return FetchedDoc{std::move(*doc), true};
    co_return make_error(url + " returned HTTP " + http::status_text(status));
  }
  if (out.failure == http::FailureKind::body) {
    // A reply past its size limit is no document: the cached copy stands in, as for no answer.
    if (out.too_large)
      if (auto doc = read_cached(cache_path)) co_return FetchedDoc{std::move(*doc), true};
    co_return make_error("Failed reading " + url + ": " + out.error);
  }

  const std::string body = text::lossy_utf8(out.response.body);
  auto doc = json_text::canonical(body);
  if (!doc) {
    // A page that is not the document (a captive portal's, a maintenance notice) counts as no answer.
    if (auto cached = read_cached(cache_path)) co_return FetchedDoc{std::move(*cached), true};
    co_return make_error("Invalid JSON from " + url + ": " + doc.error());
  }
  (void)write_file_atomic(cache_path, *doc);
  // The write's result is discarded above, so a failed write costs only the cached copy and the
  // caller still gets the document.
  co_return FetchedDoc{std::move(*doc), false};
}

}  // namespace tarvik::feeds
