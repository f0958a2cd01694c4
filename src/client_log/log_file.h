// Reading the game's log while the game goes on writing, rotating or deleting it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

namespace tarvik::client_log {

// A read-only handle, closed when it goes away; never held across ticks.
class LogFile {
 public:
  explicit LogFile(const std::filesystem::path& path);
  ~LogFile();
  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  bool is_open() const { return fd_ >= 0; }
  // The file's device and inode: another file at the same path has another identity.
  std::optional<std::pair<uint64_t, uint64_t>> identity() const;
  // The length, taken by moving to the end.
  std::optional<uint64_t> length();
  bool seek(uint64_t offset);
  // Everything from the current position to the end of the file.
  std::optional<std::string> read_to_end();
  // At most `n` bytes from the current position, fewer only at the end of the file.
  std::optional<std::string> read_up_to(uint64_t n);

 private:
  int fd_ = -1;
};

}  // namespace tarvik::client_log
