// Where the game's Client.txt is, and one read of its end.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "client_log/parser.h"
#include "platform/folders.h"

namespace tarvik::client_log {

inline constexpr uint64_t kTailBytes = 24576;

struct ClientLogScan {
  uint64_t offset = 0;  // where the next read starts: the end of the last complete line scanned
  std::optional<ZoneFound> zone;
};

// One place the game's log may be, and the Wine prefix the game runs in from there.
struct LogCandidate {
  std::filesystem::path path;
  size_t prefix = 0;  // index into KnownFolders::wine_prefixes
};

// The install places of the game on this machine, prefix by prefix in the prefixes' order: the game's
// folders outside the prefix, then inside it Steam for Windows' copy, the game's own installer's, those
// on drives D:, E: and F:, and the user's programs folder.
std::vector<LogCandidate> client_log_candidates(const platform::KnownFolders& folders);

// The newest regular file among `candidates` (equal times keep the earlier one), or none.
std::optional<std::filesystem::path> find_client_log(const std::vector<std::filesystem::path>& candidates);
std::optional<std::filesystem::path> find_client_log();

// Where the game is: its newest log, and the Documents folder of the prefix that log belongs to.
struct GameInstall {
  std::optional<std::filesystem::path> client_log;
  std::optional<size_t> prefix;                  // the prefix `documents` lies in
  std::optional<std::filesystem::path> profile;  // the user folder that holds `documents`
  std::optional<std::filesystem::path> documents;
};

// Without a log, or when the log's prefix has no user folder, the Documents folder is the first prefix's
// where the game has run (its "My Games/Path of Exile 2" exists), else the first prefix's where the game
// is installed, else the player's own.
GameInstall find_game_install(const platform::KnownFolders& folders);

// For the program's log at start: the prefixes and game folders searched, and what was found.
std::string describe_game_search(const platform::KnownFolders& folders, const GameInstall& found);

// The complete lines of the last 24,576 bytes (or of the whole file) parsed with an empty area level; the
// offset is where the last complete line ends, so a line still being written is read by the watcher once
// it is finished. No error: a file that cannot be opened gives offset 0, a failed read after the length is
// known gives that length; no zone either way.
ClientLogScan scan_client_log_tail(const std::filesystem::path& path);

}  // namespace tarvik::client_log
