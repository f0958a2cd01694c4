#include "app/setup.h"

#include "app/context.h"
#include "app/handlers.h"
#include "client_log/commands.h"
#include "common/runtime.h"

namespace tarvik::app {

std::vector<platform::TrayMenuItem> tray_menu_items() {
  return {
      {"open", "Open Tarvik Appraiser (Ctrl+D)", true},
      {"dump", "Stash Sweep Regex (Alt+F)", true},
      {"refresh", "Refresh Economy & Builds", true},
      {"quit", "Quit Tarvik Companion", true},
  };
}

std::optional<platform::RgbaImage> tray_image(std::string_view png, const platform::App& app) {
  if (auto img = platform::decode_png(png)) return std::move(*img);
  return app.default_window_icon();
}

Result<void> setup_app(platform::App& app) {
  using platform::Shortcut;
  // A hotkey that another program holds is dropped; the others are still tried.
  (void)app.register_shortcut(Shortcut{platform::kModControl, platform::kKeyD});
  (void)app.register_shortcut(Shortcut{platform::kModAlt, platform::kKeyF});
  (void)app.register_shortcut(Shortcut{platform::kModControl | platform::kModShift, platform::kKeyE});

  app.on_open_url(on_deep_link_shim);

  // The watcher's first report can come before the page listens; the page gets the last zone when it does.
  app.keep_last_event("zone-changed");
  // The application handle lives as long as the process.
  platform::App* handle = &app;
  rt::spawn(client_log::watch_zone_changes(
      [handle](std::string_view event, const ordered_json& payload) { (void)handle->emit(event, payload); }));

  platform::TrayOptions options;
  options.menu = tray_menu_items();
  options.tooltip = std::string(kTrayTooltip);
  options.on_menu_event = on_tray_menu_event_shim;
  options.on_icon_event = on_tray_icon_event_shim;
  if (auto img = tray_image(embedded::tray_icon_png(), app)) {
    options.image_width = img->width;
    options.image_height = img->height;
    options.image_rgba = std::move(img->pixels);
  }
  return app.build_tray(std::move(options));
}

}  // namespace tarvik::app
