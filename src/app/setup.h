// The setup hook the shell calls once the loop is ready and window `main` exists.
#pragma once
#include <optional>
#include <string_view>

#include "common/result.h"
#include "platform/shell.h"

namespace tarvik::app {

Result<void> setup_app(platform::App& app);

// The tray's menu, in order: id and label.
std::vector<platform::TrayMenuItem> tray_menu_items();
inline constexpr std::string_view kTrayTooltip = "Tarvik Companion — Path of Exile 2 (Ctrl+D / Alt+F)";

// The tray image: the decoded PNG, else the default window icon, else none.
std::optional<platform::RgbaImage> tray_image(std::string_view png, const platform::App& app);

}  // namespace tarvik::app
