// The tray icon's menu, exported on the session bus as a com.canonical.dbusmenu object (libdbusmenu-glib).
// Tray hosts read its layout and send a "clicked" event back for the item the player chose.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shell.h"

namespace tarvik::platform::linux_impl {

// Where the menu object lives; the tray item's Menu property points here.
inline constexpr const char* kTrayMenuPath = "/MenuBar";

class TrayMenu {
 public:
  // Exports `items` in order (dbusmenu ids 1, 2, ... under the root 0). `on_chosen` receives the item's own
  // id when a host reports a click; it is called from the main loop.
  TrayMenu(const std::vector<TrayMenuItem>& items, std::function<void(const std::string&)> on_chosen);
  ~TrayMenu();
  TrayMenu(const TrayMenu&) = delete;
  TrayMenu& operator=(const TrayMenu&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A label as dbusmenu text: an underscore marks a mnemonic there, so a literal one is doubled.
std::string dbusmenu_label(std::string_view label);

}  // namespace tarvik::platform::linux_impl
