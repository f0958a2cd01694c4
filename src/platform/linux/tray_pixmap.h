// Tray icon pixels in the StatusNotifierItem form: ARGB32 in network byte order (bytes A, R, G, B per
// pixel), straight alpha, rows top to bottom.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik::platform::linux_impl {

// The pixels of a `width` x `height` RGBA image, or std::nullopt when the image is empty or its bytes do
// not match its size.
inline std::optional<std::vector<uint8_t>> argb32_from_rgba(int width, int height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return std::nullopt;
  std::vector<uint8_t> out(rgba.size());
  for (size_t i = 0; i < rgba.size(); i += 4) {
    out[i] = rgba[i + 3];
    out[i + 1] = rgba[i];
    out[i + 2] = rgba[i + 1];
    out[i + 3] = rgba[i + 2];
  }
  return out;
}

}  // namespace tarvik::platform::linux_impl
