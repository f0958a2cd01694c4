/*
 * Carries out the page's window and hotkey requests, recording the pin and F5 choices in the
 * shared flags.
 */
#include "app/window_commands.h"

#include "app/dispatch.h"
#include "app/flags.h"

namespace tarvik::app {

void hide_overlay(platform::App& app) {
  if (auto* w = get_main_window(app)) (void)w->hide();
}

void minimize_overlay(platform::App& app) {
  if (auto* w = get_main_window(app)) (void)w->minimize();
}

// The flag keeps the new value even when the window is missing or the request fails.
Result<bool> set_always_on_top(platform::App& app, bool pinned) {
  overlay_pinned.store(pinned, std::memory_order_relaxed);
  auto* w = get_main_window(app);
  if (!w) return pinned;
  if (auto r = w->set_always_on_top(pinned); !r) return make_error(r.error());
  return pinned;
}

// The flag is stored before F5 is registered, so on_global_shortcut accepts the first press.
bool set_hideout_hotkey(platform::App& app, bool enabled) {
  hideout_hotkey_enabled.store(enabled, std::memory_order_relaxed);
  const platform::Shortcut f5{0, platform::kKeyF5};
  if (enabled) (void)app.register_shortcut(f5);
  else (void)app.unregister_shortcut(f5);
  return enabled;
}

}  // namespace tarvik::app
