// The window and hotkey commands of the page.
#pragma once
#include "common/result.h"
#include "platform/shell.h"

namespace tarvik::app {

// Hides window `main`; a missing window or a failed request changes nothing.
void hide_overlay(platform::App& app);
// Minimises window `main`; a missing window or a failed request changes nothing.
void minimize_overlay(platform::App& app);
// Stores `pinned` in overlay_pinned, then sets the window's always-on-top state; answers `pinned`, or
// the shell's error when the window request fails.
Result<bool> set_always_on_top(platform::App& app, bool pinned);
// Stores `enabled` in hideout_hotkey_enabled and registers or unregisters F5; answers `enabled`.
bool set_hideout_hotkey(platform::App& app, bool enabled);

}  // namespace tarvik::app
