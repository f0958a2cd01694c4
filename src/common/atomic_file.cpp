/*
 * Replaces a file in one step: the bytes go to a temporary in the target's own folder, are
 * flushed, and are then renamed over the target. Leftovers of the same target are swept before
 * each write, and the sweep recognises them by name alone, so the naming and matching functions
 * must change together.
 */
#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

#include "common/text.h"

namespace tarvik {
namespace detail {
// Runs once the temporary is closed and before the read-only check. A hook that throws leaves the
// temporary behind, since only the error returns unlink it.
void (*atomic_before_move_hook)(const std::filesystem::path& temp) = nullptr;
}  // namespace detail

int write_all(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    // May take fewer bytes than asked: if 4 of 10 are written, p moves on by 4 and the loop tries
    // the remaining 6.
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

namespace {
namespace fs = std::filesystem;

constexpr std::string_view kTempSuffix = ".tarvik.tmp";
// Must agree with the width in random_token's format and with the check in is_atomic_temp_of.
constexpr size_t kTokenDigits = 16;
constexpr int kCreateAttempts = 16;

std::string describe(int err) { return std::generic_category().message(err); }

// The generator is per thread because it cannot be shared without locking; the counter is shared
// by all threads. A repeated token is still possible, and write_new handles it through O_EXCL.
std::string random_token() {
  static std::atomic<uint64_t> counter{0};
  thread_local std::mt19937_64 rng{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 32)};
  const uint64_t v = rng() ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  char buf[kTokenDigits + 1];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// Creates a new temporary (never an existing one) and writes every byte to the disk; 0 or the errno.
// `created` tells whether the temporary is ours to remove.
int write_new(const fs::path& target, std::string_view bytes, fs::path& temp, bool& created) {
  int fd = -1;
  for (int attempt = 0; attempt < kCreateAttempts && fd < 0; ++attempt) {
    temp = unique_atomic_temp_path(target);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // Only a name already taken is worth another attempt; other errors would come back with a new
    // name too.
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (fd < 0) return EEXIST;
  // Set before writing, so that the caller also removes a half-written file. While it is false,
  // the name in temp may belong to another writer and must not be unlinked.
  created = true;
  int err = write_all(fd, bytes);
  // Flushed before the rename; otherwise a power loss could leave the new name pointing at data
  // that never reached the disk.
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  return err;
}

// Best effort: a failure here is ignored and does not stop the write. The age limit spares
// temporaries that an overlapping write is still using.
void remove_stale_temps(const fs::path& target) {
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  const auto now = fs::file_time_type::clock::now();
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    const fs::path name = it->path().filename();
    if (!is_atomic_temp_of(target, name)) continue;
    std::error_code tec;
    const auto written = fs::last_write_time(it->path(), tec);
    if (!tec && now - written > kStaleTempAge && it->is_regular_file(tec)) fs::remove(it->path(), tec);
  }
}

}  // namespace

fs::path atomic_temp_path(const fs::path& target) {
  fs::path temp = target;
  temp.replace_extension("tarvik.tmp");
  return temp;
}

fs::path unique_atomic_temp_path(const fs::path& target) {
  fs::path temp = target;
  temp.replace_filename(target.stem().string() + "." + random_token() + std::string(kTempSuffix));
  return temp;
}

bool is_atomic_temp_of(const fs::path& target, const fs::path& file_name) {
  const std::string stem = target.stem().string();
  const std::string name = file_name.string();
  // The length test keeps stem and suffix from overlapping, so both removals below stay inside the
  // name. For target a.txt, "a.0123456789abcdef.tarvik.tmp" leaves ".0123456789abcdef", a dot and
  // 16 digits.
  if (name.size() < stem.size() + kTempSuffix.size() || !name.starts_with(stem) || !name.ends_with(kTempSuffix))
    return false;
  std::string_view token(name);
  token.remove_prefix(stem.size());
  token.remove_suffix(kTempSuffix.size());
  if (token.empty()) return true;  // "{stem}.tarvik.tmp"
  if (token.size() != kTokenDigits + 1 || token[0] != '.') return false;
  token.remove_prefix(1);
  return std::all_of(token.begin(), token.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

Result<void> write_file_atomic(const fs::path& target, std::string_view bytes) {
  const auto parent = target.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) return make_error("Failed to create dir " + text::path_to_text(parent) + ": " + ec.message());
  }
  remove_stale_temps(target);

  fs::path temp;
  bool created = false;
  if (const int err = write_new(target, bytes, temp, created)) {
    if (created) ::unlink(temp.c_str());
    return make_error("Failed to write " + text::path_to_text(temp) + ": " + describe(err));
  }
  if (detail::atomic_before_move_hook) detail::atomic_before_move_hook(temp);

  // Takes the error as an argument because unlink may overwrite errno.
  const auto move_failed = [&](int err) {
    ::unlink(temp.c_str());
    return make_error("Failed to move " + text::path_to_text(temp) + " -> " + text::path_to_text(target) + ": " +
                      describe(err));
  };
  // A target the player made read-only is kept, as the game's own platform keeps it; a plain rename
  // would replace it here.
  struct stat st {};
  // 0222 covers the write bits of owner, group and others: mode 0444 gives 0 and is refused, 0644
  // gives 0200 and goes on. A target that does not exist fails stat and goes straight to the
  // rename.
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return move_failed(EACCES);
  if (::rename(temp.c_str(), target.c_str()) != 0) return move_failed(errno);
  return {};
}

}  // namespace tarvik
