/*
 * Wraps a POSIX file descriptor whose position is shared by length, seek and both reads. Since
 * length leaves the position at the end, a seek has to come between it and a read. A failed open
 * leaves the descriptor negative, and every later call then reports failure.
 */
#include "client_log/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tarvik::client_log {

LogFile::LogFile(const std::filesystem::path& path) { fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

LogFile::~LogFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Asks the open descriptor, not the path, so the answer stays with this file after a rename. Inode
// numbers are unique only within one device, hence the pair.
std::optional<std::pair<uint64_t, uint64_t>> LogFile::identity() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return std::nullopt;
  return std::pair<uint64_t, uint64_t>(st.st_dev, st.st_ino);
}

std::optional<uint64_t> LogFile::length() {
  if (fd_ < 0) return std::nullopt;
  const off_t end = ::lseek(fd_, 0, SEEK_END);
  if (end < 0) return std::nullopt;
  return static_cast<uint64_t>(end);
}

bool LogFile::seek(uint64_t offset) { return fd_ >= 0 && ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0; }

std::optional<std::string> LogFile::read_to_end() {
  if (fd_ < 0) return std::nullopt;
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n == 0) return out;
    if (n < 0) {
      // A signal interrupted the read before any data came, so it is simply repeated.
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    out.append(buf, static_cast<size_t>(n));
  }
}

std::optional<std::string> LogFile::read_up_to(uint64_t n) {
  if (fd_ < 0) return std::nullopt;
  std::string out(static_cast<size_t>(n), '\0');
  size_t got = 0;
  // One read may return less than was asked for, so the loop goes on until the buffer is full or
  // the file ends.
  while (got < out.size()) {
    const ssize_t r = ::read(fd_, out.data() + got, out.size() - got);
    if (r == 0) break;
    if (r < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    got += static_cast<size_t>(r);
  }
  // Cuts off the zero filling when the file ended early.
  out.resize(got);
  return out;
}

}  // namespace tarvik::client_log
