#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/text.h"

namespace tarvik {
namespace detail {
void (*atomic_before_move_hook)(const std::filesystem::path& temp) = nullptr;
}  // namespace detail

namespace {

std::string describe(int err) { return std::generic_category().message(err); }

// Writes every byte and flushes it to the disk; 0 or the errno of the failure.
int write_all(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  int err = 0;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  return err;
}

}  // namespace

std::filesystem::path atomic_temp_path(const std::filesystem::path& target) {
  std::filesystem::path temp = target;
  temp.replace_extension("tarvik.tmp");
  return temp;
}

Result<void> write_file_atomic(const std::filesystem::path& target, std::string_view bytes) {
  const auto parent = target.parent_path();
  if (!parent.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(parent, ec);
    if (ec) return make_error("Failed to create dir " + text::path_to_text(parent) + ": " + ec.message());
  }
  const auto temp = atomic_temp_path(target);
  if (const int err = write_all(temp, bytes))
    return make_error("Failed to write " + text::path_to_text(temp) + ": " + describe(err));
  if (detail::atomic_before_move_hook) detail::atomic_before_move_hook(temp);

  const auto move_failed = [&](int err) {
    return make_error("Failed to move " + text::path_to_text(temp) + " -> " + text::path_to_text(target) + ": " +
                      describe(err));
  };
  // A target the player made read-only is kept, as the game's own platform keeps it; a plain rename
  // would replace it here.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0) return move_failed(EACCES);
  if (::rename(temp.c_str(), target.c_str()) != 0) return move_failed(errno);
  return {};
}

}  // namespace tarvik
