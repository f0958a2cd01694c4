/*
 * Picks the game's Documents folder by testing the candidate paths on disk, and still returns a
 * path when none of them exists.
 */
#include "feeds/game_folder.h"

#include <system_error>

#include "client_log/discovery.h"

namespace tarvik::feeds {
namespace fs = std::filesystem;
namespace {

bool path_exists(const fs::path& p) {
  // With an error code the lookup does not throw; a missing path simply gives false.
  std::error_code ec;
  return fs::exists(fs::status(p, ec));
}

}  // namespace

fs::path locate_poe2_folder(const platform::KnownFolders& folders) {
  const client_log::GameInstall game = client_log::find_game_install(folders);
  if (!game.documents) return "Path of Exile 2";
  fs::path primary = *game.documents / "My Games" / "Path of Exile 2";
  if (path_exists(primary)) return primary;
  // Without a profile there is no second candidate to test, so the first is returned although it
  // was not found.
  if (!game.profile) return primary;
  fs::path alternative = *game.profile / "OneDrive" / "Documents" / "My Games" / "Path of Exile 2";
  return path_exists(alternative) ? alternative : primary;
}

fs::path locate_poe2_folder() { return locate_poe2_folder(platform::known_folders()); }

}  // namespace tarvik::feeds
