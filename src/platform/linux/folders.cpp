/*
 * Works out the Linux folders the program needs: home, data, cache, Steam libraries, and the
 * user's profile and documents. Environment values are gathered first into one struct, and the
 * resolving step uses only that struct and the file system, so it can be run on made-up values. If
 * a Steam library holds the game's Wine prefix, profile and documents point inside that prefix;
 * otherwise they come from the Linux home and the user-dirs setting. Unreadable files and folders
 * count as absent.
 */
#include "platform/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tarvik::platform {
namespace fs = std::filesystem;
namespace {

// An unset variable and an empty one look the same to the callers.
std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// The error_code overload makes a missing or unreadable path plain false instead of an exception.
bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// XDG base folders must be absolute; a relative value is ignored.
std::optional<fs::path> xdg_dir(const std::string& value, const std::optional<fs::path>& home, const char* fallback) {
  if (!value.empty() && fs::path(value).is_absolute()) return fs::path(value);
  if (home) return *home / fallback;
  return std::nullopt;
}

// XDG_DOCUMENTS_DIR from user-dirs.dirs: `XDG_DOCUMENTS_DIR="$HOME/Documents"` or an absolute path.
std::optional<fs::path> user_dirs_documents(const fs::path& config_home, const fs::path& home) {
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
    // A lone quote character would pass both the front and the back test, so the length is checked
    // first.
    if (l.size() < 2 || l.front() != '"' || l.back() != '"') continue;
    l = l.substr(1, l.size() - 2);
    if (l.starts_with("$HOME")) {
      // "$HOME/Documents" leaves "/Documents", and "$HOMEWORK" leaves "WORK", which is a different
      // variable and is skipped. The leading slashes must go, because joining an absolute path to
      // home would discard home.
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
      if (l[i] == '\\' && i + 1 < l.size()) ++i;  // VDF escapes backslashes and quotes
      value.push_back(l[i]);
    }
    if (!value.empty() && value.front() == '/') out.emplace_back(value);
  }
  return out;
}

}  // namespace

FolderEnv current_folder_env() {
  FolderEnv env;
  env.home = env_or_empty("HOME");
  if (env.home.empty()) {
    // Without a usable HOME, the password database supplies the home folder.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) env.home = pw->pw_dir;
  }
  env.xdg_config_home = env_or_empty("XDG_CONFIG_HOME");
  env.xdg_data_home = env_or_empty("XDG_DATA_HOME");
  env.xdg_cache_home = env_or_empty("XDG_CACHE_HOME");
  return env;
}

std::vector<fs::path> steam_libraries(const fs::path& home) {
  std::vector<fs::path> roots;
  std::vector<fs::path> canon;  // to list a folder reached through a link only once
  auto add = [&](const fs::path& p) {
    if (!is_dir(p)) return;
    std::error_code ec;
    fs::path c = fs::canonical(p, ec);
    // If the path cannot be resolved, it is compared as it was given.
    if (ec) c = p;
    for (const auto& seen : canon)
      if (seen == c) return;
    canon.push_back(c);
    // The list keeps the path as it was reached; the resolved form serves only the comparison.
    roots.push_back(p);
  };
  const fs::path user_roots[] = {
      home / ".steam" / "steam",
      home / ".local" / "share" / "Steam",
      home / ".var" / "app" / "com.valvesoftware.Steam" / ".local" / "share" / "Steam",
      home / "snap" / "steam" / "common" / ".local" / "share" / "Steam",
  };
  for (const auto& r : user_roots) add(r);
  // The count is fixed before the loop because add() appends to roots: only the standard installs
  // are searched for a library list, not the libraries found through them.
  const size_t user_count = roots.size();
  for (size_t i = 0; i < user_count; ++i)
    for (const auto& lib : vdf_library_paths(roots[i] / "steamapps" / "libraryfolders.vdf")) add(lib);
  return roots;
}

KnownFolders resolve_known_folders(const FolderEnv& env) {
  KnownFolders k;
  // A relative home counts as none, and then only absolute XDG values can fill the data and cache
  // folders.
  if (!env.home.empty() && fs::path(env.home).is_absolute()) k.home = fs::path(env.home);
  const auto config_home = xdg_dir(env.xdg_config_home, k.home, ".config");
  k.local_app_data = xdg_dir(env.xdg_data_home, k.home, ".local/share");
  k.cache = xdg_dir(env.xdg_cache_home, k.home, ".cache");
  if (!k.home) return k;

  k.steam_libraries = steam_libraries(*k.home);
  for (const auto& lib : k.steam_libraries) {
    const fs::path user = lib / "steamapps" / "compatdata" / std::string(kPoe2SteamAppId) / "pfx" / "drive_c" /
                          "users" / "steamuser";
    // The first library with a prefix wins, in the order of steam_libraries. Documents is set
    // without checking that it exists.
    if (is_dir(user)) {
      k.profile = user;
      k.documents = user / "Documents";
      return k;
    }
  }
  k.profile = k.home;
  if (config_home) k.documents = user_dirs_documents(*config_home, *k.home);
  if (!k.documents) k.documents = *k.home / "Documents";
  return k;
}

KnownFolders known_folders() { return resolve_known_folders(current_folder_env()); }

}  // namespace tarvik::platform
