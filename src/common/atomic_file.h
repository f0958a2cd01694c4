// The one way the native side writes a file: into a temporary beside the target, then moved over it, so
// the target is either left as it was or replaced whole.
#pragma once
#include <chrono>
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace tarvik {

// Temporaries older than this are left over from a write that never finished (a crash); a write takes
// well under a second.
inline constexpr std::chrono::minutes kStaleTempAge{10};

// The fixed temporary of `target`: its extension replaced by "tarvik.tmp" (added when it has none). For a
// writer that is the only one of its target; `write_file_atomic` uses a unique name instead.
std::filesystem::path atomic_temp_path(const std::filesystem::path& target);

// A new temporary name for `target`, unique to one write: "{stem}.{16 hex digits}.tarvik.tmp" in the
// target's folder, so Tarvik-druid-frost-wolf.filter is written as Tarvik-druid-frost-wolf.3f...c1.tarvik.tmp.
std::filesystem::path unique_atomic_temp_path(const std::filesystem::path& target);

// True when `file_name` is a temporary of `target` as this program names them: the unique form or the
// fixed one.
bool is_atomic_temp_of(const std::filesystem::path& target, const std::filesystem::path& file_name);

// Writes all of `bytes` to `fd`, going on after interrupted and short writes; 0, or the errno of the
// write that failed.
int write_all(int fd, std::string_view bytes);

// Creates the target's folders, writes `bytes` to a temporary of its own and moves it over the target;
// temporaries of the same target left behind by a crash are removed first. Overlapping writes of one
// target each move a whole file; the last move wins. Fails with "Failed to create dir {}: {}", "Failed to
// write {}: {}" or "Failed to move {} -> {}: {}"; the temporary is removed after a failure.
Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

namespace detail {
// Called between writing the temporary and moving it; tests use it to stand in for a crash.
extern void (*atomic_before_move_hook)(const std::filesystem::path& temp);
}  // namespace detail

}  // namespace tarvik
