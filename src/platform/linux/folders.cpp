/*
 * Works out the user's base folders, the Steam libraries and the Wine prefixes from the
 * environment, launcher settings files and the folders on disk. The environment is first copied
 * into a FolderEnv and the resolver reads that copy, so it can also be run on a made-up one. The
 * launcher helpers add to one shared PrefixList, where a prefix reached twice stays a single entry
 * under the first finder's label; the order of the helper calls therefore decides labels and list
 * order. Profiles are filled in last, over the finished list. Missing or malformed files lead to
 * fewer entries, not to a failure.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>

namespace tarvik::platform {
namespace fs = std::filesystem;
namespace {

// An unset variable and an empty one come out the same, so callers test for empty alone.
std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The error_code overload turns a missing or unreadable path into false instead of an exception.
// Links are followed.
bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// XDG base folders must be absolute; a relative value is ignored.
std::optional<fs::path> xdg_dir(const std::string& value, const std::optional<fs::path>& home, const char* fallback) {
  if (!value.empty() && fs::path(value).is_absolute()) return fs::path(value);
  // With home /home/u and fallback ".config", both an empty value and the relative "conf" give
  // /home/u/.config. Without a home there is no fallback.
  if (home) return *home / fallback;
  return std::nullopt;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: `XDG_DOCUMENTS_DIR="$HOME/Documents"` or an absolute path.
std::optional<fs::path> user_dirs_documents(const fs::path& config_home, const fs::path& home) {
  // A file that cannot be opened ends the loop at once, and the caller falls back to Documents
  // under the home folder.
  std::ifstream in(config_home / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    std::string_view l(line);
    l.remove_prefix(start);
    constexpr std::string_view key = "XDG_DOCUMENTS_DIR=";
    if (!l.starts_with(key)) continue;
    l.remove_prefix(key.size());
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t' || l.back() == '\r')) l.remove_suffix(1);
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    if (l.size() < 2 || l.front() != '"' || l.back() != '"') continue;
    l = l.substr(1, l.size() - 2);
    if (l.starts_with("$HOME")) {
      // What follows the five characters of $HOME must be empty or start with a slash, or the name
      // is a longer one such as $HOMEDIR. The slashes are then stripped because joining an
      // absolute path would discard home: "/Documents" becomes "Documents", then home/Documents.
      std::string_view rest = l.substr(5);
      if (!rest.empty() && rest.front() != '/') continue;
      while (rest.starts_with('/')) rest.remove_prefix(1);
      // "$HOME/" alone means the home folder itself.
      return rest.empty() ? home : home / fs::path(rest);
    }
    if (l.starts_with('/')) return fs::path(l);
  }
  return std::nullopt;
}

// The "path" values of a libraryfolders.vdf: lines of the form `"path"  "/mnt/games/SteamLibrary"`.
std::vector<fs::path> vdf_library_paths(const fs::path& vdf) {
  std::vector<fs::path> out;
  std::ifstream in(vdf);
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l(line);
    const auto key = l.find("\"path\"");
    if (key == std::string_view::npos) continue;
    // Six characters are the key with its two quotes, so the next quote found opens the value.
    l.remove_prefix(key + 6);
    const auto open = l.find('"');
    if (open == std::string_view::npos) continue;
    std::string value;
    for (size_t i = open + 1; i < l.size() && l[i] != '"'; ++i) {
      // The character after a backslash is taken literally, so an escaped quote does not end the
      // value and a doubled backslash gives one.
      if (l[i] == '\\' && i + 1 < l.size()) ++i;  // VDF escapes backslashes and quotes
      value.push_back(l[i]);
    }
    // Drops relative values and Windows-style ones such as D:\Games.
    if (!value.empty() && value.front() == '/') out.emplace_back(value);
  }
  return out;
}

// The entries of `dir` (folders, or files ending in `extension`) in name order; none when it cannot be listed.
std::vector<fs::path> listing(const fs::path& dir, std::string_view extension = {}) {
  std::vector<fs::path> out;
  std::error_code ec;
  // An error while opening or advancing ends the loop; entries gathered before it are kept.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    if (extension.empty() ? is_dir(p) : p.extension() == extension) out.push_back(p);
  }
  // Directory order is unspecified. Sorting makes repeated runs agree, which matters where the
  // first match wins.
  std::sort(out.begin(), out.end());
  return out;
}

// A file that cannot be read gives an empty string, which the JSON callers then see as a failed
// parse.
std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Folds A to Z only, whatever the locale; texts of different length are unequal.
bool ascii_iequal(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

// A launcher's path setting: absolute, or "~/..." under the home folder.
std::optional<fs::path> setting_path(std::string_view value, const std::optional<fs::path>& home) {
  // With home /home/u, "~/Games/poe" gives /home/u/Games/poe. Relative values and the "~name/"
  // form give nothing, as does "~" when no home is known.
  if (value.starts_with('/')) return fs::path(value);
  if (home && value == "~") return *home;
  if (home && value.starts_with("~/")) return *home / fs::path(value.substr(2));
  return std::nullopt;
}

// The `exe` and `prefix` of the `game:` section of a Lutris game file (a small YAML mapping).
struct LutrisGame {
  std::string exe, prefix;
};

// A line scanner rather than a YAML parser: nesting depth inside the section is not looked at, and
// a later line with the same key replaces the earlier value.
LutrisGame read_lutris_game(const fs::path& file) {
  LutrisGame g;
  std::istringstream in(read_text(file));
  std::string line;
  bool in_game = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (line.front() != ' ' && line.front() != '\t') {
      // A line that is not indented starts a new top-level key, so it either opens the section or
      // closes it.
      in_game = line == "game:";
      continue;
    }
    if (!in_game) continue;
    std::string_view l(line);
    const auto indent = l.find_first_not_of(" \t");
    if (indent == std::string_view::npos) continue;
    l.remove_prefix(indent);
    // Splits at the first colon followed by a space, so a colon inside a path stays in the value.
    // A key with nothing after its colon is skipped.
    const auto colon = l.find(": ");
    if (colon == std::string_view::npos) continue;
    const std::string_view key = l.substr(0, colon);
    std::string_view value = l.substr(colon + 2);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // Quotes are removed only as a matching pair around the whole value.
    if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    if (key == "exe") g.exe = value;
    if (key == "prefix") g.prefix = value;
  }
  return g;
}

// The prefixes found so far, each once however it was reached.
class PrefixList {
 public:
  // The entry for `root` (Proton's "pfx" inside it when the folder itself is no prefix), made when new.
  WinePrefix& add(fs::path root, std::string found_by) {
    // A compatdata folder and the pfx inside it thus lead to the same entry, while a folder with
    // its own drive_c is kept as it is.
    if (!is_dir(root / "drive_c") && is_dir(root / "pfx" / "drive_c")) root /= "pfx";
    std::error_code ec;
    // Resolves links in the part of the path that exists, so a prefix not yet created still gets a
    // key to compare.
    fs::path canon = fs::weakly_canonical(root, ec);
    if (ec) canon = root;
    for (size_t i = 0; i < canon_.size(); ++i)
      if (canon_[i] == canon) return list_[i];
    // canon_ and list_ grow in step: an index found in one selects the entry in the other. The
    // entry itself keeps the path as it was given.
    canon_.push_back(std::move(canon));
    list_.push_back(WinePrefix{std::move(root), std::nullopt, {}, std::move(found_by)});
    // The reference points into a vector and may dangle after the next add, so callers finish with
    // it first.
    return list_.back();
  }
  // Ends the use of the list: canon_ keeps its keys while the entries move out, so no add may
  // follow.
  std::vector<WinePrefix> take() && { return std::move(list_); }

 private:
  std::vector<WinePrefix> list_;
  std::vector<fs::path> canon_;
};

// Folders are compared as spelled, without resolving links.
void add_game_folder(WinePrefix& prefix, fs::path folder) {
  if (std::find(prefix.game_folders.begin(), prefix.game_folders.end(), folder) == prefix.game_folders.end())
    prefix.game_folders.push_back(std::move(folder));
}

void add_steam_prefixes(PrefixList& out, const std::vector<fs::path>& libraries) {
  if (libraries.empty()) return;
  const auto game_prefix = [](const fs::path& lib) {
    return lib / "steamapps" / "compatdata" / std::string(kPoe2SteamAppId) / "pfx";
  };
  // The first library stands in when no library holds the prefix yet, so the Steam entry exists
  // whenever there is a library.
  fs::path root = game_prefix(libraries.front());
  for (const auto& lib : libraries)
    if (is_dir(game_prefix(lib))) {
      root = game_prefix(lib);
      break;
    }
  WinePrefix& steam = out.add(root, "Steam");
  // Each library's game folder is listed, unchecked, because the game may lie in another library
  // than its prefix: with libraries A and B and the prefix in B, both A's and B's folder are
  // added.
  for (const auto& lib : libraries) add_game_folder(steam, lib / "steamapps" / "common" / "Path of Exile 2");
}

// Proton prefixes of the games added to Steam by hand (the game's own installer run under Proton).
void add_non_steam_proton_prefixes(PrefixList& out, const std::vector<fs::path>& libraries) {
  // Takes the compatdata folders that hold a pfx, except the app id that add_steam_prefixes deals
  // with.
  for (const auto& lib : libraries)
    for (const auto& app : listing(lib / "steamapps" / "compatdata"))
      if (app.filename() != kPoe2SteamAppId && is_dir(app / "pfx"))
        out.add(app / "pfx", "Proton (a non-Steam game, compatdata/" + app.filename().string() + ")");
}

void add_lutris_games(PrefixList& out, const std::vector<fs::path>& folders, const std::optional<fs::path>& home) {
  for (const auto& folder : folders)
    for (const auto& file : listing(folder, ".yml")) {
      const LutrisGame g = read_lutris_game(file);
      const auto prefix = setting_path(g.prefix, home);
      const auto exe = setting_path(g.exe, home);
      // One of the two paths is enough: the prefix names the root directly, and the program can
      // reveal it.
      if (!prefix && !exe) continue;
      fs::path root;
      if (prefix) {
        root = *prefix;
      } else {
        // No prefix set: the one the program lies in, when it does.
        const std::string e = exe->string();
        // For /home/u/Games/poe/drive_c/Game/game.exe the root is /home/u/Games/poe. A program
        // outside a drive_c gives no root, and the file is skipped.
        const auto drive = e.find("/drive_c/");
        if (drive == std::string::npos) continue;
        root = e.substr(0, drive);
      }
      WinePrefix& p = out.add(root, "Lutris (" + file.string() + ")");
      if (exe) add_game_folder(p, exe->parent_path());
    }
}

// Heroic: GamesConfig/<app>.json names each game's prefix; a sideloaded game's program is in
// sideload_apps/library.json.
void add_heroic_games(PrefixList& out, const std::vector<fs::path>& folders, const std::optional<fs::path>& home) {
  using nlohmann::json;
  for (const auto& folder : folders) {
    // With exceptions switched off, a missing or broken file gives a discarded value, which is not
    // an object; executable_of then finds nothing.
    const json library = json::parse(read_text(folder / "sideload_apps" / "library.json"), nullptr, false);
    auto executable_of = [&](const std::string& app) -> std::optional<fs::path> {
      if (!library.is_object() || !library.contains("games") || !library["games"].is_array()) return std::nullopt;
      for (const auto& game : library["games"]) {
        // The object check comes first because value() throws on other types. An entry without
        // app_name compares as null and so never matches.
        if (!game.is_object() || game.value("app_name", json()) != app) continue;
        const json install = game.value("install", json::object());
        if (install.is_object() && install.contains("executable") && install["executable"].is_string())
          return setting_path(install["executable"].get<std::string>(), home);
      }
      return std::nullopt;
    };
    for (const auto& file : listing(folder / "GamesConfig", ".json")) {
      const json config = json::parse(read_text(file), nullptr, false);
      if (!config.is_object()) continue;
      for (const auto& [app, settings] : config.items()) {
        // Top-level entries that carry no prefix text are passed over, so one file can mix
        // settings objects with other values.
        if (!settings.is_object() || !settings.contains("winePrefix") || !settings["winePrefix"].is_string()) continue;
        const auto root = setting_path(settings["winePrefix"].get<std::string>(), home);
        if (!root) continue;
        WinePrefix& p = out.add(*root, "Heroic (" + file.string() + ")");
        // A game the sideload library does not know still has its prefix listed, without a game
        // folder from here.
        if (const auto exe = executable_of(app)) add_game_folder(p, exe->parent_path());
      }
    }
  }
}

// A folder counts as a bottle only when it holds drive_c, so other folders beside the bottles are
// left out.
void add_bottles(PrefixList& out, const std::vector<fs::path>& folders) {
  for (const auto& folder : folders)
    for (const auto& bottle : listing(folder))
      if (is_dir(bottle / "drive_c")) out.add(bottle, "Bottles");
}

}  // namespace

std::optional<fs::path> wine_prefix_profile(const fs::path& root, std::string_view user_name) {
  std::vector<fs::path> users;
  for (auto& u : listing(root / "drive_c" / "users"))
    if (!ascii_iequal(u.filename().string(), "Public")) users.push_back(std::move(u));
  // The game's own documents folder is the strongest sign and outranks a matching user name.
  for (const auto& u : users)
    if (is_dir(u / "Documents" / "My Games" / "Path of Exile 2")) return u;
  // The login name is tried over the whole list before "steamuser", the account name Proton uses.
  // With folders "player" and "steamuser" and login "me", the second is chosen.
  for (std::string_view name : {user_name, std::string_view("steamuser")})
    for (const auto& u : users)
      if (!name.empty() && u.filename() == name) return u;
  if (!users.empty()) return users.front();
  return std::nullopt;
}

FolderEnv current_folder_env() {
  FolderEnv env;
  env.home = env_or_empty("HOME");
  if (env.home.empty()) {
    // Reached when HOME is unset or empty. getpwuid returns storage that later calls may
    // overwrite, so the text is copied at once.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) env.home = pw->pw_dir;
  }
  env.xdg_config_home = env_or_empty("XDG_CONFIG_HOME");
  env.xdg_data_home = env_or_empty("XDG_DATA_HOME");
  env.xdg_cache_home = env_or_empty("XDG_CACHE_HOME");
  env.wine_prefix = env_or_empty("WINEPREFIX");
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name) env.user_name = pw->pw_name;
  return env;
}

std::vector<fs::path> steam_libraries(const fs::path& home) {
  std::vector<fs::path> roots;
  std::vector<fs::path> canon;  // to list a folder reached through a link only once
  // Compares resolved paths but stores the path as spelled. ~/.steam/steam is commonly a link to
  // ~/.local/share/Steam, and the two then count as one.
  auto add = [&](const fs::path& p) {
    if (!is_dir(p)) return;
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    if (ec) c = p;
    for (const auto& seen : canon)
      if (seen == c) return;
    canon.push_back(c);
    roots.push_back(p);
  };
  const fs::path user_roots[] = {
      home / ".steam" / "steam",
      home / ".local" / "share" / "Steam",
      home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam",
      home / "snap" / "steam" / "common" / ".local" / "share" / "Steam",
  };
  for (const auto& r : user_roots) add(r);
  // Fixed before the loop because add appends to roots while it runs: the Steam installs are
  // searched for a library list, the libraries found are not.
  const size_t user_count = roots.size();
  for (size_t i = 0; i < user_count; ++i)
    for (const auto& lib : vdf_library_paths(roots[i] / "steamapps" / "libraryfolders.vdf")) add(lib);
  return roots;
}

KnownFolders resolve_known_folders(const FolderEnv& env) {
  KnownFolders k;
  // A relative home is treated as none, which leaves out everything below that is derived from it.
  if (!env.home.empty() && fs::path(env.home).is_absolute()) k.home = fs::path(env.home);
  const auto config_home = xdg_dir(env.xdg_config_home, k.home, ".config");
  k.local_app_data = xdg_dir(env.xdg_data_home, k.home, ".local/share");
  k.cache = xdg_dir(env.xdg_cache_home, k.home, ".cache");
  if (k.home) {
    k.steam_libraries = steam_libraries(*k.home);
    k.profile = k.home;
    if (config_home) k.documents = user_dirs_documents(*config_home, *k.home);
    if (!k.documents) k.documents = *k.home / "Documents";
  }

  PrefixList prefixes;
  // Steam goes first and so leads the list, and keeps its label even if WINEPREFIX points at the
  // same prefix.
  add_steam_prefixes(prefixes, k.steam_libraries);
  // The absolute check also covers an unset variable, since an empty path is not absolute.
  if (fs::path(env.wine_prefix).is_absolute() && is_dir(env.wine_prefix)) prefixes.add(env.wine_prefix, "$WINEPREFIX");
  if (k.home && is_dir(*k.home / ".wine")) prefixes.add(*k.home / ".wine", "~/.wine");
  std::vector<fs::path> lutris, heroic, bottles;
  // These can be set without a home folder, when the XDG variables hold absolute paths.
  if (config_home) {
    lutris.push_back(*config_home / "lutris" / "games");
    heroic.push_back(*config_home / "heroic");
  }
  if (k.local_app_data) {
    lutris.push_back(*k.local_app_data / "lutris" / "games");
    bottles.push_back(*k.local_app_data / "bottles" / "bottles");
  }
  if (k.home) {
    // Flatpak programs keep their own config and data folders under ~/.var/app, so each launcher
    // is looked for there as well.
    const fs::path flatpak = *k.home / ".var" / "app";
    lutris.push_back(flatpak / "net.lutris.Lutris" / "config" / "lutris" / "games");
    lutris.push_back(flatpak / "net.lutris.Lutris" / "data" / "lutris" / "games");
    heroic.push_back(flatpak / "com.heroicgameslauncher.hgl" / "config" / "heroic");
    bottles.push_back(flatpak / "com.usebottles.bottles" / "data" / "bottles" / "bottles");
  }
  add_lutris_games(prefixes, lutris, k.home);
  add_heroic_games(prefixes, heroic, k.home);
  add_bottles(prefixes, bottles);
  // Runs last so that a prefix a launcher has already named keeps that more specific label.
  add_non_steam_proton_prefixes(prefixes, k.steam_libraries);
  k.wine_prefixes = std::move(prefixes).take();
  for (auto& p : k.wine_prefixes) p.profile = wine_prefix_profile(p.root, env.user_name);
  return k;
}

// Nothing is cached: each call reads the environment and searches the disk again.
KnownFolders known_folders() { return resolve_known_folders(current_folder_env()); }

}  // namespace tarvik::platform
