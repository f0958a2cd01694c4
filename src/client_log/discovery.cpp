/*
 * Works out where the game's log and Documents folder are across the Wine prefixes, and reads the
 * end of the log once. client_log_candidates spells out the possible paths, and find_game_install
 * takes the newest existing log and traces it back to its prefix, with fallbacks when that gives
 * no user folder. scan_client_log_tail returns the last zone and the offset to go on from. Nothing
 * is cached, so each search looks at the disk again.
 */
#include "client_log/discovery.h"

#include <system_error>

#include "client_log/log_file.h"
#include "common/text.h"

namespace tarvik::client_log {
namespace fs = std::filesystem;

// The paths are only built, not checked. Their order carries meaning: it settles equal file times
// in find_client_log and picks the first installed copy in find_game_install.
std::vector<LogCandidate> client_log_candidates(const platform::KnownFolders& folders) {
  const fs::path game = "Path of Exile 2";
  const fs::path log = fs::path("logs") / "Client.txt";
  std::vector<LogCandidate> out;
  for (size_t i = 0; i < folders.wine_prefixes.size(); ++i) {
    const platform::WinePrefix& p = folders.wine_prefixes[i];
    for (const auto& folder : p.game_folders) out.push_back({folder / log, i});
    const fs::path c = p.root / "drive_c";
    for (const char* programs : {"Program Files (x86)", "Program Files"})
      out.push_back({c / programs / "Steam" / "steamapps" / "common" / game / log, i});
    for (const char* programs : {"Program Files (x86)", "Program Files"})
      out.push_back({c / programs / "Grinding Gear Games" / game / log, i});
    // Wine keeps its drive letters as links in this folder, so "d:" is an ordinary file name here.
    const fs::path drives = p.root / "dosdevices";
    out.push_back({drives / "d:" / "SteamLibrary" / "steamapps" / "common" / game / log, i});
    out.push_back({drives / "d:" / "Steam" / "steamapps" / "common" / game / log, i});
    out.push_back({drives / "d:" / "Games" / game / log, i});
    out.push_back({drives / "e:" / "SteamLibrary" / "steamapps" / "common" / game / log, i});
    out.push_back({drives / "f:" / "SteamLibrary" / "steamapps" / "common" / game / log, i});
    if (p.profile) out.push_back({*p.profile / "AppData" / "Local" / "Programs" / game / log, i});
  }
  return out;
}

std::optional<fs::path> find_client_log(const std::vector<fs::path>& candidates) {
  std::optional<fs::path> best;
  fs::file_time_type best_time{};
  for (const auto& c : candidates) {
    std::error_code ec;
    // A missing or unreadable path yields a status that is not a regular file, and the error_code
    // overload keeps it from throwing.
    if (!fs::is_regular_file(fs::status(c, ec))) continue;
    const auto t = fs::last_write_time(c, ec);
    // The file can vanish between the two calls; it is then skipped.
    if (ec) continue;
    // `best_time` starts at the clock's epoch, which need not be older than a real file time, so
    // the first file found is taken through `!best`.
    if (!best || t > best_time) {
      best = c;
      best_time = t;
    }
  }
  return best;
}

std::optional<fs::path> find_client_log() { return find_game_install(platform::known_folders()).client_log; }

namespace {

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

fs::path game_documents_folder(const fs::path& documents) { return documents / "My Games" / "Path of Exile 2"; }

}  // namespace

GameInstall find_game_install(const platform::KnownFolders& folders) {
  GameInstall g;
  const auto candidates = client_log_candidates(folders);
  // Fills prefix, profile and documents together, or changes nothing and returns false when the
  // prefix has no user folder. Callers put it last in their conditions, so it runs only for a
  // place that has matched.
  auto take = [&](size_t prefix) {
    const auto& profile = folders.wine_prefixes[prefix].profile;
    if (!profile) return false;
    g.prefix = prefix;
    g.profile = *profile;
    g.documents = *profile / "Documents";
    return true;
  };

  std::vector<fs::path> paths;
  paths.reserve(candidates.size());
  for (const auto& c : candidates) paths.push_back(c.path);
  if ((g.client_log = find_client_log(paths))) {
    // If two prefixes list the same game folder, the first entry with that path decides the
    // prefix.
    for (const auto& c : candidates)
      if (c.path == *g.client_log) {
        if (take(c.prefix)) return g;
        // The log's prefix has no user folder, so the search goes on below with client_log still
        // set; the Documents folder may then come from another prefix.
        break;
      }
  }

  for (size_t i = 0; i < folders.wine_prefixes.size(); ++i) {
    const auto& profile = folders.wine_prefixes[i].profile;
    if (profile && is_dir(game_documents_folder(*profile / "Documents")) && take(i)) return g;
  }
  // Two steps up from ".../Path of Exile 2/logs/Client.txt" is the game's own folder, so an
  // install that has not written a log yet still counts.
  for (const auto& c : candidates)
    if (is_dir(c.path.parent_path().parent_path()) && take(c.prefix)) return g;
  // `prefix` stays empty here, which marks these folders as lying in none of the prefixes.
  g.profile = folders.profile;
  g.documents = folders.documents;
  return g;
}

std::string describe_game_search(const platform::KnownFolders& folders, const GameInstall& found) {
  auto text = [](const fs::path& p) { return text::path_to_text(p); };
  std::string out;
  if (folders.wine_prefixes.empty()) {
    out += "Tarvik Companion: no Wine prefix found (searched: Steam, $WINEPREFIX, ~/.wine, Lutris, Heroic, Bottles)\n";
  } else {
    out += "Tarvik Companion: looking for the game's Client.txt and Documents folder in these Wine prefixes:\n";
    for (const auto& p : folders.wine_prefixes) {
      out += "  " + p.found_by + ": " + text(p.root);
      out += p.profile ? " (user folder " + text(p.profile->filename()) + ")" : std::string(" (no user folder)");
      for (const auto& g : p.game_folders) out += "; game folder " + text(g);
      out += '\n';
    }
  }
  out += "Tarvik Companion: ";
  out += found.client_log ? "the game's log: " + text(*found.client_log) : std::string("no Client.txt found yet");
  out += "; the game's Documents folder: ";
  out += found.documents ? text(*found.documents) : std::string("none known");
  out += '\n';
  return out;
}

// The length is taken once, and bytes appended later are left for the next read. With 30,000
// bytes, start is 5,424; if the last line break ends 24,500 bytes into the tail, the offset
// becomes 29,924. A start in the middle of a line means the first line parsed is only its
// remainder.
ClientLogScan scan_client_log_tail(const fs::path& path) {
  ClientLogScan scan;
  LogFile file(path);
  const auto length = file.length();
  if (!length) return scan;
  // Set before the seek and the read, so that a failure in either returns the known length instead
  // of 0.
  scan.offset = *length;
  const uint64_t start = *length > kTailBytes ? *length - kTailBytes : 0;
  if (!file.seek(start)) return scan;
  const auto bytes = file.read_up_to(*length - start);
  if (!bytes) return scan;
  // A line the game is still writing is left for the watcher's next read.
  const size_t complete = complete_lines_length(*bytes);
  // Without any line break in the tail, `complete` is 0 and the next read begins at `start` again.
  scan.offset = start + complete;
  std::optional<uint32_t> area_level;
  // The cut is made on the raw bytes, since the offset counts those and replacing invalid UTF-8
  // can change the length. The tail may begin inside a character, hence the lossy conversion.
  scan.zone = parse_client_log_chunk(text::lossy_utf8(std::string_view(*bytes).substr(0, complete)), area_level);
  return scan;
}

}  // namespace tarvik::client_log
