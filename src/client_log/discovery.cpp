/*
 * Picks the game's log from known install places by newest write time, then reads its tail once to
 * learn the current zone. The offset returned with the zone marks the end of the last complete
 * line, so later reading can continue there.
 */
#include "client_log/discovery.h"

#include <system_error>

#include "client_log/log_file.h"
#include "common/text.h"

namespace tarvik::client_log {
namespace fs = std::filesystem;

std::vector<fs::path> client_log_candidates(const platform::KnownFolders& folders) {
  const fs::path game = fs::path("Path of Exile 2") / "logs" / "Client.txt";
  std::vector<fs::path> out;
  for (const auto& lib : folders.steam_libraries) out.push_back(lib / "steamapps" / "common" / game);
  if (folders.profile) out.push_back(*folders.profile / "AppData" / "Local" / "Programs" / game);
  if (folders.home) {
    out.push_back(*folders.home / ".steam" / "steam" / "steamapps" / "common" / game);
    const fs::path wine = *folders.home / ".wine" / "drive_c";
    out.push_back(wine / "Program Files (x86)" / "Grinding Gear Games" / game);
    out.push_back(wine / "Program Files" / "Grinding Gear Games" / game);
  }
  return out;
}

std::optional<fs::path> find_client_log(const std::vector<fs::path>& candidates) {
  std::optional<fs::path> best;
  fs::file_time_type best_time{};
  for (const auto& c : candidates) {
    std::error_code ec;
    // Error codes keep a missing or unreadable place from throwing; it is just skipped.
    if (!fs::is_regular_file(fs::status(c, ec))) continue;
    const auto t = fs::last_write_time(c, ec);
    if (ec) continue;
    if (!best || t > best_time) {
      best = c;
      best_time = t;
    }
  }
  return best;
}

std::optional<fs::path> find_client_log() { return find_client_log(client_log_candidates(platform::known_folders())); }

// With a length of 30,000 the read starts at 30,000 - 24,576 = 5,424; if the last line break ends
// 24,000 bytes into it, the offset is 5,424 + 24,000 = 29,424.
ClientLogScan scan_client_log_tail(const fs::path& path) {
  ClientLogScan scan;
  LogFile file(path);
  const auto length = file.length();
  if (!length) return scan;
  scan.offset = *length;
  const uint64_t start = *length > kTailBytes ? *length - kTailBytes : 0;
  if (!file.seek(start)) return scan;
  const auto bytes = file.read_up_to(*length - start);
  if (!bytes) return scan;
  // A line the game is still writing is left for the watcher's next read.
  const size_t complete = complete_lines_length(*bytes);
  scan.offset = start + complete;
  std::optional<uint32_t> area_level;
  // The cut is made on raw bytes, since decoding can change lengths; the tail may begin inside a
  // line or a multi-byte character.
  scan.zone = parse_client_log_chunk(text::lossy_utf8(std::string_view(*bytes).substr(0, complete)), area_level);
  return scan;
}

}  // namespace tarvik::client_log
