// Placeholder callbacks until hotkeys, capture, second start and the tray handlers land.
#include "app/handlers.h"

namespace tarvik::app {

void on_global_shortcut(platform::App&, platform::Shortcut, platform::ShortcutState) {}
void on_second_instance(platform::App&, const std::vector<std::string>&, const std::string&) {}
void on_deep_link(platform::App&, const std::vector<std::string>&) {}
void on_tray_menu_event(platform::App& app, const std::string& id) {
  if (id == "quit") app.exit(0);
}
void on_tray_icon_event(platform::App&, const platform::TrayIconEvent&) {}

}  // namespace tarvik::app
