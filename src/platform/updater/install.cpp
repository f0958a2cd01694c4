/*
 * Decides whether the current user may swap an executable for new bytes, and carries out the swap.
 * install_blocker reports an obstacle as data, while replace_executable tests the folder again and
 * turns a failed step into a message with the system's error text. The new bytes go into a
 * temporary first because a rename replaces a name in one step, so whoever opens the target gets
 * either the old file or the new one. The content of the bytes is not examined here, so callers
 * must verify them beforehand.
 */
#include "platform/updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "common/atomic_file.h"
#include "common/text.h"

namespace tarvik::platform::updater {
namespace detail {
void (*before_rename_hook)(const std::filesystem::path& temp) = nullptr;
}  // namespace detail

namespace {

Error failed(std::string_view what, const std::filesystem::path& path, int err) {
  return make_error("Could not install the update: " + std::string(what) + " " + text::path_to_text(path) + ": " +
                    std::generic_category().message(err));
}

// Paths are compared as exact text, one per line, so a relative or symlinked spelling of a listed
// file does not match. A list that cannot be opened yields no lines and gives false.
bool listed_by_package(const std::filesystem::path& executable, const std::filesystem::path& package_list) {
  std::ifstream in(package_list);
  std::string line;
  while (std::getline(in, line))
    if (line == executable.native()) return true;
  return false;
}

}  // namespace

std::optional<InstallBlock> install_blocker(const std::filesystem::path& executable,
                                            const std::filesystem::path& package_list) {
  // A bare name such as "app" has an empty parent path, which access would reject; "." names the
  // same folder.
  const std::filesystem::path folder = executable.parent_path().empty() ? "." : executable.parent_path();
  if (!package_list.empty() && listed_by_package(executable, package_list))
    return InstallBlock{InstallBlock::Reason::package_manager, folder,
                        "Tarvik Companion was installed by the system's package manager; update it through the "
                        "package manager (for example: sudo apt install --only-upgrade tarvik-companion)."};
  // A rename changes the folder's entries, so the folder's permissions decide here, not those of
  // the executable.
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return InstallBlock{InstallBlock::Reason::folder_not_writable, folder,
                        "Tarvik Companion cannot replace itself: its folder " + text::path_to_text(folder) +
                            " is not writable by you (" + std::generic_category().message(errno) + ")."};
  return std::nullopt;
}

Result<void> replace_executable(const std::filesystem::path& target, std::string_view bytes) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return failed("cannot read", target, errno);
  if (!S_ISREG(st.st_mode)) return failed("not a file:", target, EINVAL);
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return failed("cannot write into", folder, errno);

  const std::filesystem::path temp = atomic_temp_path(target);
  ::unlink(temp.c_str());  // left by an install that did not finish
  // O_EXCL fails if anything, even a symlink, already has this name. Mode 0700 keeps others out
  // until the final bits are set.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) return failed("cannot create", temp, errno);
  // From here err keeps the first failure: later steps are skipped once it is set, but close still
  // runs.
  int err = write_all(fd, bytes);
  // Unlike the mode given to open, fchmod ignores the umask. The mask drops setuid, setgid and
  // sticky bits: 04755 becomes 0755.
  if (!err && ::fchmod(fd, st.st_mode & 0777) != 0) err = errno;
  // The data must be on disk before the rename, or a power loss could leave the target's name on
  // an incomplete file.
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return failed("cannot write", temp, err);
  }

  if (detail::before_rename_hook) detail::before_rename_hook(temp);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    // Saved first, because unlink may overwrite errno.
    err = errno;
    ::unlink(temp.c_str());
    return failed("cannot replace", target, err);
  }
  // The rename itself reaches the disk with the folder.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace tarvik::platform::updater
