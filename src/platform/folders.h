// Known folders as the game and the player see them. On Linux the game runs under Wine: its Documents folder
// and its install lie in a Wine prefix (Steam's Proton prefixes, $WINEPREFIX, ~/.wine, the prefixes of
// Lutris, Heroic and Bottles), or, for Steam's own copy of the game, in a Steam library beside the prefix.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::platform {

// The Steam application id of Path of Exile 2 (names its compatibility prefix).
inline constexpr std::string_view kPoe2SteamAppId = "2694490";

// A Wine prefix the game may run in.
struct WinePrefix {
  std::filesystem::path root;                       // the folder that holds drive_c (need not exist)
  std::optional<std::filesystem::path> profile;     // the user folder under drive_c/users the game sees
  std::vector<std::filesystem::path> game_folders;  // installs of the game outside the prefix that run in it
  std::string found_by;                             // where it was found, for the program's log
};

struct KnownFolders {
  std::optional<std::filesystem::path> documents;       // the player's own Documents folder (XDG)
  std::optional<std::filesystem::path> profile;         // the user folder that holds `documents`
  std::optional<std::filesystem::path> home;            // the player's own home folder
  std::optional<std::filesystem::path> local_app_data;  // XDG data home
  std::optional<std::filesystem::path> cache;           // XDG cache home
  std::vector<std::filesystem::path> steam_libraries;   // Steam library folders, the user's Steam folder first
  // In this order: the game's Steam prefix with Steam's copies of the game, $WINEPREFIX, ~/.wine, Lutris'
  // games, Heroic's games, Bottles' bottles, the Proton prefixes of non-Steam games; each prefix once.
  std::vector<WinePrefix> wine_prefixes;
};

// What the lookup starts from; empty fields are unset.
struct FolderEnv {
  std::string home;             // $HOME, else the password database
  std::string xdg_config_home;  // $XDG_CONFIG_HOME
  std::string xdg_data_home;    // $XDG_DATA_HOME
  std::string xdg_cache_home;   // $XDG_CACHE_HOME
  std::string wine_prefix;      // $WINEPREFIX
  std::string user_name;        // the login name (Wine names the prefix's user folder after it)
};

// The environment of this process.
FolderEnv current_folder_env();

// Resolves the folders from `env`, looking at the disk for the XDG user-dirs file, Steam's libraries and
// the Wine prefixes (the launchers' game files name theirs).
KnownFolders resolve_known_folders(const FolderEnv& env);

// resolve_known_folders(current_folder_env()).
KnownFolders known_folders();

// The Steam libraries under `home`: the user's Steam folders that exist, then the further libraries
// listed in their steamapps/libraryfolders.vdf; each folder once.
std::vector<std::filesystem::path> steam_libraries(const std::filesystem::path& home);

// The user folder of a prefix the game sees: the one that holds the game's Documents folder, else the one
// named after `user_name`, else Proton's "steamuser", else the first by name; "Public" never.
std::optional<std::filesystem::path> wine_prefix_profile(const std::filesystem::path& root, std::string_view user_name);

}  // namespace tarvik::platform
