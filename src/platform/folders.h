// Known folders as the game and the player see them. On Linux: the XDG folders of the player, except that
// a game running under Steam's compatibility layer reads its Documents from inside its Wine prefix, which
// is then preferred.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::platform {

// The Steam application id of Path of Exile 2 (names its compatibility prefix).
inline constexpr std::string_view kPoe2SteamAppId = "2694490";

struct KnownFolders {
  std::optional<std::filesystem::path> documents;       // the game's Documents folder
  std::optional<std::filesystem::path> profile;         // the user folder that holds `documents`
  std::optional<std::filesystem::path> home;            // the player's own home folder
  std::optional<std::filesystem::path> local_app_data;  // XDG data home
  std::optional<std::filesystem::path> cache;           // XDG cache home
  std::vector<std::filesystem::path> steam_libraries;   // Steam library folders, the user's Steam folder first
};

// What the lookup starts from; empty fields are unset.
struct FolderEnv {
  std::string home;             // $HOME, else the password database
  std::string xdg_config_home;  // $XDG_CONFIG_HOME
  std::string xdg_data_home;    // $XDG_DATA_HOME
  std::string xdg_cache_home;   // $XDG_CACHE_HOME
};

// The environment of this process.
FolderEnv current_folder_env();

// Resolves the folders from `env`, looking at the disk for the XDG user-dirs file, Steam's libraries and
// the game's compatibility prefix.
KnownFolders resolve_known_folders(const FolderEnv& env);

// resolve_known_folders(current_folder_env()).
KnownFolders known_folders();

// The Steam libraries under `home`: the user's Steam folders that exist, then the further libraries
// listed in their steamapps/libraryfolders.vdf; each folder once.
std::vector<std::filesystem::path> steam_libraries(const std::filesystem::path& home);

}  // namespace tarvik::platform
