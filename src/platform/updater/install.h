// Putting a verified release in place of the running program's file.
#pragma once
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace tarvik::platform::updater {

// The text of a failed install into a folder the player cannot write to.
inline constexpr std::string_view kPackageManagerText =
    "Tarvik Companion was installed by the system's package manager; update it through the package manager "
    "(for example: sudo apt install --only-upgrade tarvik-companion).";

// Replaces `target` with `bytes`: a temporary in the same folder is written, flushed and given the
// target's permission bits, then renamed over the target, and the folder is flushed. A folder the
// player cannot write to fails with kPackageManagerText. On any failure the target is left as it was and
// the temporary is removed; a temporary left by a crash is replaced by the next install.
Result<void> replace_executable(const std::filesystem::path& target, std::string_view bytes);

namespace detail {
// Called between flushing the temporary and the rename; tests use it to stand in for a crash.
extern void (*before_rename_hook)(const std::filesystem::path& temp);
}  // namespace detail

}  // namespace tarvik::platform::updater
