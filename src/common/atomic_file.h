// The one way the native side writes a file: into a temporary beside the target, then moved over it, so
// the target is either left as it was or replaced whole.
#pragma once
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace tarvik {

// The temporary of `target`: its extension replaced by "tarvik.tmp" (added when it has none).
std::filesystem::path atomic_temp_path(const std::filesystem::path& target);

// Creates the target's folders, writes `bytes` to the temporary and moves it over the target. Fails with
// "Failed to create dir {}: {}", "Failed to write {}: {}" or "Failed to move {} -> {}: {}". The temporary
// is left behind after a failed write or move; the next write of the same target reuses it.
Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view bytes);

namespace detail {
// Called between writing the temporary and moving it; tests use it to stand in for a crash.
extern void (*atomic_before_move_hook)(const std::filesystem::path& temp);
}  // namespace detail

}  // namespace tarvik
