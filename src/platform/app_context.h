// The read-only application context: identity, the window, page source and files, deep-link scheme,
// updater settings and the permission grant. Filled once by build_app_context (app/context.cpp).
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::platform {

struct EmbeddedFile {
  std::string_view brotli;  // the file's bytes, brotli-compressed
  std::string_view mime;
  size_t size = 0;  // decompressed size
};

struct WindowConfig {
  std::string label;
  std::string url;  // the page's document among the embedded files, e.g. "index.html"
  std::string title;
  double width = 0, height = 0;
  std::optional<double> min_width, min_height, max_width, max_height;
  bool center = true;
  bool decorations = true;
  bool transparent = false;
  bool visible = true;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool focus = true, focusable = true;
  bool shadow = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
  bool fullscreen = false, maximized = false, content_protected = false, always_on_bottom = false,
       visible_on_all_workspaces = false;
  bool drag_drop = true;
  bool zoom_hotkeys = false;
  bool browser_accelerator_keys = true;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::string windows_install_mode;
  bool https_only = false;  // release builds: the manifest and the releases only over HTTPS
};

// One grant: the window labels it applies to, the shell operations it allows ("window:hide",
// "clipboard:write_text", ...) and the URL patterns of the opener.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;
  std::vector<std::string> opener_url_patterns;
};

struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string authors;
  std::string description;
  std::vector<WindowConfig> windows;
  std::string frontend_dist;  // "../dist"
  std::string dev_url;        // used by development builds instead of the embedded files when set
  std::vector<std::string> bundle_icons;
  std::vector<std::string> deep_link_schemes;
  UpdaterConfig updater;
  std::vector<Capability> capabilities;
  std::map<std::string, EmbeddedFile, std::less<>> assets;  // "/index.html" -> file
  std::string_view window_icon_png;                         // the default window icon (PNG bytes), empty when none
};

}  // namespace tarvik::platform
