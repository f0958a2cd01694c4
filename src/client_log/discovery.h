// Where the game's Client.txt is, and one read of its end.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "client_log/parser.h"
#include "platform/folders.h"

namespace tarvik::client_log {

inline constexpr uint64_t kTailBytes = 24576;

struct ClientLogScan {
  uint64_t offset = 0;  // where the next read starts: the end of the last complete line scanned
  std::optional<ZoneFound> zone;
};

// The install places of the game on this machine, in order: each Steam library's copy, then a standalone
// install in the profile the game sees and in the default Wine prefix.
std::vector<std::filesystem::path> client_log_candidates(const platform::KnownFolders& folders);

// The newest regular file among `candidates` (equal times keep the earlier one), or none.
std::optional<std::filesystem::path> find_client_log(const std::vector<std::filesystem::path>& candidates);
std::optional<std::filesystem::path> find_client_log();

// The complete lines of the last 24,576 bytes (or of the whole file) parsed with an empty area level; the
// offset is where the last complete line ends, so a line still being written is read by the watcher once
// it is finished. No error: a file that cannot be opened gives offset 0, a failed read after the length is
// known gives that length; no zone either way.
ClientLogScan scan_client_log_tail(const std::filesystem::path& path);

}  // namespace tarvik::client_log
