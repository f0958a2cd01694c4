// The application context: filled once at start-up from the configuration compiled into the program.
#pragma once
#include <span>
#include <string_view>

#include "platform/app_context.h"
#include "platform/embedded_assets.h"

namespace tarvik::embedded {
// The configuration documents and icons, compiled in at build time.
std::string_view app_json();
std::string_view capabilities_json();
std::string_view tray_icon_png();
std::string_view window_icon_png();
}  // namespace tarvik::embedded

namespace tarvik::app {

// Fills the context from the compiled-in configuration and the embedded page files. Throws when the
// compiled-in configuration is malformed (a build fault).
platform::AppContext build_app_context(std::span<const platform::EmbeddedAsset> assets);
platform::AppContext build_app_context_thunk(std::span<const platform::EmbeddedAsset> assets);

}  // namespace tarvik::app
