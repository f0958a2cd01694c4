// The shell's callbacks for hotkeys, a second start, deep links and the tray.
#pragma once
#include <string>
#include <vector>

#include "platform/shell.h"

namespace tarvik::app {

void on_global_shortcut(platform::App& app, platform::Shortcut shortcut, platform::ShortcutState state);
void on_second_instance(platform::App& app, const std::vector<std::string>& argv, const std::string& cwd);
void on_deep_link(platform::App& app, const std::vector<std::string>& urls);
void on_tray_menu_event(platform::App& app, const std::string& item_id);
void on_tray_icon_event(platform::App& app, const platform::TrayIconEvent& event);

// The same handlers in the shell's callback forms, as run and setup_app install them; they only forward.
void on_global_shortcut_shim(platform::App& app, platform::Shortcut shortcut, platform::ShortcutState state);
void on_second_instance_shim(platform::App& app, const std::vector<std::string>& argv, const std::string& cwd);
void on_deep_link_shim(platform::App& app, const std::vector<std::string>& urls);
void on_tray_menu_event_shim(platform::App& app, const std::string& item_id);
void on_tray_icon_event_shim(platform::App& app, const platform::TrayIconEvent& event);

}  // namespace tarvik::app
