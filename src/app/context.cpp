/*
 * Turns two compiled-in JSON documents, a few settings constants and the list of page files into
 * the one context the platform layer is given. The documents are parsed first, then the fields are
 * copied section by section, with one helper for a window and one for a list of strings. Keys read
 * with `at` are required and throw when absent, while those read with `value` fall back to a
 * default. Nothing is caught here, so a malformed document ends the build of the context with an
 * exception.
 */
#include "app/context.h"

#include "common/json.h"
#include "tarvik/settings.h"

namespace tarvik::app {
namespace {

// Only "label" is required. A key that is present with the wrong type, null included, still
// throws: the defaults stand in for absent keys only.
platform::WindowConfig window_from(const json& w) {
  platform::WindowConfig c;
  c.label = w.at("label").get<std::string>();
  c.url = w.value("url", "index.html");
  c.title = w.value("title", "");
  c.width = w.value("width", 800.0);
  c.height = w.value("height", 600.0);
  // For limits that may be unset: an absent key and an explicit null both give no value.
  // `contains` has to come first, because indexing a const object with an absent key is undefined.
  auto opt = [&](const char* key) -> std::optional<double> {
    if (!w.contains(key) || w[key].is_null()) return std::nullopt;
    return w[key].get<double>();
  };
  c.min_width = opt("minWidth");
  c.min_height = opt("minHeight");
  c.max_width = opt("maxWidth");
  c.max_height = opt("maxHeight");
  // From here the default is the field's own initial value, so an absent key leaves what
  // `WindowConfig` sets.
  c.center = w.value("center", c.center);
  c.decorations = w.value("decorations", c.decorations);
  c.transparent = w.value("transparent", c.transparent);
  c.visible = w.value("visible", c.visible);
  c.resizable = w.value("resizable", c.resizable);
  c.maximizable = w.value("maximizable", c.maximizable);
  c.minimizable = w.value("minimizable", c.minimizable);
  c.closable = w.value("closable", c.closable);
  c.focus = w.value("focus", c.focus);
  c.focusable = w.value("focusable", c.focusable);
  c.shadow = w.value("shadow", c.shadow);
  c.always_on_top = w.value("alwaysOnTop", c.always_on_top);
  c.skip_taskbar = w.value("skipTaskbar", c.skip_taskbar);
  c.fullscreen = w.value("fullscreen", c.fullscreen);
  c.maximized = w.value("maximized", c.maximized);
  c.content_protected = w.value("contentProtected", c.content_protected);
  c.always_on_bottom = w.value("alwaysOnBottom", c.always_on_bottom);
  c.visible_on_all_workspaces = w.value("visibleOnAllWorkspaces", c.visible_on_all_workspaces);
  c.drag_drop = w.value("dragDropEnabled", c.drag_drop);
  c.zoom_hotkeys = w.value("zoomHotkeysEnabled", c.zoom_hotkeys);
  c.browser_accelerator_keys = w.value("browserAcceleratorKeys", c.browser_accelerator_keys);
  return c;
}

// Keeps the order of the array; an element that is not a string throws.
std::vector<std::string> strings(const json& j) {
  std::vector<std::string> out;
  for (const auto& s : j) out.push_back(s.get<std::string>());
  return out;
}

}  // namespace

platform::AppContext build_app_context(std::span<const platform::EmbeddedAsset> assets) {
  const json app = json::parse(embedded::app_json());
  const json caps = json::parse(embedded::capabilities_json());

  platform::AppContext ctx;
  ctx.product_name = app.at("productName").get<std::string>();
  ctx.version = app.at("version").get<std::string>();
  ctx.identifier = app.at("identifier").get<std::string>();
  ctx.package_name = app.at("package").at("name").get<std::string>();
  ctx.authors = app.at("package").value("authors", "");
  ctx.description = app.at("package").value("description", "");
  for (const auto& w : app.at("windows")) ctx.windows.push_back(window_from(w));
  ctx.frontend_dist = app.at("build").at("frontendDist").get<std::string>();
  // The development URL, like `https_only` below, comes from the settings header and not from the
  // JSON, so editing the document does not change it.
  ctx.dev_url = settings::dev_server_url;
  ctx.bundle_icons = strings(app.at("bundle").at("icons"));
  ctx.deep_link_schemes = strings(app.at("deepLink").at("schemes"));
  ctx.updater.endpoints = strings(app.at("updater").at("endpoints"));
  ctx.updater.pubkey = app.at("updater").value("pubkey", "");
  ctx.updater.windows_install_mode = app.at("updater").value("windowsInstallMode", "passive");
  ctx.updater.https_only = settings::update_https_only;

  // The whole capabilities document becomes a single capability, so its permissions apply to the
  // windows listed beside them.
  platform::Capability cap;
  cap.identifier = caps.at("identifier").get<std::string>();
  cap.windows = strings(caps.at("windows"));
  cap.permissions = strings(caps.at("permissions"));
  cap.opener_url_patterns = strings(caps.at("opener").at("allow"));
  ctx.capabilities.push_back(std::move(cap));

  // Each file is keyed by its path, copied into a string of its own.
  for (const auto& a : assets)
    ctx.assets.emplace(std::string(a.path), platform::EmbeddedFile{a.brotli, a.mime, a.size});
  ctx.window_icon_png = embedded::window_icon_png();
  return ctx;
}

// Same result as `build_app_context`, under a second name; it adds no step.
platform::AppContext build_app_context_thunk(std::span<const platform::EmbeddedAsset> assets) {
  return build_app_context(assets);
}

}  // namespace tarvik::app
