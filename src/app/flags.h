// The two process-wide flags shared by the window and hotkey commands and the capture.
#pragma once
#include <atomic>

namespace tarvik::app {

// The player pinned window `main` above other windows.
inline std::atomic<bool> overlay_pinned{false};
// The F5 hideout action may run.
inline std::atomic<bool> hideout_hotkey_enabled{false};

}  // namespace tarvik::app
