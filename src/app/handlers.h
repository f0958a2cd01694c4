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

}  // namespace tarvik::app
