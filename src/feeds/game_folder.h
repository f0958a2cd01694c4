// The game's Documents folder.
#pragma once
#include <filesystem>

#include "platform/folders.h"

namespace tarvik::feeds {

// In the Documents folder that goes with the game's newest log (or, without one, where the game has run or
// is installed): My Games/Path of Exile 2 when it exists, else the OneDrive Documents one of the profile
// when that exists, else the first (which need not exist); "Path of Exile 2" when no Documents folder is
// known.
std::filesystem::path locate_poe2_folder(const platform::KnownFolders& folders);
std::filesystem::path locate_poe2_folder();

}  // namespace tarvik::feeds
