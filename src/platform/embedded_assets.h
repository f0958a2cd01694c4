// The page's built files compiled into the program (generated at build time by tools/embed_assets).
#pragma once
#include <cstddef>
#include <span>
#include <string_view>

namespace tarvik::platform {

struct EmbeddedAsset {
  std::string_view path;    // "/index.html", "/assets/index-<hash>.js", ...
  std::string_view brotli;  // compressed bytes
  std::string_view mime;
  size_t size;  // decompressed size
};

std::span<const EmbeddedAsset> embedded_assets();

}  // namespace tarvik::platform
