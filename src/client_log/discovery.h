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
  uint64_t offset = 0;  // the file's length when scanned: where the next read starts
  std::optional<ZoneFound> zone;
};

// The install places of the game on this machine, in order: each Steam library's copy, then a standalone
// install in the profile the game sees and in the default Wine prefix.
std::vector<std::filesystem::path> client_log_candidates(const platform::KnownFolders& folders);

// The newest regular file among `candidates` (equal times keep the earlier one), or none.
std::optional<std::filesystem::path> find_client_log(const std::vector<std::filesystem::path>& candidates);
std::optional<std::filesystem::path> find_client_log();

// The last 24,576 bytes (or the whole file) parsed with an empty area level. No error: a file that cannot
// be opened gives offset 0, a failed read after the length is known gives that length; no zone either way.
ClientLogScan scan_client_log_tail(const std::filesystem::path& path);

}  // namespace tarvik::client_log
