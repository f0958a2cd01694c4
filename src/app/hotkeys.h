// The hotkey handler's helpers: the hideout action and its input batches.
#pragma once
#include <vector>

#include "platform/input.h"
#include "platform/shell.h"

namespace tarvik::app {

inline constexpr std::string_view kHideoutCommand = "/hideout";

// Enter to open the game's chat, then Ctrl+V, Enter to paste and send; records carry only the key.
struct HideoutBatches {
  std::vector<platform::KeyRecord> open_chat, paste_and_send;
};
HideoutBatches hideout_batches();

// Types "/hideout" into the game's chat through the clipboard and puts the player's text back. Blocks
// its thread for up to 95 ms; does nothing unless the game is in front.
void go_to_hideout(platform::App& app);

}  // namespace tarvik::app
