/*
 * Checks the application context built from the embedded assets against literal values and the
 * constants in tarvik/settings.h. The tests read one shared context through ctx() and change
 * nothing in it, so they can run alone or in a different order. Identity, window, updater and icon
 * settings are compared field by field. The window grant and the page files are also exercised
 * through platform::grant_allows and platform::serve_asset, so the data is checked together with
 * the code that reads it.
 */
#include "app/context.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/assets.h"
#include "platform/grant.h"
#include "tarvik/settings.h"

using namespace tarvik;

namespace {
// The context is built on the first call and kept in a function-local static; later calls return a
// reference to that same const object.
const platform::AppContext& ctx() {
  static const platform::AppContext c = app::build_app_context_thunk(platform::embedded_assets());
  return c;
}
}  // namespace

TEST(AppContext, Identity) {
  EXPECT_EQ(ctx().product_name, "Tarvik Companion");
  EXPECT_EQ(ctx().version, settings::version);
  EXPECT_EQ(ctx().identifier, settings::app_identifier);
  EXPECT_EQ(ctx().package_name, "tarvik-companion");
  EXPECT_EQ(ctx().frontend_dist, "../dist");
  EXPECT_EQ(ctx().deep_link_schemes, std::vector<std::string>{"tarvik"});
}

TEST(AppContext, OneMainWindow) {
  // ASSERT stops the test here on a wrong count, because windows[0] is read next.
  ASSERT_EQ(ctx().windows.size(), 1u);
  const auto& w = ctx().windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  // The three escaped bytes are the UTF-8 form of the em dash U+2014. The space after \x94 also
  // ends the hex escape, which would otherwise take in following hex digits.
  EXPECT_EQ(w.title, "Tarvik Companion \xE2\x80\x94 Path of Exile 2");
  EXPECT_EQ(w.width, 700);
  EXPECT_EQ(w.height, 880);
  EXPECT_EQ(w.min_width, 540);
  EXPECT_EQ(w.min_height, 440);
  EXPECT_FALSE(w.max_width.has_value());
  EXPECT_FALSE(w.max_height.has_value());
  EXPECT_TRUE(w.center);
  EXPECT_FALSE(w.decorations);
  EXPECT_TRUE(w.transparent);
  EXPECT_TRUE(w.visible && w.resizable && w.maximizable && w.minimizable && w.closable);
  EXPECT_TRUE(w.focus && w.focusable && w.shadow);
  EXPECT_FALSE(w.always_on_top || w.skip_taskbar || w.fullscreen || w.maximized || w.content_protected ||
               w.always_on_bottom || w.visible_on_all_workspaces);
  EXPECT_TRUE(w.drag_drop);
  EXPECT_FALSE(w.zoom_hotkeys);
  EXPECT_TRUE(w.browser_accelerator_keys);
}

TEST(AppContext, UpdaterAndIcons) {
  ASSERT_EQ(ctx().updater.endpoints.size(), 1u);
  EXPECT_EQ(ctx().updater.endpoints[0], settings::update_endpoint);
  // The line above compares with the settings constant itself, so it would follow a change there.
  // This literal ending would not.
  EXPECT_TRUE(ctx().updater.endpoints[0].ends_with("/poe2/downloads/latest.json"));
  EXPECT_EQ(ctx().updater.pubkey, settings::update_pubkey);
  EXPECT_EQ(ctx().updater.windows_install_mode, "passive");
  // The extra parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_EQ(ctx().bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                          "icons/128x128@2x.png", "icons/icon.ico", "icons/icon.png"}));
  EXPECT_FALSE(ctx().window_icon_png.empty());
}

TEST(AppContext, TheGrantOfWindowMain) {
  ASSERT_EQ(ctx().capabilities.size(), 1u);
  const auto& cap = ctx().capabilities[0];
  EXPECT_EQ(cap.windows, std::vector<std::string>{"main"});
  // The exact count makes an added or dropped permission fail here, even one that the lists below
  // do not name.
  EXPECT_EQ(cap.permissions.size(), 118u);
  // Sorting needs a copy because the context is const, and adjacent_find sees only neighbours, so
  // equal names must first be brought together.
  auto sorted = cap.permissions;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no operation listed twice";
  EXPECT_EQ(cap.opener_url_patterns, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));

  const auto& caps = ctx().capabilities;
  for (const char* allowed : {"window:hide",
                              "window:show",
                              "window:minimize",
                              "window:unminimize",
                              "window:set_always_on_top",
                              "window:set_focus",
                              "window:set_position",
                              "window:set_size",
                              "window:start_dragging",
                              "window:inner_size",
                              "clipboard:read_text",
                              "clipboard:write_text",
                              "opener:open_url",
                              "process:restart",
                              "updater:check",
                              "updater:download_and_install",
                              "event:listen",
                              "event:unlisten",
                              "event:emit",
                              "deep-link:get_current"})
    EXPECT_TRUE(platform::grant_allows(caps, "main", allowed)) << allowed;
  // The window is maximizable and closable as a window property, yet the grant still refuses
  // window:maximize and window:close: the two settings are separate.
  for (const char* refused : {"window:maximize", "window:close", "window:destroy", "window:set_decorations",
                              "process:exit", "shell:execute", "fs:read_file", "window:set_fullscreen"})
    EXPECT_FALSE(platform::grant_allows(caps, "main", refused)) << refused;
  EXPECT_FALSE(platform::grant_allows(caps, "other", "window:hide")) << "the grant is for window main only";
}

TEST(AppContext, EmbeddedPageFiles) {
  const auto& assets = ctx().assets;
  for (const char* path :
       {"/index.html", "/tarvik-icon.webp", "/fonts/inter-latin.woff2", "/fonts/cinzel-latin.woff2",
        "/fonts/fontin-regular-latin.woff2", "/fonts/fontin-italic-latin.woff2", "/fonts/fontin-smallcaps-latin.woff2"})
    EXPECT_TRUE(assets.contains(path)) << path;
  // The middle of the script's name is left open, so it is found by prefix and suffix; exactly one
  // file may match.
  const auto script = std::count_if(assets.begin(), assets.end(), [](const auto& a) {
    return a.first.starts_with("/assets/index-") && a.first.ends_with(".js");
  });
  EXPECT_EQ(script, 1);
  // "/" must resolve to the index page, although the asset key is "/index.html".
  auto index = platform::serve_asset(ctx(), "/");
  ASSERT_TRUE(index.ok()) << index.error();
  EXPECT_EQ(index->mime, "text/html");
  EXPECT_NE(index->bytes.find("<div id=\"app\">"), std::string::npos);
  // Each listed file must be servable under its own key, with as many bytes as its entry records.
  for (const auto& [path, file] : assets) {
    auto served = platform::serve_asset(ctx(), path);
    ASSERT_TRUE(served.ok()) << path;
    EXPECT_EQ(served->bytes.size(), file.size) << path;
  }
}
