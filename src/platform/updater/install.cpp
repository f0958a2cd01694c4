/*
 * Replaces an executable by writing the new bytes to a temporary file, flushing it and renaming it
 * over the target, so a failure before the rename leaves the old program in place. Missing rights
 * on the folder are reported with kPackageManagerText instead of the system's error.
 */
#include "platform/updater/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/atomic_file.h"
#include "common/text.h"

namespace tarvik::platform::updater {
namespace detail {
void (*before_rename_hook)(const std::filesystem::path& temp) = nullptr;
}  // namespace detail

namespace {

bool not_ours(int err) { return err == EACCES || err == EPERM || err == EROFS; }

Error failed(std::string_view what, const std::filesystem::path& path, int err) {
  return make_error("Could not install the update: " + std::string(what) + " " + text::path_to_text(path) + ": " +
                    std::generic_category().message(err));
}


}  // namespace

Result<void> replace_executable(const std::filesystem::path& target, std::string_view bytes) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return failed("cannot read", target, errno);
  if (!S_ISREG(st.st_mode)) return failed("not a file:", target, EINVAL);
  // A bare name such as "app" has an empty parent, which stands for the current directory.
  const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
  // The rename needs write and search rights on the folder, not on the old file.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    if (not_ours(errno)) return make_error(std::string(kPackageManagerText));
    return failed("cannot write into", folder, errno);
  }

  const std::filesystem::path temp = atomic_temp_path(target);
  ::unlink(temp.c_str());  // left by an install that did not finish
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (fd < 0) {
    if (not_ours(errno)) return make_error(std::string(kPackageManagerText));
    return failed("cannot create", temp, errno);
  }
  // err keeps the first failure: later steps are skipped, but the descriptor is closed either way.
  int err = write_all(fd, bytes);
  // fchmod is not reduced by the umask, so a 0755 target stays 0755. The mask drops the special
  // bits, turning 04755 into 0755.
  if (!err && ::fchmod(fd, st.st_mode & 0777) != 0) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    return failed("cannot write", temp, err);
  }

  if (detail::before_rename_hook) detail::before_rename_hook(temp);
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    err = errno;
    ::unlink(temp.c_str());
    if (not_ours(err)) return make_error(std::string(kPackageManagerText));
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
