// Putting a verified release in place of the running program's file.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tarvik::platform::updater {

// The Debian package's list of its files.
inline constexpr const char* kPackageList = "/var/lib/dpkg/info/tarvik-companion.list";

// Why this program cannot replace its own file: the package manager installed it (updating it behind
// the package manager's back would leave its records wrong), or its folder is not writable by this user.
struct InstallBlock {
  enum class Reason { package_manager, folder_not_writable };
  Reason reason = Reason::folder_not_writable;
  std::filesystem::path folder;
  std::string message;  // a failed install's text
};

// Nothing when `executable` can be replaced by this user; `package_list` is the package manager's list of
// the package's files (a missing list: not installed from the package).
std::optional<InstallBlock> install_blocker(const std::filesystem::path& executable,
                                            const std::filesystem::path& package_list);

// Replaces `target` with `bytes`: a temporary in the same folder is written, flushed and given the
// target's permission bits, then renamed over the target, and the folder is flushed. On any failure the
// target is left as it was and the temporary is removed; a temporary left by a crash is replaced by the
// next install.
Result<void> replace_executable(const std::filesystem::path& target, std::string_view bytes);

namespace detail {
// Called between flushing the temporary and the rename; tests use it to stand in for a crash.
extern void (*before_rename_hook)(const std::filesystem::path& temp);
}  // namespace detail

}  // namespace tarvik::platform::updater
